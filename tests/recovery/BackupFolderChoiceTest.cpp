// Where a backup may go: never into a protected folder, as named or through a link leading to
// one, and a folder named through a link into the tree a run removes is still known inside it,
// so the tree that holds it stays unsaved and in place rather than taking the backup with it.
#include <gtest/gtest.h>

#include <string>

#include "ProtectedFolders.h"
#include "RunBackup.h"
#include "TestSupport.h"

namespace {

using testsupport::Exists;
using testsupport::ScratchFolder;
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
