// Where a backup may go: never into a protected folder, as named or through a link leading to
// one, nor anywhere in a folder the whole machine shares (below a drive root and in one's own
// profile it may), and a folder named through a link into the tree a run removes is still known inside it,
// so the tree that holds it stays unsaved and in place rather than taking the backup with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProtectedFolders.h"
#include "RunBackup.h"
#include "TestSupport.h"

namespace {

using testsupport::Exists;
using testsupport::ScratchFolder;
using testsupport::UniqueName;
using testsupport::WriteFile;

// An empty protected folder, as an empty C:\Users\Public\Music is: empty, the backup would
// take it as its own.
TEST(BackupFolderChoice, AProtectedFolderAsNamedOrReachedThroughALinkIsRefused)
{
    struct ChoiceCase {
        const char *label;
        const char *named;  // below the scratch folder
        const char *refusal;
    };
    ScratchFolder scratch("backup-choice");
    const std::string music = scratch / "Music";
    testsupport::MakeFolder(music);
    testsupport::MakeFolder(scratch / "Shelf");
    testsupport::CHostLink way(scratch / "Shelf", "Way", "../Music");
    ASSERT_TRUE(way.Made());
    const CProtectedFolders protectedFolders({music});
    const ChoiceCase cases[] = {
        {"the protected folder", "Music", ""},
        {"a link to it", "Shelf\\Way", ", which leads to "},
    };
    for (const ChoiceCase &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string named = scratch / c.named;
        CRunBackup backup;
        std::string why;
        EXPECT_FALSE(backup.Open(named, "config.xml", protectedFolders, why));
        EXPECT_EQ(0u, why.find("the backup folder " + named + c.refusal)) << why;
        EXPECT_NE(why.find(" is or holds the protected folder " + music +
                           "; name a folder of its own"),
                  std::string::npos)
            << why;
        EXPECT_FALSE(Exists(music + "\\manifest.txt"));
    }
    // A folder of its own beside it is taken.
    CRunBackup backup;
    std::string why;
    EXPECT_TRUE(backup.Open(scratch / "Shelf\\backup", "config.xml", protectedFolders, why))
        << why;
}

std::string Variable(const char *name)
{
    char value[MAX_PATH];
    DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    EXPECT_TRUE(length > 0 && length < MAX_PATH) << name;
    return length > 0 && length < MAX_PATH ? std::string(value, length) : std::string();
}

// Removes what Open made: the manifest and the folders down from top.
void RemoveOpened(const std::string &top, const std::string &folder)
{
    DeleteFileA((folder + "\\manifest.txt").c_str());
    for (std::string at = folder; at.size() >= top.size(); at = at.substr(0, at.rfind('\\')))
        RemoveDirectoryA(at.c_str());
}

// The Windows folder, Program Files and the rest are the machine's shared folders: a backup
// lying anywhere in one, as named or where a link leads, is refused before anything is made.
TEST(BackupFolderChoice, ABackupInASystemWideFolderIsRefusedAndOneInOnesOwnPlacesIsTaken)
{
    char path[MAX_PATH];
    ASSERT_NE(0u, GetWindowsDirectoryA(path, MAX_PATH));
    const std::string windows = path;
    ASSERT_NE(0u, GetSystemDirectoryA(path, MAX_PATH));
    const std::string system = path;
    const CProtectedFolders protectedFolders(LookUpMachineFolders());
    ScratchFolder scratch("backup-place");
    testsupport::CHostLink toWindows(scratch.Path(), "ToWindows",
                                     testsupport::UpToDriveRoot(scratch.Path()) +
                                         windows.substr(3));
    ASSERT_TRUE(toWindows.Made());
    const std::string unique = UniqueName("backup");
    struct PlaceCase {
        std::string shared;  // the system-wide folder the backup would lie in
        std::string named;
        std::string leadsTo;  // where it is reached through a link; empty when named so
    };
    const std::vector<PlaceCase> refused = {
        {windows, windows + "\\" + unique + "\\backup", ""},
        {system, system + "\\" + unique, ""},
        {Variable("ProgramFiles"), Variable("ProgramFiles") + "\\" + unique, ""},
        {Variable("CommonProgramFiles"), Variable("CommonProgramFiles") + "\\" + unique, ""},
        {Variable("ProgramData"), Variable("ProgramData") + "\\" + unique, ""},
        {Variable("PUBLIC"), Variable("PUBLIC") + "\\" + unique, ""},
        {windows, scratch / ("ToWindows\\" + unique), windows + "\\" + unique},
    };
    for (const PlaceCase &c : refused) {
        SCOPED_TRACE(c.named);
        CRunBackup backup;
        std::string why;
        EXPECT_FALSE(backup.Open(c.named, "config.xml", protectedFolders, why));
        std::string leads = c.leadsTo.empty() ? "" : ", which leads to ";
        EXPECT_EQ(0u, why.find("the backup folder " + c.named + leads)) << why;
        EXPECT_NE(why.find(" lies in the system-wide folder "), std::string::npos) << why;
        EXPECT_NE(why.find("; name a folder below a drive root or in your own profile"),
                  std::string::npos)
            << why;
        EXPECT_FALSE(Exists(c.named)) << why;
    }
    // Below a drive root, in one's own profile and in what it holds: each profile is protected
    // as a whole, and still the place a user keeps a backup.
    const std::vector<std::pair<std::string, std::string>> taken = {
        {windows.substr(0, 3) + unique, windows.substr(0, 3) + unique + "\\backup"},
        {Variable("USERPROFILE") + "\\" + unique, Variable("USERPROFILE") + "\\" + unique},
        {Variable("APPDATA") + "\\" + unique, Variable("APPDATA") + "\\" + unique + "\\backup"},
    };
    for (const std::pair<std::string, std::string> &place : taken) {
        SCOPED_TRACE(place.second);
        CRunBackup backup;
        std::string why;
        EXPECT_TRUE(backup.Open(place.second, "config.xml", protectedFolders, why)) << why;
        EXPECT_TRUE(Exists(place.second + "\\manifest.txt"));
        backup.Finish();
        RemoveOpened(place.first, place.second);
    }
}

TEST(BackupFolderChoice, ABackupNamedThroughALinkIntoTheRemovedTreeKeepsThatTree)
{
    ScratchFolder scratch("backup-through-link");
    const std::string product = scratch / "Product";
    testsupport::MakeFolder(product);
    testsupport::MakeFolder(product + "\\data");
    WriteFile(product + "\\data\\a.txt", "a");
    testsupport::CHostLink way(scratch.Path(), "Way", "Product/data");
    ASSERT_TRUE(way.Made());

    CRunBackup backup;
    std::string why;
    ASSERT_TRUE(backup.Open(scratch / "Way\\backup", "config.xml", why)) << why;
    ASSERT_TRUE(Exists(product + "\\data\\backup\\manifest.txt"));
    for (const std::string &folder : {product, product + "\\data"}) {
        SaveAnswer answer = backup.SaveFolder(folder);
        EXPECT_FALSE(answer.proceed) << folder;
        EXPECT_EQ("not saved: it holds the backup folder", answer.reason) << folder;
    }
    SaveAnswer manifest = backup.SaveFile(product + "\\data\\backup\\manifest.txt");
    EXPECT_FALSE(manifest.proceed);
    EXPECT_EQ("not saved: inside the backup folder", manifest.reason);
    EXPECT_TRUE(backup.SaveFile(product + "\\data\\a.txt").proceed);
}

}  // namespace
