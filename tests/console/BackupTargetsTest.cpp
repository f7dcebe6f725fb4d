// run --backup DIR where DIR is one of the run's targets, lies in one, holds one, or leads into
// one through a link: the delivered program ends with 1639 before the first item, and the file
// the first item names is still there. Judged item by item as each is saved, the first item
// would already be gone when the folder item holding DIR came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleProgram.h"
#include "ScriptBuilder.h"
#include "TestSupport.h"

namespace {

using consoletest::ConsoleResult;
using testsupport::Exists;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

TEST(BackupTargets, ABackupFolderAmongTheRunsTargetsEndsWith1639BeforeAnythingIsRemoved)
{
    ScratchFolder root("backup-targets");
    const std::string first = root / "first.dll";
    const std::string product = root / "Product";
    const std::string old = root / "Old";
    const std::string planned = root / "planned";
    testsupport::MakeFolder(product);
    testsupport::MakeFolder(root / "Shelf");
    WriteFile(product + "\\product.dll", "product library");
    WriteFile(root / "config.xml",
              testsupport::OneVersionScript(
                  testsupport::Section("special_files", "del_file",
                                       testsupport::FileItem(first) +
                                           testsupport::FileItem(planned + "\\x.dll")) +
                  testsupport::Section("special_folders", "del_folder",
                                       testsupport::FolderItem(product) +
                                           testsupport::FolderItem(old))));
    struct TargetCase {
        std::string backup;
        std::string refusal;  // after "the backup folder " and the backup folder
    };
    const std::vector<TargetCase> cases = {
        {product + "\\backup", " lies in " + product},
        {old, " is " + old},
        {planned, " holds " + planned + "\\x.dll"},
        {root / "Shelf\\Way\\backup", ", which leads elsewhere, lies in " + product},
    };
    {
        // Gone again before the run that removes what it leads to: Wine cannot remove a link to
        // nothing.
        testsupport::CHostLink way(root / "Shelf", "Way", "../Product");
        ASSERT_TRUE(way.Made());
        for (const TargetCase &c : cases) {
            SCOPED_TRACE(c.backup);
            WriteFile(first, "first library");
            ConsoleResult run =
                consoletest::RunConsole({"run", root / "config.xml", "--backup", c.backup});
            EXPECT_EQ(run.exitCode, 1639u) << run.out;
            EXPECT_EQ(run.err, "UninstallConsole: the backup folder " + c.backup + c.refusal +
                                   ", which the run removes; name a folder of its own\n");
            EXPECT_TRUE(Exists(first));
            EXPECT_TRUE(Exists(product + "\\product.dll"));
            EXPECT_FALSE(Exists(c.backup));
        }
    }
    // A folder of its own beside them serves, and the run removes what it names.
    ConsoleResult run =
        consoletest::RunConsole({"run", root / "config.xml", "--backup", root / "backup"});
    EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(product));
    EXPECT_TRUE(Exists(root / "backup\\manifest.txt"));
}

}  // namespace
