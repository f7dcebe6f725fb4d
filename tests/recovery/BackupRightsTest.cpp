// Who may write a backup: a new backup folder is made the administrators' alone, an existing
// one others may write is refused, and restore refuses a folder, manifest or copy someone
// without administrator rights could have written unless the caller vouches for it. Under Wine
// an entry granting Everyone write is what shows such a writer (the host's mode bits keep it).
// Whoever may rename a folder above the backup could put a backup of their own in its place:
// restore refuses that too.
#include <gtest/gtest.h>

#include <aclapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BackupFixtures.h"
#include "BackupFolderRights.h"
#include "BackupRestore.h"
#include "ProtectedFolders.h"
#include "RunBackup.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

const char kEveryone[] = "S-1-1-0";

// Gives Everyone full control of the file or folder, replacing its access list.
void LetEveryoneWrite(const std::string &path)
{
    ASSERT_EQ(backuptest::LetEveryoneWrite(path), static_cast<DWORD>(ERROR_SUCCESS)) << path;
    ASSERT_EQ(BackupPartWriter(path, false), kEveryone) << path;
}

bool OnNt()
{
    return GetPlatformId() == VER_PLATFORM_WIN32_NT;
}

TEST(BackupRights, ANewFolderIsTheAdministratorsAndAnExistingOneOthersMayWriteIsRefused)
{
    if (!OnNt())
        GTEST_SKIP() << "the 9x family has no rights to give";
    ScratchFolder scratch("backup-rights");
    CRunBackup made;
    std::string why;
    ASSERT_TRUE(made.Open(scratch / "new\\backup", "config.xml", why)) << why;
    EXPECT_EQ(BackupPartWriter(scratch / "new\\backup", true), "");
    EXPECT_EQ(BackupPartWriter(scratch / "new\\backup\\manifest.txt", false), "");
    made.Finish();

    testsupport::MakeFolder(scratch / "open");
    LetEveryoneWrite(scratch / "open");
    CRunBackup refused;
    EXPECT_FALSE(refused.Open(scratch / "open", "config.xml", why));
    EXPECT_EQ(why, "the backup folder " + scratch / "open" + " may be written by " + kEveryone +
                       ", who has no administrator rights; name a new folder");
    EXPECT_FALSE(Exists(scratch / "open\\manifest.txt"));
}

// Whether any entry of the folder's access list lets Everyone in at all.
bool AnEntryNamesEveryone(const std::string &path)
{
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    EXPECT_EQ(GetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, &list, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(list, nullptr);
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    EXPECT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                         &everyone));
    bool named = false;
    for (DWORD index = 0; list != nullptr && everyone != nullptr && index < list->AceCount;
         ++index) {
        ACCESS_ALLOWED_ACE *entry = nullptr;
        if (GetAce(list, index, reinterpret_cast<void **>(&entry)) &&
            entry->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
            EqualSid(reinterpret_cast<PSID>(&entry->SidStart), everyone))
            named = true;
    }
    if (everyone != nullptr)
        FreeSid(everyone);
    LocalFree(descriptor);
    return named;
}

// What the run built hands the system exactly two entries, Administrators and SYSTEM, full
// control passed on to what is made inside, nothing inherited; Wine keeps none of them but
// shows no other entry either (a folder made plainly lets Everyone read), so the entries are
// read back where the system keeps them. The folders a run makes on the way to a new backup
// folder get the same list: one that inherited the users' rights of a drive's root would let
// them rename the backup away, and restore would refuse it.
TEST(BackupRights, TheFolderIsMadeWithAnAccessListOfItsOwn)
{
    if (!OnNt())
        GTEST_SKIP() << "the 9x family has no rights to give";
    ScratchFolder scratch("backup-acl");
    ASSERT_EQ(MakeAdministratorsFolder(scratch / "made"), static_cast<DWORD>(ERROR_SUCCESS));
    testsupport::MakeFolder(scratch / "plain");
    CRunBackup backup;
    std::string why;
    ASSERT_TRUE(backup.Open(scratch / "above\\on the way\\backup", "config.xml", why)) << why;
    backup.Finish();
    EXPECT_TRUE(AnEntryNamesEveryone(scratch / "plain")) << "the comparison cannot tell";
    for (const char *made :
         {"made", "above", "above\\on the way", "above\\on the way\\backup"}) {
        SCOPED_TRACE(made);
        EXPECT_FALSE(AnEntryNamesEveryone(scratch / made));
        EXPECT_EQ(BackupPartWriter(scratch / made, true), "");
    }
}

// A backup whose folder, manifest or copy Everyone may write: refused, nothing written, unless
// the caller vouches for it.
TEST(BackupRights, RestoreRefusesWhatOthersCouldHaveWrittenUnlessVouchedFor)
{
    if (!OnNt())
        GTEST_SKIP() << "the 9x family has no rights to read";
    struct PartCase {
        const char *label;
        bool copy;          // the file's copy, else the named part
        const char *named;  // below the backup folder; "" for the folder itself
    };
    const PartCase cases[] = {
        {"the folder", false, ""},
        {"the manifest", false, "manifest.txt"},
        {"the copy", true, ""},
    };
    for (const PartCase &c : cases) {
        SCOPED_TRACE(c.label);
        ScratchFolder scratch("restore-rights");
        std::string file = scratch / "product.dll";
        WriteFile(file, "product library");
        CRunBackup backup;
        std::string why;
        ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;
        ASSERT_TRUE(backup.SaveFile(file).proceed);
        ASSERT_TRUE(DeleteFileA(file.c_str()));
        backup.EndItem(kManifestFile, file, "", kManifestRemoved, "");
        backup.Finish();
        std::string copy = scratch / ("backup\\files\\" + file.substr(0, 1) + file.substr(2));
        std::string named = c.named;
        std::string part = c.copy            ? copy
                           : named.empty()   ? scratch / "backup"
                                             : scratch / ("backup\\" + named);
        LetEveryoneWrite(part);

        RestoreOutcome refused;
        ASSERT_TRUE(RestoreBackup(scratch / "backup", false, false, RealSystemCalls(), refused,
                                  why))
            << why;
        EXPECT_EQ(1u, refused.itemsFailed);
        EXPECT_EQ(0u, refused.itemsBack);
        std::string refusal = "refused: " + std::string(kEveryone) +
                              ", who has no administrator rights, could have written it "
                              "(--trust-backup vouches for the backup)";
        std::vector<std::string> lines;
        for (const RestoreLine &line : refused.lines)
            lines.push_back(RestoreLineText(line));
        std::string expected = c.copy ? "Failed\tfile " + file + ": " + refusal
                                      : "Failed\t" + part + ": " + refusal;
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
            << testing::PrintToString(lines);
        EXPECT_FALSE(Exists(file));

        RestoreOutcome vouched;
        ASSERT_TRUE(RestoreBackup(scratch / "backup", false, true, RealSystemCalls(), vouched,
                                  why))
            << why;
        EXPECT_EQ(0u, vouched.itemsFailed);
        EXPECT_EQ("product library", ReadFile(file));
    }
}

// Everyone may delete in the folder holding the backup folder, or in the one above that: either
// lets them rename the way to the backup and put a forged one there.
TEST(BackupRights, RestoreRefusesABackupWhoseFoldersAboveOthersCouldRename)
{
    if (!OnNt())
        GTEST_SKIP() << "the 9x family has no rights to read";
    struct AboveCase {
        const char *opened;  // below the scratch folder, given to Everyone
    };
    const AboveCase cases[] = {{"outer\\inner"}, {"outer"}};
    for (const AboveCase &c : cases) {
        SCOPED_TRACE(c.opened);
        ScratchFolder scratch("restore-above");
        std::string file = scratch / "product.dll";
        WriteFile(file, "product library");
        testsupport::MakeFolder(scratch / "outer");
        testsupport::MakeFolder(scratch / "outer\\inner");
        const std::string folder = scratch / "outer\\inner\\backup";
        CRunBackup backup;
        std::string why;
        ASSERT_TRUE(backup.Open(folder, "config.xml", why)) << why;
        ASSERT_TRUE(backup.SaveFile(file).proceed);
        ASSERT_TRUE(DeleteFileA(file.c_str()));
        backup.EndItem(kManifestFile, file, "", kManifestRemoved, "");
        backup.Finish();

        RestoreOutcome untouched;
        ASSERT_TRUE(RestoreBackup(folder, false, false, RealSystemCalls(), untouched, why));
        EXPECT_EQ(0u, untouched.itemsFailed);
        ASSERT_TRUE(DeleteFileA(file.c_str()));

        LetEveryoneWrite(scratch / c.opened);
        RestoreOutcome refused;
        ASSERT_TRUE(RestoreBackup(folder, false, false, RealSystemCalls(), refused, why)) << why;
        EXPECT_EQ(1u, refused.itemsFailed);
        EXPECT_EQ(0u, refused.itemsBack);
        ASSERT_EQ(1u, refused.lines.size());
        EXPECT_EQ(RestoreLineText(refused.lines[0]),
                  "Failed\t" + scratch / c.opened + ": refused: " + kEveryone +
                      ", who has no administrator rights, could rename or replace it and the "
                      "backup folder with it (--trust-backup vouches for the backup)");
        EXPECT_FALSE(Exists(file));

        RestoreOutcome vouched;
        ASSERT_TRUE(RestoreBackup(folder, false, true, RealSystemCalls(), vouched, why)) << why;
        EXPECT_EQ(0u, vouched.itemsFailed);
        EXPECT_EQ("product library", ReadFile(file));
    }
}

// The same folders above at backup time: a run that made such a backup would leave one that
// restore refuses, so the backup folder is refused before anything is made.
TEST(BackupRights, ARunRefusesABackupFolderWhoseFoldersAboveOthersCouldRename)
{
    if (!OnNt())
        GTEST_SKIP() << "the 9x family has no rights to read";
    for (const char *opened : {"outer\\inner", "outer"}) {
        SCOPED_TRACE(opened);
        ScratchFolder scratch("backup-above");
        testsupport::MakeFolder(scratch / "outer");
        testsupport::MakeFolder(scratch / "outer\\inner");
        const std::string folder = scratch / "outer\\inner\\backup";
        const CProtectedFolders protectedFolders(LookUpMachineFolders());
        {
            CRunBackup backup;
            std::string why;
            ASSERT_TRUE(backup.Open(folder, "config.xml", protectedFolders, why)) << why;
            backup.Finish();
        }
        ASSERT_TRUE(DeleteFileA((folder + "\\manifest.txt").c_str()));
        ASSERT_TRUE(RemoveDirectoryA(folder.c_str()));

        LetEveryoneWrite(scratch / opened);
        CRunBackup backup;
        std::string why;
        EXPECT_FALSE(backup.Open(folder, "config.xml", protectedFolders, why));
        EXPECT_EQ(why, "the backup folder " + folder + " lies where " + kEveryone +
                           ", who has no administrator rights, could rename or delete in " +
                           scratch / opened +
                           ", and restore refuses such a backup; name a folder only "
                           "administrators may change");
        EXPECT_FALSE(Exists(folder));
    }
}

}  // namespace
