// A junction planted, after the run, where a folder it removed was, leading to a folder the
// run never touched, and one planted inside the backup in place of a saved folder, leading to
// a folder of someone else's, and one planted higher up than anything the run removed: restore
// refuses each with why and copies nothing through it. And a folder swapped for a link at the
// very moment restore writes into it, after every check: what the write opened or made is not
// the entry of the folder restore checked, or was made inside that folder, moved aside, through
// its handle; either way nothing is written through the link, and the folder is named.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(RestoreLinks, ALinkInsideTheBackupIsRefused)
{
    ScratchFolder scratch("restore-backup-link");
    const std::string product = scratch / "Product";
    const std::string secrets = scratch / "Secrets";
    testsupport::MakeFolder(product);
    testsupport::MakeFolder(product + "\\conf");
    testsupport::MakeFolder(secrets);
    WriteFile(product + "\\conf\\a.ini", "a");
    WriteFile(secrets + "\\admin-only.txt", "secret");

    CRunBackup backup;
    std::string why;
    ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;
    ASSERT_TRUE(backup.SaveFile(product + "\\conf\\a.ini").proceed);
    ASSERT_TRUE(DeleteFileA((product + "\\conf\\a.ini").c_str()));
    ASSERT_TRUE(backup.SaveFolder(product + "\\conf").proceed);
    ASSERT_TRUE(RemoveDirectoryA((product + "\\conf").c_str()));
    backup.EndItem(kManifestFolder, product + "\\conf\\", "", kManifestRemoved, "");
    backup.Finish();

    // The saved folder's copy is swapped for a link to the other folder.
    std::string place = "files\\" + product.substr(0, 1) + product.substr(2);
    std::string copyParent = scratch / ("backup\\" + place);
    ASSERT_TRUE(DeleteFileA((copyParent + "\\conf\\a.ini").c_str()));
    ASSERT_TRUE(RemoveDirectoryA((copyParent + "\\conf").c_str()));
    std::string up;
    for (size_t count = std::count(place.begin(), place.end(), '\\') + 2; count-- > 0;)
        up += "../";
    testsupport::CHostLink planted(copyParent, "conf", up + "Secrets");
    ASSERT_TRUE(planted.Made());
    ASSERT_TRUE(Exists(copyParent + "\\conf\\admin-only.txt"));

    RestoreOutcome outcome;
    ASSERT_TRUE(RestoreBackup(scratch / "backup", false, outcome, why)) << why;
    EXPECT_EQ(1u, outcome.itemsFailed);
    std::string lines;
    for (const RestoreLine &line : outcome.lines)
        lines += RestoreLineText(line) + "\n";
    EXPECT_NE(lines.find("Failed\tfolder " + product + "\\conf: refused: its copy is a "
                         "junction or symbolic link, which the backup never holds\n"),
              std::string::npos)
        << lines;
    EXPECT_FALSE(Exists(product + "\\conf\\admin-only.txt"));
}

// The run removed Product\App\bin, which it found a real folder in real folders. Since, a
// folder above it was moved aside and its name made a link into a folder the run never
// touched; restore would make bin there and copy the library into it.
TEST(RestoreLinks, ALinkPlantedAboveARemovedFolderIsRefused)
{
    struct Case {
        const char *planted;  // below the scratch folder
        const char *linkFolder;
        const char *linkName;
        const char *target;  // from the link's folder
    };
    const Case cases[] = {
        {"Product\\App", "Product", "App", "../System"},
        {"Product", "", "Product", "System"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.planted);
        ScratchFolder scratch("restore-links-above");
        const std::string removed = scratch / "Product\\App\\bin";
        const std::string system = scratch / "System";
        testsupport::MakeFolder(scratch / "Product");
        testsupport::MakeFolder(scratch / "Product\\App");
        testsupport::MakeFolder(removed);
        testsupport::MakeFolder(system);
        WriteFile(removed + "\\hook.dll", "library");
        WriteFile(system + "\\own.txt", "the system's own");

        CRunBackup backup;
        std::string why;
        ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;
        ASSERT_TRUE(backup.SaveFile(removed + "\\hook.dll").proceed);
        ASSERT_TRUE(DeleteFileA((removed + "\\hook.dll").c_str()));
        ASSERT_TRUE(backup.SaveFolder(removed).proceed);
        ASSERT_TRUE(RemoveDirectoryA(removed.c_str()));
        backup.EndItem(kManifestFolder, removed + "\\", "", kManifestRemoved, "");
        backup.Finish();

        const std::string planted = scratch / c.planted;
        ASSERT_TRUE(MoveFileA(planted.c_str(), (planted + ".aside").c_str()));
        std::string linkFolder = *c.linkFolder ? scratch / c.linkFolder : scratch.Path();
        testsupport::CHostLink link(linkFolder, c.linkName, c.target);
        ASSERT_TRUE(link.Made());

        RestoreOutcome outcome;
        ASSERT_TRUE(RestoreBackup(scratch / "backup", false, outcome, why)) << why;
        EXPECT_EQ(1u, outcome.itemsFailed);
        std::string lines;
        for (const RestoreLine &line : outcome.lines)
            lines += RestoreLineText(line) + "\n";
        EXPECT_NE(lines.find("Failed\tfolder " + planted + ": refused: it is a junction or "
                             "symbolic link now, which restore does not follow\n"),
                  std::string::npos)
            << lines;
        EXPECT_FALSE(Exists(system + "\\bin"));
        EXPECT_FALSE(Exists(system + "\\App"));
        EXPECT_EQ("the system's own", testsupport::ReadFile(system + "\\own.txt"));
        EXPECT_FALSE(Exists(planted + ".aside\\App\\bin") || Exists(planted + ".aside\\bin"));
    }
}

// Swaps the folder for a link to the target, from the host, the first time restore opens or
// makes the path, just before the system does: every check before that call saw the real one.
struct SwapAtWrite {
    static std::string path;
    static std::string folder;
    static std::string target;
    static bool made;

    static void SwapOnce(LPCSTR opened)
    {
        if (!made && lstrcmpiA(opened, path.c_str()) == 0)
            made = testsupport::SwapFromHost(folder, target);
    }
    static HANDLE WINAPI CreateFile(LPCSTR name, DWORD access, DWORD sharing,
                                    LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                    DWORD flags, HANDLE model)
    {
        SwapOnce(name);
        return RealSystemCalls().createFile(name, access, sharing, security, disposition, flags,
                                            model);
    }
    static HANDLE CreateFileIn(HANDLE folder, const wchar_t *name, LPCSTR path, DWORD access,
                               DWORD sharing, DWORD disposition, DWORD flags)
    {
        SwapOnce(path);
        return RealSystemCalls().createFileIn(folder, name, path, access, sharing, disposition,
                                              flags);
    }
    static BOOL WINAPI CreateDirectory(LPCSTR name, LPSECURITY_ATTRIBUTES security)
    {
        SwapOnce(name);
        return RealSystemCalls().createDirectory(name, security);
    }
};
std::string SwapAtWrite::path;
std::string SwapAtWrite::folder;
std::string SwapAtWrite::target;
bool SwapAtWrite::made = false;

TEST(LinkSwap, AFolderSwappedForALinkAsRestoreWritesIntoItIsNeverWrittenThrough)
{
    ASSERT_TRUE(Exists(testsupport::kSwapFolder)) << "run through link-swapper.sh";
    struct SwapCase {
        const char *label;
        const char *written;  // below Product: the file or folder whose making swaps
        const char *swapped;  // below the scratch folder
        bool force;
        bool decoyHasIt;  // the link's target holds a file of the written name
    };
    const SwapCase cases[] = {
        {"a file put back", "bin\\hook.dll", "Product\\bin", false, false},
        {"a file overwritten with --force, the target holding one of its name", "bin\\hook.dll",
         "Product\\bin", true, true},
        {"a folder made again", "bin", "Product", false, false},
    };
    for (const SwapCase &c : cases) {
        SCOPED_TRACE(c.label);
        ScratchFolder scratch("restore-swap");
        const std::string product = scratch / "Product";
        const std::string system = scratch / "System";
        testsupport::MakeFolder(product);
        testsupport::MakeFolder(product + "\\bin");
        testsupport::MakeFolder(system);
        WriteFile(product + "\\bin\\hook.dll", "product library");
        WriteFile(system + "\\own.txt", "the system's own");
        if (c.decoyHasIt)
            WriteFile(system + "\\hook.dll", "the system's library");

        CRunBackup backup;
        std::string why;
        ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;
        ASSERT_TRUE(backup.SaveFile(product + "\\bin\\hook.dll").proceed);
        ASSERT_TRUE(DeleteFileA((product + "\\bin\\hook.dll").c_str()));
        ASSERT_TRUE(backup.SaveFolder(product + "\\bin").proceed);
        ASSERT_TRUE(RemoveDirectoryA((product + "\\bin").c_str()));
        backup.EndItem(kManifestFolder, product + "\\bin\\", "", kManifestRemoved, "");
        backup.Finish();
        if (c.force) {
            testsupport::MakeFolder(product + "\\bin");
            WriteFile(product + "\\bin\\hook.dll", "a newer library");
        }

        SwapAtWrite::path = product + "\\" + c.written;
        SwapAtWrite::folder = scratch / c.swapped;
        SwapAtWrite::target = system;
        SwapAtWrite::made = false;
        SystemCalls calls = RealSystemCalls();
        calls.createFile = SwapAtWrite::CreateFile;
        calls.createDirectory = SwapAtWrite::CreateDirectory;
        if (calls.createFileIn != nullptr)
            calls.createFileIn = SwapAtWrite::CreateFileIn;
        RestoreOutcome outcome;
        ASSERT_TRUE(RestoreBackup(scratch / "backup", c.force, false, calls, outcome, why))
            << why;
        ASSERT_TRUE(SwapAtWrite::made);
        std::string lines;
        for (const RestoreLine &line : outcome.lines)
            lines += RestoreLineText(line) + "\n";
        EXPECT_EQ(1u, outcome.itemsFailed) << lines;
        EXPECT_NE(lines.find("Failed\tfolder " + SwapAtWrite::folder +
                             ": refused: a folder on its way was swapped for a junction or "
                             "symbolic link while restore wrote, and nothing was written "
                             "through it\n"),
                  std::string::npos)
            << lines;
        EXPECT_EQ("the system's own", testsupport::ReadFile(system + "\\own.txt"));
        if (c.decoyHasIt)
            EXPECT_EQ("the system's library", testsupport::ReadFile(system + "\\hook.dll"));
        else
            EXPECT_FALSE(Exists(system + "\\hook.dll"));
        EXPECT_FALSE(Exists(system + "\\bin"));
        EXPECT_TRUE(testsupport::SwapFromHost(SwapAtWrite::folder, ""));
    }
}

}  // namespace
