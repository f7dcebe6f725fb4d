// A backup made item by item as a run removes, and restore putting it all back: the tree and
// the keys as they were, what exists kept unless forced, what was only queued taken out of the
// queue, what could not be saved named.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BackupFixtures.h"
#include "BackupRestore.h"
#include "ComparablePaths.h"
#include "RestartQueue.h"
#include "RunBackup.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

namespace {

using testsupport::ScratchKey;
using backuptest::ExportedBySystem;
using backuptest::FileState;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::UniqueName;
using testsupport::WriteFile;

// Saves and removes a tree in the order the folder removal walks it: each file, each folder
// after what it holds.
void SaveAndRemoveTree(CRunBackup &backup, const std::string &folder)
{
    WIN32_FIND_DATAA entry;
    HANDLE listing = FindFirstFileA((folder + "\\*").c_str(), &entry);
    ASSERT_NE(listing, INVALID_HANDLE_VALUE);
    // The entries are collected and the listing closed before anything is deleted, because an open
    // search handle would keep the folder from being removed.
    std::vector<WIN32_FIND_DATAA> entries;
    do {
        std::string name = entry.cFileName;
        if (name != "." && name != "..")
            entries.push_back(entry);
    } while (FindNextFileA(listing, &entry));
    FindClose(listing);
    for (const WIN32_FIND_DATAA &child : entries) {
        std::string path = folder + "\\" + child.cFileName;
        if (child.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // An ASSERT that fails inside this call returns from that call alone; the loop here
            // goes on, and the failure shows again when this folder is not empty at its removal.
            SaveAndRemoveTree(backup, path);
            continue;
        }
        // Saved before its attributes are cleared, so that the backup sees the file as it was.
        SaveAnswer answer = backup.SaveFile(path);
        ASSERT_TRUE(answer.proceed) << path << ": " << answer.reason;
        // DeleteFileA refuses a read-only file, and the tree holds one on purpose.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(DeleteFileA(path.c_str())) << path;
    }
    // Deleting the contents has moved the folder's write time on by now, yet the tests expect the
    // earlier time back after a restore. The attributes are still the original ones at this point.
    SaveAnswer answer = backup.SaveFolder(folder);
    ASSERT_TRUE(answer.proceed) << folder << ": " << answer.reason;
    // RemoveDirectoryA refuses a read-only folder just as DeleteFileA does a file.
    SetFileAttributesA(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(RemoveDirectoryA(folder.c_str())) << folder;
}

void DeleteValue(HKEY root, const std::string &subKey, const std::string &name)
{
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(root, subKey.c_str(), 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    // EXPECT rather than ASSERT, so that the key is closed even when the deletion fails.
    EXPECT_EQ(RegDeleteValueA(key, name.c_str()), ERROR_SUCCESS);
    RegCloseKey(key);
}

// The tree as restore can give it back here: the 9x family cannot set a folder's times.
std::vector<FileState> RestorableState(const std::string &folder)
{
    std::vector<FileState> states = backuptest::TreeState(folder);
    // Sets folder times to zero on both sides of a comparison, which takes them out of it; the
    // times of files are still compared.
    if (GetPlatformId() == VER_PLATFORM_WIN32_WINDOWS)
        for (FileState &state : states)
            if (state.attributes & FILE_ATTRIBUTE_DIRECTORY)
                state.written = FILETIME{0, 0};
    return states;
}

// Turns an outcome into plain texts, so that a test can compare the whole list at once and notice
// a line too many or in the wrong place.
std::vector<std::string> LinesOf(const RestoreOutcome &outcome)
{
    std::vector<std::string> lines;
    for (const RestoreLine &line : outcome.lines)
        lines.push_back(RestoreLineText(line));
    return lines;
}

// An installation tree, a key tree of every value type and one value of another key, removed
// as a run would with a backup, in a scratch folder of their own.
class BackedUpRun : public ::testing::Test {
protected:
    BackedUpRun()
        : scratch_("backup-run"),
          tree_(scratch_ / "Corvantis"),
          backupFolder_(scratch_ / "backup"),
          keys_(HKEY_CURRENT_USER, "Software\\" + UniqueName("BackupKeys"), 0),
          values_(HKEY_CURRENT_USER, "Software\\" + UniqueName("BackupValues"), 0)
    {
        backuptest::MakeInstallationTree(tree_);
        backuptest::FillWithEveryType(keys_);
        // The length counts the terminator: 14 characters of %ProgramFiles%, the backslash, the C
        // and the zero make 17.
        values_.SetValue("InstallDir", REG_EXPAND_SZ, std::string("%ProgramFiles%\\C", 17));
        // Not removed by the tests, so the export made after a restore shows whether its neighbour
        // came back without touching it.
        values_.SetValue("Decoy", REG_SZ, std::string("stays", 6));
    }

    // The three items removed with their backup, then everything the backup holds.
    void RemoveWithBackup()
    {
        std::string why;
        ASSERT_TRUE(backup_.Open(backupFolder_, "C:\\Tools\\config.xml", why)) << why;
        // Each item goes through the same steps: save, remove, then EndItem with the outcome. The
        // manifest lists the items in the order of the EndItem calls.
        SaveAndRemoveTree(backup_, tree_);
        backup_.EndItem(kManifestFolder, tree_, "", kManifestRemoved, "");
        ASSERT_TRUE(backup_.SaveKey(HKEY_CURRENT_USER, keys_.SubKey(), false).proceed);
        keys_.Delete();
        backup_.EndItem(kManifestKey, "HKEY_CURRENT_USER\\" + keys_.SubKey(), "",
                        kManifestRemoved, "");
        ASSERT_TRUE(
            backup_.SaveValue(HKEY_CURRENT_USER, values_.SubKey(), "InstallDir", false).proceed);
        DeleteValue(HKEY_CURRENT_USER, values_.SubKey(), "InstallDir");
        backup_.EndItem(kManifestValue, "HKEY_CURRENT_USER\\" + values_.SubKey(), "InstallDir",
                        kManifestRemoved, "");
        // Called after the last EndItem, as it closes the backup and gives the totals.
        totals_ = backup_.Finish();
    }

    // Declared first because members are initialised in the order of declaration and the two paths
    // below are built from it. It is also destroyed last, after the keys and the backup.
    ScratchFolder scratch_;
    std::string tree_;
    std::string backupFolder_;
    ScratchKey keys_;
    ScratchKey values_;
    CRunBackup backup_;
    // Holds results only once RemoveWithBackup has run.
    BackupTotals totals_;
};

TEST_F(BackedUpRun, RestoreBringsBackEveryFileFolderKeyAndValueAsItWas)
{
    // Taken before the removal, while everything is as the constructor made it.
    std::vector<FileState> treeBefore = RestorableState(tree_);
    std::string keysBefore = ExportedBySystem(HKEY_CURRENT_USER, keys_.SubKey(), 0);
    std::string valuesBefore = ExportedBySystem(HKEY_CURRENT_USER, values_.SubKey(), 0);
    RemoveWithBackup();
    // A restore proves nothing if the tree or the keys are still there.
    ASSERT_FALSE(Exists(tree_));
    ASSERT_FALSE(keys_.Exists());
    EXPECT_EQ(totals_.files, 7u);
    // The files made by MakeInstallationTree hold 10 + 9 + 6 + 3 + 14 + 0 + 23 bytes.
    EXPECT_EQ(totals_.fileBytes, 65u);
    EXPECT_EQ(totals_.keys, 5u);
    // The table's values, the four that FillWithEveryType adds, and InstallDir from the other key.
    EXPECT_EQ(totals_.values, backuptest::EveryValueType().size() + 4 + 1);
    EXPECT_GT(totals_.folderBytes, totals_.fileBytes);

    RestoreOutcome outcome;
    std::string why;
    ASSERT_TRUE(RestoreBackup(backupFolder_, false, outcome, why)) << why;

    EXPECT_EQ(outcome.itemsBack, 3u);
    EXPECT_EQ(outcome.itemsFailed + outcome.itemsKept, 0u);
    EXPECT_EQ(outcome.manifest.scriptPath, "C:\\Tools\\config.xml");
    // Restore works backwards, so the item removed last comes first. The key's line counts its
    // keys and values together, less the one value that belongs to the InstallDir item: with 5
    // keys and 22 values that is 26.
    std::vector<std::string> expected = {
        "Restored\tvalue \"InstallDir\" of HKEY_CURRENT_USER\\" + values_.SubKey() +
            ": 1 put back",
        "Restored\tkey HKEY_CURRENT_USER\\" + keys_.SubKey() + ": " +
            std::to_string(totals_.keys + totals_.values - 1) + " put back",
        // Seven files and six folders, the top one included.
        "Restored\tfolder " + tree_ + ": 13 put back",
    };
    EXPECT_EQ(LinesOf(outcome), expected);
    EXPECT_EQ(RestorableState(tree_), treeBefore);
    EXPECT_EQ(ExportedBySystem(HKEY_CURRENT_USER, keys_.SubKey(), 0), keysBefore);
    EXPECT_EQ(ExportedBySystem(HKEY_CURRENT_USER, values_.SubKey(), 0), valuesBefore);
}

TEST_F(BackedUpRun, TheManifestListsEachItemWithWhereItWasSaved)
{
    RemoveWithBackup();
    std::vector<std::string> lines =
        testsupport::SplitLines(ReadFile(backupFolder_ + "\\manifest.txt"));
    std::string place;
    // BackupPlace gives the copy's path relative to the backup folder, in the form that the
    // manifest records.
    ASSERT_TRUE(BackupPlace(tree_, place));
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "UninstallConsole backup");
    EXPECT_EQ(lines[1], "script\tC:\\Tools\\config.xml");
    // Only the start is compared, because the time differs with each run.
    EXPECT_EQ(lines[2].compare(0, 5, "made\t"), 0) << lines[2];
    // The items begin after five heading lines and are numbered from 1.
    EXPECT_EQ(lines[5], "1\tfolder\t" + tree_ + "\t-\t" + place + "\tremoved");
    EXPECT_EQ(lines[6],
              "2\tkey\tHKEY_CURRENT_USER\\" + keys_.SubKey() + "\t-\tregistry.reg\tremoved");
    EXPECT_EQ(lines[7], "3\tvalue\tHKEY_CURRENT_USER\\" + values_.SubKey() +
                            "\t\"InstallDir\"\tregistry.reg\tremoved");
    EXPECT_EQ(lines[9], "saved\t7 files (65 bytes), 5 keys and " +
                            std::to_string(totals_.values) + " values");
    EXPECT_TRUE(Exists(backupFolder_ + "\\" + place + "\\settings.ini"));
    // No item came from the 64-bit view, so its file must not be made.
    EXPECT_FALSE(Exists(backupFolder_ + "\\registry64.reg"));
}

// A file item before the folder item of its tree, as a script's files come before its folders.
TEST_F(BackedUpRun, AFileRemovedBeforeItsTreeComesBackWithTheTree)
{
    std::vector<FileState> treeBefore = RestorableState(tree_);
    std::string why;
    ASSERT_TRUE(backup_.Open(backupFolder_, "config.xml", why)) << why;
    std::string file = tree_ + "\\settings.ini";
    // The file is saved and gone before the walk, which therefore no longer meets it in the tree.
    ASSERT_TRUE(backup_.SaveFile(file).proceed);
    ASSERT_TRUE(DeleteFileA(file.c_str()));
    backup_.EndItem(kManifestFile, file, "", kManifestRemoved, "");
    SaveAndRemoveTree(backup_, tree_);
    backup_.EndItem(kManifestFolder, tree_, "", kManifestRemoved, "");
    backup_.Finish();

    RestoreOutcome outcome;
    ASSERT_TRUE(RestoreBackup(backupFolder_, false, outcome, why)) << why;
    // The folder is the later item and so comes back first. Its 13 entries, seven files and six
    // folders, include settings.ini, although that was saved on its own. The file's item then has
    // nothing left to do and only says so.
    EXPECT_EQ(LinesOf(outcome),
              (std::vector<std::string>{
                  "Restored\tfolder " + tree_ + ": 13 put back",
                  "Restored\tfile " + file + ": 1 put back with a later item"}));
    EXPECT_EQ(RestorableState(tree_), treeBefore);
}

// Restores twice from one backup, first without force and then with it, which also shows that a
// restore leaves the backup usable.
TEST_F(BackedUpRun, WhatExistsAgainIsKeptAndListedUnlessForced)
{
    RemoveWithBackup();
    testsupport::MakeFolder(tree_);
    WriteFile(tree_ + "\\settings.ini", "a newer install");
    // Differs from the saved value in type as well as in data.
    values_.SetValue("InstallDir", REG_SZ, std::string("newer", 6));

    RestoreOutcome kept;
    std::string why;
    ASSERT_TRUE(RestoreBackup(backupFolder_, false, kept, why)) << why;
    EXPECT_EQ(ReadFile(tree_ + "\\settings.ini"), "a newer install");
    std::vector<std::string> lines = LinesOf(kept);
    std::string valueKept = "Kept\tvalue \"InstallDir\" of HKEY_CURRENT_USER\\" +
                            values_.SubKey() + ": it exists (--force overwrites it)";
    std::string fileKept =
        "Kept\tfile " + tree_ + "\\settings.ini: it exists (--force overwrites it)";
    // Searched for rather than compared as a whole list, since other lines may stand beside these
    // two.
    EXPECT_NE(std::find(lines.begin(), lines.end(), valueKept), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), fileKept), lines.end());
    EXPECT_EQ(kept.itemsFailed, 0u);
    // The folder item came back but for its kept file; the value item stayed as it is.
    EXPECT_EQ(kept.itemsKept, 1u);
    // One kept file must not stop the rest of its folder from coming back.
    EXPECT_TRUE(Exists(tree_ + "\\bin\\plugins\\deep\\system.dat"));

    RestoreOutcome forced;
    ASSERT_TRUE(RestoreBackup(backupFolder_, true, forced, why)) << why;
    EXPECT_EQ(ReadFile(tree_ + "\\settings.ini"), "[settings]\r\nkey=value\r\n");
    // By now everything exists, partly from the first restore; with force none of it may count as
    // kept or failed.
    EXPECT_EQ(forced.itemsFailed + forced.itemsKept, 0u);
}

// A file a program holds open but lets others read: saved, then refused, then queued, as a
// run does with a file in use.
class QueuedWithBackup : public ::testing::Test {
protected:
    QueuedWithBackup() : scratch_("backup-queued"), busy_(scratch_ / "busy.dll")
    {
        WriteFile(busy_, "loaded library");
        // The path is assigned inside the call, so that the member is set and the file written in
        // one step.
        WriteFile(decoy_ = scratch_ / "decoy.dll", "queued by someone else");
    }

    void QueueWithBackup()
    {
        std::string why;
        ASSERT_TRUE(backup_.Open(scratch_ / "backup", "config.xml", why)) << why;
        // Sharing for reading lets SaveFile copy the file, while the missing FILE_SHARE_DELETE
        // makes the DeleteFileA below fail.
        HANDLE reader = CreateFileA(busy_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(backup_.SaveFile(busy_).proceed);
        EXPECT_FALSE(DeleteFileA(busy_.c_str()));
        // Closed before the file is queued, so nothing holds it when the restart is played
        // through.
        CloseHandle(reader);
        CUninstallOperations operations;
        ASSERT_EQ(operations.ScheduleRemovalAtRestart(busy_.c_str()), kResultScheduledAtRestart);
        backup_.EndItem(kManifestFile, busy_, "", kManifestQueued, "in use");
        // Queued without a save or an EndItem, so the backup knows nothing of it and a restore has
        // to leave its entry in the queue.
        ASSERT_EQ(operations.ScheduleRemovalAtRestart(decoy_.c_str()), kResultScheduledAtRestart);
        backup_.Finish();
    }

    // Declared first, so it is set up before anything is queued and destroyed after all the other
    // members.
    restartqueue::CWininitBackup wininit_;
    ScratchFolder scratch_;
    std::string busy_;
    std::string decoy_;
    CRunBackup backup_;
};

TEST_F(QueuedWithBackup, RestoredBeforeTheRestartItStaysThroughIt)
{
    QueueWithBackup();
    RestoreOutcome outcome;
    std::string why;
    ASSERT_TRUE(RestoreBackup(scratch_ / "backup", false, outcome, why)) << why;
    // The file was never deleted, so there is nothing to copy back; the restore's work here is to
    // take it out of the queue.
    EXPECT_EQ(LinesOf(outcome),
              std::vector<std::string>{"In place\tfile " + busy_ + ": 1 still in place"});
    ASSERT_EQ(outcome.unqueued.size(), 1u);
    // The queue may spell a path differently, so both sides are brought to a comparable form
    // first.
    EXPECT_EQ(ComparablePath(outcome.unqueued[0]), ComparablePath(busy_));
    ASSERT_TRUE(restartqueue::RestartSession());
    EXPECT_EQ(ReadFile(busy_), "loaded library");
    // The decoy's removal proves that the restart did carry out the queue, and that busy.dll
    // stayed because its entry was gone.
    EXPECT_FALSE(Exists(decoy_));
}

TEST_F(QueuedWithBackup, RestoredAfterTheRestartItComesBack)
{
    QueueWithBackup();
    ASSERT_TRUE(restartqueue::RestartSession());
    ASSERT_FALSE(Exists(busy_));
    RestoreOutcome outcome;
    std::string why;
    ASSERT_TRUE(RestoreBackup(scratch_ / "backup", false, outcome, why)) << why;
    EXPECT_EQ(LinesOf(outcome),
              std::vector<std::string>{"Restored\tfile " + busy_ + ": 1 put back"});
    // The restart has already used up the entry, so the restore finds none to take out and puts
    // the copy back instead.
    EXPECT_TRUE(outcome.unqueued.empty());
    EXPECT_EQ(ReadFile(busy_), "loaded library");
}

TEST(BackupIniEntry, ComesBackOnceAndIsKeptThereafter)
{
    ScratchFolder scratch("backup-ini");
    std::string ini = scratch / "win.ini";
    WriteFile(ini, "[Internal]\r\nDevice=left over\r\nOther=stays\r\n");
    CRunBackup backup;
    std::string why;
    ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;
    ASSERT_TRUE(backup.SaveIniEntry(ini, "Internal", "Device").proceed);
    // A null value deletes the entry and leaves the rest of the section in place.
    ASSERT_TRUE(WritePrivateProfileStringA("Internal", "Device", nullptr, ini.c_str()));
    backup.EndItem(kManifestIniEntry, ini, "[Internal] Device", kManifestRemoved, "");
    backup.Finish();

    RestoreOutcome restored;
    ASSERT_TRUE(RestoreBackup(scratch / "backup", false, restored, why)) << why;
    EXPECT_EQ(LinesOf(restored),
              std::vector<std::string>{"Restored\tini entry [Internal] Device of " + ini +
                                       ": 1 put back"});
    char value[64];
    // The default is empty, so an entry that did not come back fails the comparison below.
    GetPrivateProfileStringA("Internal", "Device", "", value, sizeof value, ini.c_str());
    EXPECT_STREQ(value, "left over");

    RestoreOutcome again;
    ASSERT_TRUE(RestoreBackup(scratch / "backup", false, again, why)) << why;
    // The second restore finds the entry that the first put back. Unlike the lines for files and
    // values, this one offers no --force.
    EXPECT_EQ(LinesOf(again),
              std::vector<std::string>{"Kept\tini entry [Internal] Device of " + ini +
                                       ": it exists"});
}

TEST(BackupSaves, WhatCannotBeSavedMayNotBeRemovedAndIsNamed)
{
    ScratchFolder scratch("backup-refused");
    std::string locked = scratch / "locked.dll";
    WriteFile(locked, "in use");
    ScratchKey key(HKEY_CURRENT_USER, "Software\\" + UniqueName("BackupMissing"), 0);
    CRunBackup backup;
    std::string why;
    ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;

    // Starts as true, so the check below passes only if SaveFile itself refused.
    SaveAnswer answer = {true, ""};
    {
        // The block limits how long the file is held; it is free again for the steps that follow.
        restartqueue::CHeldOpen held(locked);
        ASSERT_TRUE(held.IsHeld());
        answer = backup.SaveFile(locked);
    }
    EXPECT_FALSE(answer.proceed);
    // 32 is ERROR_SHARING_VIOLATION.
    EXPECT_EQ(answer.reason, "not saved, error 32");
    // The run reports the kept file failed, with the backup's reason.
    backup.EndItem(kManifestFile, locked, "", kManifestFailed, answer.reason);
    // A path the system takes, but not once the backup's folder is put in front of it.
    std::string deep = scratch.Path();
    // Each round adds 21 characters, so a shorter start ends between 200 and 220. The file name
    // then fills the path up to 251, still below MAX_PATH, 260.
    while (deep.size() < 200)
        deep += "\\" + std::string(20, 'd');
    ASSERT_EQ(MakeFolders(deep), 0u);
    std::string longFile = deep + "\\" + std::string(250 - deep.size(), 'f');
    WriteFile(longFile, "x");
    ASSERT_TRUE(Exists(longFile));
    SaveAnswer tooLong = backup.SaveFile(longFile);
    EXPECT_FALSE(tooLong.proceed);
    // 206 is ERROR_FILENAME_EXCED_RANGE: the copy's path, with the backup folder in front, is over
    // the limit.
    EXPECT_EQ(tooLong.reason, "not saved, error 206");
    // What is not there needs no saving, and the removal goes on to find nothing.
    EXPECT_TRUE(backup.SaveFile(scratch / "absent.dll").proceed);
    EXPECT_TRUE(backup.SaveValue(HKEY_CURRENT_USER, key.SubKey(), "absent", false).proceed);
    backup.EndItem(kManifestFile, scratch / "absent.dll", "", kManifestNotFound, "");
    // A key reached through a hive of its own (another user's, loaded for the run) is gone
    // from where restore could write it back.
    HKEY hive = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &hive), ERROR_SUCCESS);
    // Cuts off "Software\", nine characters, because the handle already stands at that key.
    SaveAnswer otherHive = backup.SaveKey(hive, key.SubKey().substr(9), false);
    RegCloseKey(hive);
    EXPECT_FALSE(otherHive.proceed);
    EXPECT_EQ(otherHive.reason,
              "not saved: a key of another user's hive, which restore could not reach");
    // Nothing of the backup's own folder is ever saved into itself or removed.
    WriteFile(scratch / "backup\\stray.txt", "x");
    EXPECT_FALSE(backup.SaveFile(scratch / "backup\\stray.txt").proceed);
    EXPECT_FALSE(backup.SaveFolder(scratch.Path()).proceed);
    backup.Finish();

    std::vector<std::string> lines =
        testsupport::SplitLines(ReadFile(scratch / "backup\\manifest.txt"));
    ASSERT_GE(lines.size(), 7u);
    // Only the two EndItem calls above leave lines; a refused save writes none by itself.
    EXPECT_EQ(lines[5], "1\tfile\t" + locked + "\t-\t-\tfailed: not saved, error 32");
    EXPECT_EQ(lines[6], "2\tfile\t" + scratch / "absent.dll" + "\t-\t-\tnot found");
    // No key or value was saved, so there is no registry file either.
    EXPECT_FALSE(Exists(scratch / "backup\\registry.reg"));
}

// What the copy's own open meets is told apart as a look by name tells it: a folder named as a
// file is no file to copy, and a link to one is not followed into it either.
struct KeptCase {
    const char *label;
    // False makes the name a folder itself, true a link to a folder elsewhere.
    bool link;
};

class BackupSavesKept : public ::testing::TestWithParam<KeptCase> {};

TEST_P(BackupSavesKept, AFolderNamedAsAFileIsRefusedAndNothingIsCopied)
{
    const KeptCase &c = GetParam();
    ScratchFolder scratch("backup-kept");
    ASSERT_EQ(MakeFolders(scratch / "elsewhere\\shared.dll"), 0u);
    WriteFile(scratch / "elsewhere\\shared.dll\\inside.txt", "the folder's bytes");
    std::string named = scratch / "product\\shared.dll";
    // MakeFolders returns 0 on success. For the link only the parent is made, as the link itself
    // has to take the name.
    ASSERT_EQ(MakeFolders(c.link ? scratch / "product" : named), 0u);
    // Made in one case only, but it must live until the test ends. Declared after the scratch
    // folder, it is gone before that is cleaned up.
    std::unique_ptr<testsupport::CHostLink> link;
    if (c.link) {
        link.reset(new testsupport::CHostLink(scratch / "product", "shared.dll",
                                              "../elsewhere/shared.dll"));
        ASSERT_TRUE(link->Made());
    } else {
        WriteFile(named + "\\inside.txt", "the folder's bytes");
    }
    CRunBackup backup;
    std::string why;
    ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;
    SaveAnswer answer = backup.SaveFile(named);
    EXPECT_FALSE(answer.proceed);
    // 267 is ERROR_DIRECTORY, the same answer for the folder and for the link to one.
    EXPECT_EQ(answer.reason, "not saved, error 267");
    std::string place;
    ASSERT_TRUE(BackupPlace(named, place));
    // A refused save must not leave an empty file or folder behind at the copy's place.
    EXPECT_FALSE(Exists(scratch / "backup" + "\\" + place));
    backup.EndItem(kManifestFile, named, "", kManifestFailed, answer.reason);
    BackupTotals totals = backup.Finish();
    EXPECT_EQ(totals.files, 0u);
    EXPECT_EQ(totals.fileBytes, 0u);
}

INSTANTIATE_TEST_SUITE_P(Targets, BackupSavesKept,
                         ::testing::Values(KeptCase{"Folder", false},
                                           KeptCase{"LinkToAFolder", true}),
                         [](const ::testing::TestParamInfo<KeptCase> &testInfo) {
                             return testInfo.param.label;
                         });

struct OpenCase {
    const char *label;
    // What is there before: nothing, an empty folder, a folder with a file, a file.
    int prepared;
    bool accepted;
    // The text that follows the folder's name in the message; unused for an accepted case.
    const char *why;
};

class BackupFolderOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(BackupFolderOpen, TakesOnlyANewOrEmptyFolder)
{
    const OpenCase &c = GetParam();
    ScratchFolder scratch("backup-open");
    // Two levels deep, so in the first case Open has to create the parent as well.
    std::string folder = scratch / "new\\backup";
    if (c.prepared == 1 || c.prepared == 2) {
        ASSERT_EQ(MakeFolders(folder), 0u);
    }
    if (c.prepared == 2)
        WriteFile(folder + "\\old.txt", "x");
    if (c.prepared == 3) {
        testsupport::MakeFolder(scratch / "new");
        WriteFile(folder, "a file");
    }
    CRunBackup backup;
    std::string why;
    EXPECT_EQ(backup.Open(folder, "config.xml", why), c.accepted);
    if (c.accepted) {
        EXPECT_TRUE(Exists(folder + "\\manifest.txt"));
    } else {
        // Compared in full, as the message must name the folder and say what is wrong with it.
        EXPECT_EQ(why, "the backup folder " + folder + c.why);
        EXPECT_FALSE(Exists(folder + "\\manifest.txt"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, BackupFolderOpen,
    ::testing::Values(OpenCase{"New", 0, true, ""}, OpenCase{"Empty", 1, true, ""},
                      OpenCase{"NotEmpty", 2, false, " is not empty; name a new or empty folder"},
                      OpenCase{"AFile", 3, false, " is a file"}),
    [](const ::testing::TestParamInfo<OpenCase> &testInfo) {
        return std::string(testInfo.param.label);
    });

TEST(BackupRestoreRefusals, AFolderWithoutABackupIsNamed)
{
    ScratchFolder scratch("restore-refused");
    RestoreOutcome outcome;
    std::string why;
    EXPECT_FALSE(RestoreBackup(scratch.Path(), false, outcome, why));
    EXPECT_EQ(why, scratch.Path() + " holds no manifest.txt");
    WriteFile(scratch / "manifest.txt", "something else\r\n");
    EXPECT_FALSE(RestoreBackup(scratch.Path(), false, outcome, why));
    // The part after the colon is the error that the manifest's reader gives for a wrong first
    // line.
    EXPECT_EQ(why, scratch / "manifest.txt" +
                       " is not a backup's manifest: its first line is not \"UninstallConsole "
                       "backup\"");
}

TEST(BackupRestoreRefusals, AnItemWhoseCopyIsGoneFailsByName)
{
    ScratchFolder scratch("restore-missing");
    // The manifest is written by hand and neither copy it names exists, as if both had been
    // deleted from the backup.
    WriteFile(scratch / "manifest.txt",
              ManifestHeader("config.xml", "now", 2) +
                  "1\tkey\tHKEY_CURRENT_USER\\Software\\x\t-\tregistry.reg\tremoved\r\n"
                  "2\tfile\tC:\\gone.dll\t-\tfiles\\C\\gone.dll\tremoved\r\n");
    RestoreOutcome outcome;
    std::string why;
    // Returns true although both items fail: false is for a backup that cannot be read at all,
    // while the failure of an item is reported in the outcome.
    ASSERT_TRUE(RestoreBackup(scratch.Path(), false, outcome, why)) << why;
    EXPECT_EQ(outcome.itemsFailed, 2u);
    // Again backwards, item 2 before item 1, and the first failure does not end the restore.
    EXPECT_EQ(LinesOf(outcome),
              (std::vector<std::string>{
                  "Failed\tfile C:\\gone.dll: its copy files\\C\\gone.dll is missing",
                  "Failed\tkey HKEY_CURRENT_USER\\Software\\x: registry.reg cannot be read"}));
    EXPECT_FALSE(Exists("C:\\gone.dll"));
}

}  // namespace
