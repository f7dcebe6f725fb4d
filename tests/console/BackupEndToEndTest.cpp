// run --backup and restore of the delivered program on a prepared installation: everything the
// run removed comes back as it was, what it only queued stays through the restart, what cannot
// be saved is not removed, and a preview foretells the backup.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <aclapi.h>

#include <memory>
#include <string>
#include <vector>

#include "BackupFixtures.h"
#include "ConsoleProgram.h"
#include "RestartQueue.h"
#include "ScriptBuilder.h"
#include "TestSupport.h"

namespace {

using testsupport::ScratchKey;
using backuptest::ExportedBySystem;
using consoletest::ConsoleResult;
using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

// The value decides three things in the fixture: whether the console gets a CNineXConsole, which
// family attribute the script carries, and which restart queue IsQueued reads.
enum Family { kNtFamily, kNineXFamily };

bool Holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> LinesStartingWith(const std::string &text, const std::string &start)
{
    // A line shorter than the prefix never matches, because compare then sees only the characters
    // that are there. An empty line is harmless too, since position 0 is valid in an empty string.
    std::vector<std::string> lines;
    for (const std::string &line : testsupport::SplitLines(text))
        if (line.compare(0, start.size(), start) == 0)
            lines.push_back(line);
    return lines;
}

// The manifest's item lines.
std::vector<std::string> ManifestItems(const std::string &backup)
{
    // Items are told from the heading by their leading number. Only the first character is tested,
    // so item 10 would count as well as item 1. Tests that index the result assert its size first,
    // because an unexpected manifest can give fewer items or none.
    std::vector<std::string> items;
    for (const std::string &line : testsupport::SplitLines(ReadFile(backup + "\\manifest.txt")))
        if (!line.empty() && line[0] >= '1' && line[0] <= '9')
            items.push_back(line);
    return items;
}

// Where the console program's family queues: wininit.ini for the 9x family, whatever family
// this test program itself runs as.
bool IsQueued(Family family, const std::string &path)
{
    std::vector<std::string> queue = family == kNineXFamily ? restartqueue::WininitDeletes()
                                                            : restartqueue::PendingDeletes();
    // An entry counts under the long path or the short 8.3 form, since wininit.ini works with
    // short names. Case is ignored, as Windows paths do not depend on it.
    for (const std::string &entry : queue)
        if (lstrcmpiA(entry.c_str(), path.c_str()) == 0 ||
            lstrcmpiA(entry.c_str(), restartqueue::ShortPath(path).c_str()) == 0)
            return true;
    return false;
}

// An installation with a tree, a shortcut among others, a library in use, a running program,
// a key tree of every value type and a value beside one that stays.
class BackedUpInstallation : public ::testing::TestWithParam<Family> {
protected:
    // The initializers build on each other: the paths need root_, and the key names need unique_.
    // Members are initialized in the order of their declaration, so root_ and unique_ must stay
    // declared before the members that use them.
    BackedUpInstallation()
        : root_("backup-e2e"),
          unique_(testsupport::UniqueName("CvBackup")),
          product_(root_ / "Corvantis"),
          links_(root_ / "Links"),
          busy_(root_ / "busy.dll"),
          backup_(root_ / "backup"),
          appPath_(HKEY_CURRENT_USER, "Software\\" + unique_ + "\\1.0", 0),
          settings_(HKEY_CURRENT_USER, "Software\\" + unique_ + "\\Settings", 0),
          run_(HKEY_CURRENT_USER, "Software\\" + unique_ + "Run", 0)
    {
        backuptest::MakeInstallationTree(product_);
        testsupport::MakeFolder(links_);
        testsupport::MakeShortcut(links_ + "\\Product.lnk", product_ + "\\bin\\product.dll");
        // This shortcut points outside the product folder, so it must survive the run. It shows
        // that shortcuts are chosen by their target and not merely by the folder they lie in.
        testsupport::MakeShortcut(links_ + "\\Other.lnk", root_ / "Other.exe");
        WriteFile(busy_, "loaded library");
        // The terminating null is part of a REG_SZ value's data, so it is appended explicitly. A
        // plain std::string would pass the path's characters without it.
        appPath_.SetValue("InstallDir", REG_SZ, product_ + std::string(1, '\0'));
        backuptest::FillWithEveryType(settings_);
        // The length 9 takes in the terminating null: "tray.exe" has 8 characters. The value
        // beside it, "keep.exe", is counted the same way and must still be there after the run.
        run_.SetValue("ProductTray", REG_SZ, std::string("tray.exe", 9));
        run_.SetValue("Unrelated", REG_SZ, std::string("keep.exe", 9));
        // The program to be stopped is found by name alone, so the copy gets a name of its own.
        // Otherwise the run could also end a SleepyProcess.exe that another test has started.
        agentName_ = unique_ + "Agent.exe";
        agent_ = root_ / agentName_;
        CopyFileA((testsupport::TestBinFolder() + "\\SleepyProcess.exe").c_str(), agent_.c_str(),
                  FALSE);
        if (GetParam() == kNineXFamily)
            nineX_.reset(new consoletest::CNineXConsole(root_.Path()));

        using testsupport::Element;
        using testsupport::Section;
        // Without a trailing backslash, key + "Run" names a sibling of this key and not a subkey
        // of it. That is why run_ is a separate scratch key which deleting the unique_ key does
        // not reach.
        std::string key = "HKCU\\Software\\" + unique_;
        // The sections stand in the order in which the tests expect the manifest's items: process,
        // file, folder, shortcut, key, value. Tests pick items by index, so moving or adding a
        // section changes what items[1] and items[4] mean.
        std::string sections =
            Section("kill_processes", "kill_process", Element("p", {{"target_name", agentName_}})) +
            Section("special_files", "del_file", testsupport::FileItem(busy_)) +
            Section("special_folders", "del_folder",
                    Element("d", {{"name", ""}, {"path", "app_path"}})) +
            Section("shortcuts", "del_shortcut",
                    Element("s", {{"path", links_},
                                  {"target_name", "bin\\product.dll"},
                                  {"rel_target", "app_path"}})) +
            Section("reg_keys", "del_regkey", testsupport::KeyItem(key + "\\Settings")) +
            Section("reg_values", "del_regvalue",
                    Element("v", {{"key_path", key + "Run"}, {"name", "ProductTray"}}));
        // The script finds the product through the registry: app_path reads InstallDir below the
        // 1.0 key, and the folder item with an empty name and the path "app_path" then stands for
        // the product folder itself. The family attribute has to fit the console that will run the
        // script.
        WriteFile(root_ / "config.xml",
                  testsupport::OneVersionScript(
                      sections,
                      Element("app_path", {{"key", key + "\\1.0"}, {"name", "InstallDir"}}),
                      GetParam() == kNineXFamily ? "win_9x" : "win_nt", "version1",
                      "Product v.1"));
    }

    ~BackedUpInstallation() override
    {
        // This body runs before the members are destroyed, so the agent has ended before root_
        // goes with the program file in it; a running program's file cannot be deleted. If the run
        // has already stopped the agent, TerminateProcess merely fails and the wait returns at
        // once, as the handle stays valid until it is closed.
        if (agentProcess_ != nullptr) {
            TerminateProcess(agentProcess_, 0);
            WaitForSingleObject(agentProcess_, 5000);
            CloseHandle(agentProcess_);
        }
        // The scratch keys for 1.0 and Settings lie below this key. Deleting it whole also takes
        // the parent, which has no ScratchKey of its own.
        SHDeleteKeyA(HKEY_CURRENT_USER, ("Software\\" + unique_).c_str());
    }

    ConsoleResult Console(const std::vector<std::string> &arguments)
    {
        // An empty string stands for no 9x console, which is the case for the NT family, where
        // nineX_ is never set.
        return consoletest::RunConsole(arguments, 120000,
                                       nineX_ ? nineX_->Path() : std::string());
    }

    void StartAgent()
    {
        PROCESS_INFORMATION process = {};
        // A failed assertion returns from this helper only, not from the test that called it.
        // agentProcess_ then stays null and the destructor has nothing to end.
        ASSERT_TRUE(testsupport::StartProcess("\"" + agent_ + "\"", process));
        CloseHandle(process.hThread);
        // The process handle is kept rather than closed, so the destructor can end the agent even
        // if the run did not. The thread handle is not needed.
        agentProcess_ = process.hProcess;
        Sleep(500);
    }

    // The run with its backup, the library held open by a program that lets others read it.
    ConsoleResult RunWithBackup()
    {
        // Sharing reading but not deletion is what gives the result wanted here: the backup can
        // copy the library, while deleting it fails with error 32, a sharing violation, and it is
        // queued for the restart. Without this handle the file would be deleted at once and the
        // run would not end with 3010.
        HANDLE reader = CreateFileA(busy_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(reader, INVALID_HANDLE_VALUE);
        ConsoleResult result = Console({"run", root_ / "config.xml", "--backup", backup_});
        // The library is released before the caller checks anything, so later steps such as the
        // restore and the restart session meet a file that is no longer in use.
        CloseHandle(reader);
        return result;
    }

    // The order of declaration is also the order of cleanup, reversed: root_ is destroyed last,
    // after the keys, wininit_ and the 9x console, whose path was made from it.
    ScratchFolder root_;
    std::string unique_;
    std::string product_;
    std::string links_;
    std::string busy_;
    std::string backup_;
    ScratchKey appPath_;
    ScratchKey settings_;
    ScratchKey run_;
    std::string agentName_;
    std::string agent_;
    HANDLE agentProcess_ = nullptr;
    restartqueue::CWininitBackup wininit_;
    std::unique_ptr<consoletest::CNineXConsole> nineX_;
};

TEST_P(BackedUpInstallation, RestoreUndoesTheRunAndARestartRemovesNothingRestored)
{
    // All the states are taken before the agent starts and the run begins. They are the yardstick
    // for the restore, so nothing may change the installation between these lines and the run.
    std::vector<backuptest::FileState> treeBefore = backuptest::TreeState(product_);
    std::string shortcutBefore = ReadFile(links_ + "\\Product.lnk");
    std::string settingsBefore = ExportedBySystem(HKEY_CURRENT_USER, settings_.SubKey(), 0);
    std::string runBefore = ExportedBySystem(HKEY_CURRENT_USER, run_.SubKey(), 0);
    StartAgent();

    ConsoleResult run = RunWithBackup();
    // 3010 is the Windows code for success with a restart required. It comes from the library in
    // use; the other items are removed at once.
    ASSERT_EQ(run.exitCode, 3010u) << run.out << run.err;
    EXPECT_EQ(LinesStartingWith(run.out, "Backup in ").size(), 1u) << run.out;
    EXPECT_TRUE(Holds(run.out, "Backup in " + backup_ + ": 9 files (")) << run.out;
    EXPECT_FALSE(Exists(product_));
    EXPECT_FALSE(Exists(links_ + "\\Product.lnk"));
    EXPECT_TRUE(Exists(links_ + "\\Other.lnk"));
    EXPECT_FALSE(settings_.Exists());
    EXPECT_TRUE(IsQueued(GetParam(), busy_));

    // A copy's place in the backup is its full path below "files" without the drive's colon. For
    // C:\t\Corvantis, substr(0, 1) gives "C" and substr(2) gives "\t\Corvantis", so the place is
    // files\C\t\Corvantis.
    std::string place = "files\\" + product_.substr(0, 1) + product_.substr(2);
    std::string linksPlace = "files\\" + links_.substr(0, 1) + links_.substr(2);
    std::string key = "HKCU\\Software\\" + unique_;
    // The fields are parted by tabs: number, kind, target, value name, place in the backup and
    // outcome, with "-" where a field does not apply. The folder's target ends in a backslash but
    // its place does not, the shortcut item names the folder searched rather than the .lnk file,
    // and only the value's name is quoted.
    std::vector<std::string> expected = {
        "1\tprocess\t" + agentName_ + "\t-\t-\tstopped",
        "2\tfile\t" + busy_ + "\t-\tfiles\\" + busy_.substr(0, 1) + busy_.substr(2) +
            "\tqueued for the restart: in use (error 32)",
        "3\tfolder\t" + product_ + "\\\t-\t" + place + "\tremoved",
        "4\tshortcut\t" + links_ + "\t-\t" + linksPlace + "\tremoved",
        "5\tkey\t" + key + "\\Settings\t-\tregistry.reg\tremoved",
        "6\tvalue\t" + key + "Run\t\"ProductTray\"\tregistry.reg\tremoved",
    };
    EXPECT_EQ(ManifestItems(backup_), expected);

    ConsoleResult restore = Console({"restore", backup_});
    // A stopped process cannot be brought back. It is reported as not undone, but does not turn
    // the exit code into a failure.
    EXPECT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
    EXPECT_TRUE(Holds(restore.out, "Not undone\tprocess " + agentName_ + ": stopped"))
        << restore.out;
    EXPECT_EQ(LinesStartingWith(restore.out, "Unqueued\t").size(), 1u) << restore.out;
    // Five of the six items are back, all but the process. The library counts although it never
    // left its place: for it, being back means that its queued deletion is withdrawn.
    EXPECT_TRUE(Holds(restore.out, "5 back, 0 kept as they are, 0 failed.")) << restore.out;
    // Only the number of entries is compared here. The full comparison follows after the restart
    // session, so that it also covers what a restart might still remove.
    EXPECT_EQ(backuptest::TreeState(product_).size(), treeBefore.size());
    EXPECT_EQ(ReadFile(links_ + "\\Product.lnk"), shortcutBefore);
    EXPECT_EQ(ExportedBySystem(HKEY_CURRENT_USER, settings_.SubKey(), 0), settingsBefore);
    EXPECT_EQ(ExportedBySystem(HKEY_CURRENT_USER, run_.SubKey(), 0), runBefore);
    EXPECT_FALSE(IsQueued(GetParam(), busy_));

    // If a queued deletion had outlived the restore, it would be carried out here and the file's
    // content would be gone in the next check.
    ASSERT_TRUE(restartqueue::RestartSession());
    EXPECT_EQ(ReadFile(busy_), "loaded library");
    // Folder times cannot be set on the 9x family; everything else is compared there too.
    std::vector<backuptest::FileState> after = backuptest::TreeState(product_);
    // Only the folders' times are taken over from the earlier state, so file times are still
    // compared. The loop stops at the shorter list: if entries are missing or added, the
    // comparison below reports it instead of the loop reading past an end.
    if (GetParam() == kNineXFamily)
        for (size_t index = 0; index < after.size() && index < treeBefore.size(); ++index)
            if (after[index].attributes & FILE_ATTRIBUTE_DIRECTORY)
                after[index].written = treeBefore[index].written;
    EXPECT_EQ(after, treeBefore);
}

TEST_P(BackedUpInstallation, RegImportReadsTheBackupsRegistryFile)
{
    std::string settingsBefore = ExportedBySystem(HKEY_CURRENT_USER, settings_.SubKey(), 0);
    std::string runBefore = ExportedBySystem(HKEY_CURRENT_USER, run_.SubKey(), 0);
    // The agent is not started in this test, and the run still ends with 3010, because that code
    // depends on the library alone.
    ConsoleResult run = RunWithBackup();
    ASSERT_EQ(run.exitCode, 3010u) << run.out << run.err;
    ASSERT_FALSE(settings_.Exists());
    // One file holds both the whole Settings tree and the single value taken from the Run key.
    // Importing merges it into what exists, so the value that stayed there is untouched and the
    // export of that key can match its earlier state in full.
    EXPECT_EQ(backuptest::RunReg("import \"" + backup_ + "\\registry.reg\""), 0u);
    EXPECT_EQ(ExportedBySystem(HKEY_CURRENT_USER, settings_.SubKey(), 0), settingsBefore);
    EXPECT_EQ(ExportedBySystem(HKEY_CURRENT_USER, run_.SubKey(), 0), runBefore);
}

TEST_P(BackedUpInstallation, APreviewForetellsTheBackupOfTheRun)
{
    ConsoleResult preview = Console({"preview", root_ / "config.xml"});
    ASSERT_EQ(preview.exitCode, 0u) << preview.err;
    // This is the part of the preview's text that describes the backup. The run must print the
    // same words after the folder's name, so the two outputs are compared without the test knowing
    // the counts. The preview must leave the installation as it is, or the run would have less to
    // save.
    std::string content = backuptest::ForetoldBackup(preview.out);
    ASSERT_FALSE(content.empty()) << preview.out;

    ConsoleResult run = RunWithBackup();
    ASSERT_EQ(run.exitCode, 3010u) << run.out << run.err;
    EXPECT_TRUE(Holds(run.out, "Backup in " + backup_ + ": " + content + ", ")) << run.out;
}

// A file locked against reading and a key whose subkey may not be read: neither is saved, so
// neither is removed, and the manifest says why.
TEST_P(BackedUpInstallation, WhatCannotBeSavedStaysAndIsNamed)
{
    // The last argument puts the value into a subkey named "locked". It has to be written before
    // reading is denied there, and the denial touches only this subkey while the rest of the tree
    // stays readable.
    settings_.SetValue("secret", REG_SZ, std::string("y", 2), "locked");
    std::string locked = settings_.SubKey() + "\\locked";
    ASSERT_EQ(backuptest::DenyReadingToEveryone(HKEY_CURRENT_USER, locked),
              static_cast<DWORD>(ERROR_SUCCESS));

    ConsoleResult run;
    {
        // Unlike the handle in RunWithBackup, this one keeps others from reading, so already the
        // copy fails with error 32. The block ends the hold right after the run, before the checks
        // and the cleanup need the file.
        restartqueue::CHeldOpen held(busy_);
        ASSERT_TRUE(held.IsHeld());
        run = Console({"run", root_ / "config.xml", "--backup", backup_});
    }
    // Kept, so failed: the summary names both and the exit code says so.
    EXPECT_EQ(run.exitCode, 1603u) << run.out << run.err;
    EXPECT_TRUE(Holds(run.out, busy_ + " (not saved, error 32)")) << run.out;
    EXPECT_TRUE(Holds(run.out, "not saved, error 5")) << run.out;
    EXPECT_TRUE(Exists(busy_));
    // A file that was not saved must not be queued either, since the restart would then remove it
    // without a copy.
    EXPECT_FALSE(IsQueued(GetParam(), busy_));
    EXPECT_TRUE(settings_.Exists());
    std::vector<std::string> items = ManifestItems(backup_);
    ASSERT_EQ(items.size(), 6u) << run.out;
    // The list counts from 0, so items[1] is the manifest's item 2. The place is "-" because no
    // copy exists, and the outcome repeats the reason the run printed.
    EXPECT_EQ(items[1], "2\tfile\t" + busy_ + "\t-\t-\tfailed: not saved, error 32");
    EXPECT_EQ(items[4], "5\tkey\tHKCU\\Software\\" + unique_ +
                            "\\Settings\t-\t-\tfailed: not saved, error 5");
    // What could be saved went as usual.
    EXPECT_FALSE(Exists(product_));
}

// A key tree holding a name no text file can carry (half of a surrogate pair) is not saved,
// so not removed: the whole tree stays and the run ends with 1603. The 9x family's registry
// holds no such name.
TEST_P(BackedUpInstallation, AKeyHoldingANameNoFileCanCarryStaysWhole)
{
    if (GetParam() == kNineXFamily)
        GTEST_SKIP() << "the 9x family's registry holds code page names only";
    // Widening character by character is right for plain ASCII names. The key is made through the
    // wide functions because a lone surrogate such as 0xD800 cannot pass through a code page. The
    // escape must end the literal, as \x takes in every hex digit that follows it.
    std::wstring path = L"Software\\" + std::wstring(unique_.begin(), unique_.end()) +
                        L"\\Settings\\half\xD800";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);

    ConsoleResult run = Console({"run", root_ / "config.xml", "--backup", backup_});
    EXPECT_EQ(run.exitCode, 1603u) << run.out << run.err;
    // 1113 is the Windows error for a character without a mapping in the target encoding. The
    // library is not held open in this test, so this key alone makes the run fail.
    EXPECT_TRUE(Holds(run.out, "not saved, error 1113")) << run.out;
    // Opening the same wide path again shows that the odd subkey itself survived, and the check of
    // "multi" shows the same for the values above it. Together they rule out a tree that was
    // removed in part.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(settings_.HasValue("multi"));
    std::vector<std::string> items = ManifestItems(backup_);
    ASSERT_EQ(items.size(), 6u) << run.out;
    EXPECT_EQ(items[4], "5\tkey\tHKCU\\Software\\" + unique_ +
                            "\\Settings\t-\t-\tfailed: not saved, error 1113");
    // What could be saved went as usual.
    EXPECT_FALSE(Exists(product_));
}

INSTANTIATE_TEST_SUITE_P(Families, BackedUpInstallation,
                         ::testing::Values(kNtFamily, kNineXFamily),
                         [](const ::testing::TestParamInfo<Family> &testInfo) {
                             // The name becomes part of the test's name, where GoogleTest accepts
                             // only letters, digits and underscores. Each name must also differ
                             // from the others.
                             return std::string(testInfo.param == kNtFamily ? "Nt" : "NineX");
                         });

// Twins of one name in both views of a 64-bit Windows, each of every value type: each goes to
// the backup's file of its view, and each comes back to its own view.
TEST(BackupViews, EachViewIsSavedAndRestoredInItsOwnFile)
{
    if (!backuptest::SeesTwoViews())
        GTEST_SKIP() << "one registry view here: a 32-bit Windows";
    using testsupport::Element;
    ScratchFolder root("backup-views");
    std::string name = "Software\\" + testsupport::UniqueName("CvViews");
    // The two objects share one path and differ only in the view. With KEY_WOW64_64KEY the key
    // lies in the 64-bit view, and with 0 in the view this program gets by default, which the
    // checks below treat as the 32-bit one.
    ScratchKey native(HKEY_LOCAL_MACHINE, name, KEY_WOW64_64KEY);
    ScratchKey redirected(HKEY_LOCAL_MACHINE, name, 0);
    backuptest::FillWithEveryType(native);
    backuptest::FillWithEveryType(redirected);
    // Without this value both trees would hold the same data, and a restore that swapped the views
    // would go unnoticed. The ASSERT_NE below makes sure that the exports do differ.
    native.SetValue("bits", REG_SZ, std::string("64", 3));
    redirected.SetValue("bits", REG_SZ, std::string("32", 3));
    std::string nativeBefore = ExportedBySystem(HKEY_LOCAL_MACHINE, name, KEY_WOW64_64KEY);
    std::string redirectedBefore = ExportedBySystem(HKEY_LOCAL_MACHINE, name, 0);
    ASSERT_NE(nativeBefore, redirectedBefore);
    WriteFile(root / "config.xml",
              testsupport::OneVersionScript(testsupport::Section(
                  "reg_keys", "del_regkey",
                  Element("k", {{"name", "HKLM\\" + name}, {"view", "64"}}) +
                      Element("k", {{"name", "HKLM\\" + name}}))));
    std::string backup = root / "backup";

    ConsoleResult run = consoletest::RunConsole({"run", root / "config.xml", "--backup", backup});
    ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_FALSE(native.Exists());
    EXPECT_FALSE(redirected.Exists());
    std::vector<std::string> items = ManifestItems(backup);
    ASSERT_EQ(items.size(), 2u);
    // The manifest names the view in the item's kind and the file of that view in its place. The
    // item without a view attribute gets the plain "key" and registry.reg.
    EXPECT_EQ(items[0], "1\tkey (64-bit view)\tHKLM\\" + name + "\t-\tregistry64.reg\tremoved");
    EXPECT_EQ(items[1], "2\tkey\tHKLM\\" + name + "\t-\tregistry.reg\tremoved");

    ConsoleResult restore = consoletest::RunConsole({"restore", backup});
    EXPECT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
    EXPECT_EQ(ExportedBySystem(HKEY_LOCAL_MACHINE, name, KEY_WOW64_64KEY), nativeBefore);
    EXPECT_EQ(ExportedBySystem(HKEY_LOCAL_MACHINE, name, 0), redirectedBefore);

    // The system's reg.exe reads each file into its own view too.
    native.Delete();
    redirected.Delete();
    EXPECT_EQ(backuptest::RunReg("import \"" + backup + "\\registry64.reg\" /reg:64"), 0u);
    EXPECT_EQ(backuptest::RunReg("import \"" + backup + "\\registry.reg\" /reg:32"), 0u);
    EXPECT_EQ(ExportedBySystem(HKEY_LOCAL_MACHINE, name, KEY_WOW64_64KEY), nativeBefore);
    EXPECT_EQ(ExportedBySystem(HKEY_LOCAL_MACHINE, name, 0), redirectedBefore);
}

struct FolderCase {
    const char *label;
    // 1: a folder holding a file; 2: a file.
    int prepared;
    // This is the end of the error message, printed straight after the folder's path, so it starts
    // with a space.
    const char *why;
};

class BackupFolderRefused : public ::testing::TestWithParam<FolderCase> {};

TEST_P(BackupFolderRefused, EndsWith1639BeforeAnythingIsRemoved)
{
    ScratchFolder root("backup-refused");
    std::string file = root / "gone.dll";
    WriteFile(file, "x");
    std::string backup = root / "backup";
    if (GetParam().prepared == 1) {
        testsupport::MakeFolder(backup);
        WriteFile(backup + "\\old.txt", "x");
    } else {
        WriteFile(backup, "a file");
    }
    WriteFile(root / "config.xml",
              testsupport::OneVersionScript(
                  testsupport::Section("special_files", "del_file", testsupport::FileItem(file))));
    ConsoleResult run = consoletest::RunConsole({"run", root / "config.xml", "--backup", backup});
    // 1639 is the Windows Installer code for an invalid command line. The whole error text is
    // compared, so any further output there fails the test as well, and the file that still exists
    // shows that the refusal came before the first removal.
    EXPECT_EQ(run.exitCode, 1639u);
    EXPECT_EQ(run.err, "UninstallConsole: the backup folder " + backup + GetParam().why + "\n");
    EXPECT_TRUE(Exists(file));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, BackupFolderRefused,
    ::testing::Values(FolderCase{"NotEmpty", 1, " is not empty; name a new or empty folder"},
                      FolderCase{"AFile", 2, " is a file"}),
    [](const ::testing::TestParamInfo<FolderCase> &testInfo) {
        return std::string(testInfo.param.label);
    });

TEST(RestoreExitCodes, NoBackupIsOneAndAnItemNotPutBackIs1603)
{
    ScratchFolder root("restore-codes");
    // The scratch folder itself serves as the backup folder. It is still empty, so the restore
    // ends with 1 before it has an item to work on; once the manifest is written below, the same
    // folder gives 1603 for the item that fails.
    ConsoleResult none = consoletest::RunConsole({"restore", root.Path()});
    EXPECT_EQ(none.exitCode, 1u);
    EXPECT_EQ(none.err, "UninstallConsole: nothing restored: " + root.Path() +
                            " holds no manifest.txt\n");

    // The copy's place is the one the run gives the target; nothing is there.
    std::string place = "files\\" + root.Path().substr(0, 1) + root.Path().substr(2) +
                        "\\gone.dll";
    WriteFile(root / "manifest.txt",
              "UninstallConsole backup\r\n1\tfile\t" + (root / "gone.dll") + "\t-\t" + place +
                  "\tremoved\r\n");
    ConsoleResult failed = consoletest::RunConsole({"restore", root.Path()});
    EXPECT_EQ(failed.exitCode, 1603u);
    EXPECT_TRUE(Holds(failed.out, "Failed\tfile " + (root / "gone.dll") + ": its copy " + place +
                                      " is missing"))
        << failed.out;
    EXPECT_TRUE(Holds(failed.out, "0 back, 0 kept as they are, 1 failed.")) << failed.out;
}

// What exists again is kept, and so is not back: 1603 unless --force puts the copy back.
TEST(RestoreExitCodes, AKeptFileIs1603AndForcedIsZero)
{
    ScratchFolder root("restore-kept");
    std::string target = root / "settings.ini";
    WriteFile(target, "newer");
    std::string backup = root / "backup";
    // The copy lies where a run keeps it: below files\<drive>\ under the file's own path.
    std::string saved = "files\\" + target.substr(0, 1) + target.substr(2);
    testsupport::MakeFolder(backup);
    // Every parent folder of the copy is made in turn, from the top down. For
    // files\C\t\settings.ini the backslashes found give files, then files\C, then files\C\t. The
    // last part has no backslash after it, so it is not made as a folder and stays free for the
    // file.
    for (size_t at = 0; (at = saved.find('\\', at + 1)) != std::string::npos;)
        testsupport::MakeFolder(backup + "\\" + saved.substr(0, at));
    WriteFile(backup + "\\" + saved, "saved");
    WriteFile(backup + "\\manifest.txt", "UninstallConsole backup\r\n1\tfile\t" + target +
                                             "\t-\t" + saved + "\tremoved\r\n");

    ConsoleResult kept = consoletest::RunConsole({"restore", backup});
    EXPECT_EQ(kept.exitCode, 1603u) << kept.out << kept.err;
    EXPECT_TRUE(Holds(kept.out, "0 back, 1 kept as they are, 0 failed.")) << kept.out;
    EXPECT_EQ(ReadFile(target), "newer");

    // The same backup is used a second time, so a restore that keeps a file must leave the
    // backup's copy in place.
    ConsoleResult forced = consoletest::RunConsole({"restore", backup, "--force"});
    EXPECT_EQ(forced.exitCode, 0u) << forced.out << forced.err;
    EXPECT_EQ(ReadFile(target), "saved");
}

}  // namespace

// A vendor's key and folder shared with a sibling product: the product's own go, the vendor's
// are kept for what the sibling holds, and the preview foretells the backup the run then makes.
TEST(BackupOfASharedVendor, APreviewForetellsWhatTheRunSavesWhenTheVendorsPlacesAreKept)
{
    using testsupport::Element;
    ScratchFolder root("backup-vendor");
    std::string vendor = "Software\\" + testsupport::UniqueName("CvVendor");
    ScratchKey product(HKEY_CURRENT_USER, vendor + "\\Product", 0);
    ScratchKey sibling(HKEY_CURRENT_USER, vendor + "\\Sibling", 0);
    backuptest::FillWithEveryType(product);
    backuptest::FillWithEveryType(sibling);
    std::string folder = root / "Vendor";
    testsupport::MakeFolder(folder);
    testsupport::MakeFolder(folder + "\\Product");
    testsupport::MakeFolder(folder + "\\Sibling");
    WriteFile(folder + "\\Product\\product.dll", "product");
    WriteFile(folder + "\\Sibling\\sibling.dll", "sibling");
    // The product's folder and key come before the vendor's, so the vendor's places are looked at
    // when only the sibling is left in them. With if_empty they are then kept, and that counts as
    // success: the run below ends with 0.
    WriteFile(root / "config.xml",
              testsupport::OneVersionScript(
                  testsupport::Section(
                      "special_folders", "del_folder",
                      Element("d", {{"name", folder + "\\Product"}, {"path", ""}}) +
                          Element("d", {{"name", folder}, {"path", ""}, {"if_empty", "yes"}})) +
                  testsupport::Section(
                      "reg_keys", "del_regkey",
                      Element("k", {{"name", "HKCU\\" + vendor + "\\Product"}}) +
                          Element("k", {{"name", "HKCU\\" + vendor}, {"if_empty", "yes"}}))));

    ConsoleResult preview = consoletest::RunConsole({"preview", root / "config.xml"});
    ASSERT_EQ(preview.exitCode, 0u) << preview.err;
    std::string content = backuptest::ForetoldBackup(preview.out);
    ASSERT_FALSE(content.empty()) << preview.out;
    // The product's one file; the sibling's, in the kept vendor folder, is no part of it.
    EXPECT_EQ(content.compare(0, 18, "1 file (7 bytes), "), 0) << content;

    std::string backup = root / "backup";
    ConsoleResult run = consoletest::RunConsole({"run", root / "config.xml", "--backup", backup});
    ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_TRUE(Holds(run.out, "Backup in " + backup + ": " + content + ", ")) << preview.out
                                                                               << run.out;
    EXPECT_FALSE(product.Exists());
    EXPECT_TRUE(sibling.Exists());
    EXPECT_TRUE(testsupport::Exists(folder + "\\Sibling\\sibling.dll"));
    EXPECT_FALSE(testsupport::Exists(folder + "\\Product"));
    // This removes the vendor key with the sibling still in it, as no ScratchKey stands for the
    // vendor key itself.
    SHDeleteKeyA(HKEY_CURRENT_USER, vendor.c_str());
}

// A key named below a key the script then removes whole goes with its own item first, and the
// run's copy of the key above no longer holds it: the preview counts it once, as the run saves it.
TEST(BackupOfNestedKeys, APreviewCountsAKeyRemovedBeforeTheKeyAboveItOnce)
{
    using testsupport::Element;
    ScratchFolder root("backup-nested");
    std::string vendor = "Software\\" + testsupport::UniqueName("CvNested");
    ScratchKey above(HKEY_CURRENT_USER, vendor, 0);
    ScratchKey below(HKEY_CURRENT_USER, vendor + "\\Product", 0);
    // Both keys hold values, so counting the lower one under its own item and again under the key
    // above would change the preview's numbers, and the comparison with the run's line would fail.
    backuptest::FillWithEveryType(above);
    backuptest::FillWithEveryType(below);
    WriteFile(root / "config.xml",
              testsupport::OneVersionScript(testsupport::Section(
                  "reg_keys", "del_regkey",
                  Element("k", {{"name", "HKCU\\" + vendor + "\\Product"}}) +
                      Element("k", {{"name", "HKCU\\" + vendor}}))));

    ConsoleResult preview = consoletest::RunConsole({"preview", root / "config.xml"});
    ASSERT_EQ(preview.exitCode, 0u) << preview.err;
    std::string content = backuptest::ForetoldBackup(preview.out);
    ASSERT_FALSE(content.empty()) << preview.out;

    std::string backup = root / "backup";
    ConsoleResult run = consoletest::RunConsole({"run", root / "config.xml", "--backup", backup});
    ASSERT_EQ(run.exitCode, 0u) << run.out << run.err;
    EXPECT_TRUE(Holds(run.out, "Backup in " + backup + ": " + content + ", ")) << preview.out
                                                                               << run.out;
    EXPECT_FALSE(above.Exists());
}

// A file held against reading cannot be saved, so a run with --backup fails its item rather than
// remove it: the preview's backup line names it and counts only what the backup then holds.
TEST(BackupOfAHeldFile, APreviewNamesTheFileTheBackupCannotSaveAndTheRunFailsIt)
{
    ScratchFolder root("backup-held");
    std::string held = root / "held.dat";
    std::string free = root / "free.dat";
    WriteFile(held, "held");
    WriteFile(free, "free!");
    WriteFile(root / "config.xml",
              testsupport::OneVersionScript(testsupport::Section(
                  "special_files", "del_file",
                  testsupport::FileItem(held) + testsupport::FileItem(free))));
    // The file stays held until the end of the test, so the preview and the run meet the same
    // obstacle. As holder is declared after root, it is released first and the scratch folder can
    // then be deleted.
    restartqueue::CHeldOpen holder(held);
    ASSERT_TRUE(holder.IsHeld());

    ConsoleResult preview = consoletest::RunConsole({"preview", root / "config.xml"});
    ASSERT_EQ(preview.exitCode, 0u) << preview.err;
    const std::string start = "A backup of this run (run --backup) would hold ";
    const std::string unsaved = "; it could not save " + held + " (not saved, error 32), " +
                                "and a run with --backup would fail its item.";
    std::vector<std::string> foretold = LinesStartingWith(preview.out, start);
    ASSERT_EQ(foretold.size(), 1u) << preview.out;
    // The line must be longer than its fixed start and end together. This shows that something
    // stands between them, and keeps the unsigned subtractions below from wrapping around.
    ASSERT_GT(foretold[0].size(), start.size() + unsaved.size()) << foretold[0];
    EXPECT_EQ(foretold[0].substr(foretold[0].size() - unsaved.size()), unsaved) << foretold[0];
    // What is left between the fixed start and end is the content, to be compared with the run's
    // own line.
    std::string content = foretold[0].substr(
        start.size(), foretold[0].size() - start.size() - unsaved.size());
    // The two files differ in size on purpose: "held" has 4 bytes and "free!" has 5. The figure
    // therefore shows which of them was counted.
    EXPECT_EQ(content.compare(0, 18, "1 file (5 bytes), "), 0) << content;

    std::string backup = root / "backup";
    ConsoleResult run = consoletest::RunConsole({"run", root / "config.xml", "--backup", backup});
    EXPECT_EQ(run.exitCode, 1603u) << run.out << run.err;
    // The tab before and the line end after are part of the match, so each item must be reported
    // with exactly this text. One failed item makes the exit code 1603 but does not stop the other
    // file from being removed.
    EXPECT_TRUE(Holds(run.out, "\tfailed: file " + held + " (not saved, error 32)\n")) << run.out;
    EXPECT_TRUE(Holds(run.out, "\tremoved: file " + free + "\n")) << run.out;
    EXPECT_TRUE(Holds(run.out, "Backup in " + backup + ": " + content + ", ")) << preview.out
                                                                               << run.out;
    EXPECT_TRUE(Exists(held));
    EXPECT_FALSE(Exists(free));
}
