// A junction planted, after the run, where a folder it removed was, leading to a folder the
// run never touched: restore refuses the folder with why and writes nothing through the link.
#include <gtest/gtest.h>

#include <string>

#include "BackupRestore.h"
#include "RunBackup.h"
#include "TestSupport.h"

namespace {

using testsupport::Exists;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

TEST(RestoreLinks, AJunctionPlantedWhereARemovedFolderWasIsRefused)
{
    ScratchFolder scratch("restore-links");
    const std::string product = scratch / "Product";
    const std::string system = scratch / "System";
    testsupport::MakeFolder(product);
    testsupport::MakeFolder(product + "\\bin");
    testsupport::MakeFolder(system);
    WriteFile(product + "\\bin\\hook.dll", "library");
    WriteFile(product + "\\readme.txt", "read me");

    CRunBackup backup;
    std::string why;
    ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;
    for (const char *file : {"\\bin\\hook.dll", "\\readme.txt"}) {
        ASSERT_TRUE(backup.SaveFile(product + file).proceed);
        ASSERT_TRUE(DeleteFileA((product + file).c_str()));
    }
    ASSERT_TRUE(backup.SaveFolder(product + "\\bin").proceed);
    ASSERT_TRUE(RemoveDirectoryA((product + "\\bin").c_str()));
    ASSERT_TRUE(backup.SaveFolder(product).proceed);
    ASSERT_TRUE(RemoveDirectoryA(product.c_str()));
    backup.EndItem(kManifestFolder, product + "\\", "", kManifestRemoved, "");
    backup.Finish();

    // The removed folder's name now leads into the other folder.
    testsupport::CHostLink planted(scratch.Path(), "Product", "System");
    ASSERT_TRUE(planted.Made());
    RestoreOutcome outcome;
    ASSERT_TRUE(RestoreBackup(scratch / "backup", false, outcome, why)) << why;
    EXPECT_EQ(1u, outcome.itemsFailed);
    ASSERT_FALSE(outcome.lines.empty());
    std::string lines;
    for (const RestoreLine &line : outcome.lines)
        lines += RestoreLineText(line) + "\n";
    EXPECT_NE(lines.find("Failed\tfolder " + product + ": refused: it is a junction or "
                         "symbolic link now, which restore does not follow\n"),
              std::string::npos)
        << lines;
    EXPECT_FALSE(Exists(system + "\\readme.txt"));
    EXPECT_FALSE(Exists(system + "\\bin"));
}

}  // namespace
