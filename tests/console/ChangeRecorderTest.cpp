// The recording calls under the real primitives: each run path is followed as in a run, the
// changes are noted, and nothing on the machine changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ChangeRecorder.h"
#include "ComparablePaths.h"
#include "ConsoleProgram.h"
#include "EngineHarness.h"
#include "PreviewReport.h"
#include "RestartQueue.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

namespace {

using testsupport::Exists;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

// An operations object whose calls are recorded, with the log on as a preview has it.
class RecordedOperations : public ::testing::Test {
protected:
    // The recorder gets the operations object and the path of the captured trace file, so a test
    // calls operations_ as a run would and then reads what was noted from recorder_.
    RecordedOperations() : folder_("recorded"), recorder_(operations_, trace_.FilePath()) {}

    std::vector<RecordedChange> Changes() { return recorder_.TakeChanges(); }

    std::vector<std::string> Queued() { return restartqueue::QueuedDeletes(); }

    // Members are built in this order and destroyed in reverse, and the recorder is handed
    // operations_ and the trace path. Both must therefore stay declared above recorder_, so that
    // they exist before it and outlive it.
    testsupport::TraceCapture trace_;
    ScratchFolder folder_;
    CUninstallOperations operations_;
    CChangeRecorder recorder_;
};

// An entry counts if it names the path as given or its short form, both compared through
// ComparablePath, so a delete queued under the short name is not overlooked.
bool QueueMentions(const std::vector<std::string> &queue, const std::string &path)
{
    for (const std::string &entry : queue)
        if (ComparablePath(entry) == ComparablePath(path) ||
            ComparablePath(entry) == ComparablePath(restartqueue::ShortPath(path)))
            return true;
    return false;
}

TEST_F(RecordedOperations, AFreeFileIsDeletedOnlyOnPaper)
{
    std::string file = folder_ / "free.dll";
    WriteFile(file, "x");
    EXPECT_EQ(operations_.DelFile(file.c_str()), kResultDone);
    EXPECT_TRUE(Exists(file));
    std::vector<RecordedChange> changes = Changes();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, kChangeDeleteFile);
    EXPECT_EQ(changes[0].path, file);
    // Only a change left for the restart raises this flag; compare the file in use below, where it
    // becomes 1.
    EXPECT_EQ(operations_.restartNeeded, 0);
}

TEST_F(RecordedOperations, AReadOnlyFileKeepsItsAttributesAndIsDeletedAsInARun)
{
    std::string file = folder_ / "locked.txt";
    WriteFile(file, "x");
    // DeleteFile refuses a read-only file, so a real run has to clear the attribute first. Here
    // the answer must still be kResultDone while both attributes stay on the disk.
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(operations_.DelFile(file.c_str()), kResultDone);
    const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    // The mask leaves out other bits, such as the archive attribute, which the file system may set
    // on a new file by itself.
    EXPECT_EQ(GetFileAttributesA(file.c_str()) & kept, kept);
    // The attribute comes off before the scratch folder goes out of scope, because a read-only
    // file cannot simply be deleted.
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    // One change and not two: getting past the attributes is not noted as a change of its own.
    EXPECT_EQ(Changes().size(), 1u);
}

TEST_F(RecordedOperations, AFileInUseWaitsForTheRestartWithoutBeingQueued)
{
    std::string file = folder_ / "held.dll";
    WriteFile(file, "x");
    {
        // The file has to be held open during the DelFile call, since the answer depends on its
        // being in use at that moment.
        restartqueue::CHeldOpen held(file);
        ASSERT_TRUE(held.IsHeld());
        EXPECT_EQ(operations_.DelFile(file.c_str()), kResultScheduledAtRestart);
    }
    EXPECT_EQ(operations_.restartNeeded, 1);
    EXPECT_TRUE(Exists(file));
    // This reads the queue of the machine itself. An entry left there would really delete the file
    // at the next restart.
    EXPECT_FALSE(QueueMentions(Queued(), file));
    std::vector<RecordedChange> changes = Changes();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, kChangeAtRestart);
    EXPECT_FALSE(changes[0].isFolder);
}

TEST_F(RecordedOperations, WhatWasDeletedIsGoneForLaterCalls)
{
    std::string file = folder_ / "twice.dll";
    WriteFile(file, "x");
    EXPECT_EQ(operations_.DelFile(file.c_str()), kResultDone);
    // The file is still on the disk, so this answer can only come from the deletion noted before.
    // A file that never existed gets the same answer, and neither call adds a change.
    EXPECT_EQ(operations_.DelFile(file.c_str()), kResultNotFound);
    EXPECT_EQ(operations_.DelFile((folder_ / "missing.dll").c_str()), kResultNotFound);
    EXPECT_EQ(Changes().size(), 1u);
}

TEST_F(RecordedOperations, AFolderTreeIsFoldedIntoItsTopFolder)
{
    std::string top = folder_ / "Data";
    testsupport::MakeFolder(top);
    testsupport::MakeFolder(top + "\\Cache");
    WriteFile(top + "\\a.dat", "a");
    WriteFile(top + "\\b.dat", "b");
    WriteFile(top + "\\Cache\\c.dat", "c");
    EXPECT_EQ(operations_.DelDir(top.c_str()), kResultDone);
    EXPECT_TRUE(Exists(top + "\\Cache\\c.dat"));
    std::vector<RecordedChange> changes = Changes();
    // Three files, Cache and Data itself make five changes. The description folds them into one
    // line whose brackets count only what lies below the top folder: 3 files and 1 folder.
    EXPECT_EQ(changes.size(), 5u);
    EXPECT_EQ(DescribeChanges(changes),
              std::vector<std::string>{"delete folder: " + top + " (3 files, 1 folder)"});
    EXPECT_EQ(operations_.restartNeeded, 0);
}

TEST_F(RecordedOperations, AFolderHoldingAFileInUseFollowsItToTheRestart)
{
    std::string top = folder_ / "Logs";
    testsupport::MakeFolder(top);
    testsupport::MakeFolder(top + "\\Old");
    WriteFile(top + "\\free.log", "a");
    WriteFile(top + "\\Old\\held.log", "b");
    std::vector<RecordedChange> changes;
    {
        restartqueue::CHeldOpen held(top + "\\Old\\held.log");
        ASSERT_TRUE(held.IsHeld());
        // The call answers kResultDone although part of the tree has to wait; the wait shows in
        // restartNeeded and in the noted changes.
        EXPECT_EQ(operations_.DelDir(top.c_str()), kResultDone);
        changes = Changes();
    }
    EXPECT_EQ(operations_.restartNeeded, 1);
    // free.log goes now, which gives 1 file and 0 folders. held.log keeps Old from being removed,
    // and Old keeps Logs, so 2 entries inside wait along with the top folder. The held file is
    // listed before the folder that contains it.
    std::vector<std::string> expected = {
        "at restart: " + top + " (folder; 1 file and 0 folders deleted now, 2 entries inside "
                               "waiting for the restart)",
        "at restart: " + top + "\\Old\\held.log",
        "at restart: " + top + "\\Old",
    };
    EXPECT_EQ(DescribeChanges(changes), expected);
}

TEST_F(RecordedOperations, RegistryKeysAndValuesStayWhileTheirDeletionIsNoted)
{
    std::string subKey = "Software\\" + testsupport::UniqueName("ConsoleRecorder");
    testsupport::ScratchKey key(HKEY_CURRENT_USER, subKey);
    testsupport::ScratchKey child(HKEY_CURRENT_USER, subKey + "\\Child");
    key.SetString("InstallDir", "C:\\Product");
    child.SetString("Left", "1");

    OperationRequest value;
    // The root name may be followed by a slash or, as in the key requests below, a backslash. The
    // noted text keeps the spelling of the request.
    value.first = "HKCU/" + subKey;
    value.second = "InstallDir";
    EXPECT_EQ(operations_.ExecuteOperation("del_regvalue", value), kResultDone);
    value.second = "NotThere";
    EXPECT_EQ(operations_.ExecuteOperation("del_regvalue", value), kResultRegValueDeleteRefused);
    OperationRequest whole;
    whole.first = "HKCU\\" + subKey;
    EXPECT_EQ(operations_.ExecuteOperation("del_regkey", whole), kResultDone);
    // Below a key already deleted there is nothing left to delete.
    whole.first = "HKCU\\" + subKey + "\\Child";
    EXPECT_EQ(operations_.ExecuteOperation("del_regkey", whole), kResultRegKeyNotFound);
    OperationRequest under;
    under.first = "HKCU\\" + subKey + "\\Child";
    under.second = "Left";
    // The result is not checked. What counts is that the expected list has no line for Left, whose
    // key is already covered by the deletion of its parent.
    operations_.ExecuteOperation("del_regvalue", under);

    EXPECT_TRUE(testsupport::ValueExists(HKEY_CURRENT_USER, subKey, "InstallDir"));
    EXPECT_TRUE(testsupport::ValueExists(HKEY_CURRENT_USER, subKey + "\\Child", "Left"));
    std::vector<std::string> expected = {
        "delete value: \"InstallDir\" of HKCU/" + subKey,
        "delete key: HKCU\\" + subKey,
    };
    EXPECT_EQ(DescribeChanges(Changes()), expected);
}

TEST_F(RecordedOperations, ToolsAreNotStartedAndMissingOnesFailAsInARun)
{
    std::string tool = folder_ / "probe.exe";
    // The file holds plain text and could not run as a program, so kResultDone below shows that
    // nothing tried to start it.
    WriteFile(tool, "not run");
    OperationRequest start;
    start.first = tool;
    start.second = "/quiet";
    start.third = "yes";
    EXPECT_EQ(operations_.ExecuteOperation("exec_tool", start), kResultDone);
    start.first = folder_ / "absent.exe";
    // Unlike a missing file in DelFile, a tool that cannot be started does leave a note.
    // ERROR_FILE_NOT_FOUND is 2, the number at the end of the expected line.
    EXPECT_EQ(operations_.ExecuteOperation("exec_tool", start), ERROR_FILE_NOT_FOUND);
    std::vector<std::string> expected = {
        "start: \"" + tool + "\" /quiet",
        "cannot start: \"" + folder_ / "absent.exe" + "\" /quiet (error 2)",
    };
    EXPECT_EQ(DescribeChanges(Changes()), expected);
}

TEST_F(RecordedOperations, ARunningProcessIsNamedAndKeepsRunning)
{
    // Processes are stopped by file name alone, so the copy gets a unique name that no other
    // running program shares.
    std::string program = folder_ / (testsupport::UniqueName("CvAgent") + ".exe");
    ASSERT_TRUE(CopyFileA((testsupport::TestBinFolder() + "\\SleepyProcess.exe").c_str(),
                          program.c_str(), FALSE));
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(testsupport::StartProcess("\"" + program + "\"", process));
    WaitForInputIdle(process.hProcess, 2000);
    // WaitForInputIdle returns at once for a program without a message queue, so the fixed pause
    // gives the process time to come up in either case.
    Sleep(300);
    OperationRequest kill;
    kill.first = program.substr(program.rfind('\\') + 1);
    operations_.ExecuteOperation("kill_process", kill);
    // A timeout means the process is still alive after the recorded stop; a process that had ended
    // would signal its handle.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 200), static_cast<DWORD>(WAIT_TIMEOUT));
    TerminateProcess(process.hProcess, 0);
    // Windows keeps the file of a running program locked, so the test waits for the real end
    // before the scratch folder is removed.
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(DescribeChanges(Changes()),
              std::vector<std::string>{"stop process: " + kill.first});
}

TEST_F(RecordedOperations, ALoadedProgramWaitsForTheRestartUnlessTheRunStopsItFirst)
{
    consoletest::CRunningProgram running(folder_.Path(), folder_.Path());
    ASSERT_TRUE(running.Started());
    EXPECT_EQ(operations_.DelFile(running.Program().c_str()), kResultScheduledAtRestart);
    EXPECT_EQ(operations_.DelFile(running.Library().c_str()), kResultScheduledAtRestart);
    // The system agrees: neither can be deleted while the program runs.
    EXPECT_FALSE(DeleteFileA(running.Program().c_str()));
    EXPECT_FALSE(DeleteFileA(running.Library().c_str()));

    OperationRequest kill;
    kill.first = running.Program().substr(running.Program().rfind('\\') + 1);
    // The program goes on running, but from here its files count as free, because in a real run
    // they would be.
    operations_.ExecuteOperation("kill_process", kill);
    EXPECT_EQ(operations_.DelFile(running.Library().c_str()), kResultDone);
    EXPECT_EQ(operations_.DelFile(running.Program().c_str()), kResultDone);
    // Changes appear in the order of the calls, and an earlier note is not withdrawn: both files
    // are listed first as waiting and later as deleted.
    std::vector<std::string> expected = {
        "at restart: " + running.Program(),
        "at restart: " + running.Library(),
        "stop process: " + kill.first,
        "delete file: " + running.Library(),
        "delete file: " + running.Program(),
    };
    EXPECT_EQ(DescribeChanges(Changes()), expected);
}

TEST_F(RecordedOperations, AFileHeldAgainstWritingOnlyIsAnsweredAsTheSystemAnswers)
{
    std::string file = folder_ / "shared.log";
    WriteFile(file, "x");
    // The handle shares reading and deleting but not writing, so a file can be open and yet not be
    // barred from deletion.
    HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The recorder has to be asked first, since the real DeleteFileA that follows may remove the
    // file. Its outcome sets the expected answer, so the test fixes none of its own.
    int recorded = operations_.DelFile(file.c_str());
    BOOL deleted = DeleteFileA(file.c_str());
    CloseHandle(held);
    EXPECT_EQ(recorded, deleted ? kResultDone : kResultScheduledAtRestart);
}

TEST_F(RecordedOperations, ShortcutsAreListedWithTheirTargets)
{
    std::string links = folder_ / "Links";
    testsupport::MakeFolder(links);
    std::string target = folder_ / "Product.exe";
    WriteFile(target, "x");
    ASSERT_TRUE(testsupport::MakeShortcut(links + "\\Product.lnk", target));
    ASSERT_TRUE(testsupport::MakeShortcut(links + "\\Other.lnk", folder_ / "Other.exe"));
    // The target is matched by file name without regard to case, so product.exe finds the link to
    // Product.exe and leaves Other.lnk out.
    EXPECT_EQ(operations_.DelShortcut(links.c_str(), "product.exe", 0), kResultDone);
    EXPECT_TRUE(Exists(links + "\\Product.lnk"));
    std::vector<RecordedChange> changes = Changes();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, kChangeDeleteShortcut);
    EXPECT_EQ(ComparablePath(changes[0].detail), ComparablePath(target));
}

TEST_F(RecordedOperations, WinIniEntriesAreNotedOnlyWhenPresent)
{
    std::string ini = folder_ / "win.ini";
    WriteFile(ini, "[Internal]\r\nDevice=printer\r\n");
    // A null value asks for the entry to be deleted, as in the Windows profile calls. Both calls
    // report success, but only Device exists in the file, so only it is noted.
    EXPECT_TRUE(recorder_.WriteProfileStringCall("Internal", "Device", nullptr, ini.c_str()));
    EXPECT_TRUE(recorder_.WriteProfileStringCall("Internal", "Network", nullptr, ini.c_str()));
    EXPECT_EQ(testsupport::ReadFile(ini), "[Internal]\r\nDevice=printer\r\n");
    EXPECT_EQ(DescribeChanges(Changes()),
              std::vector<std::string>{"delete win.ini entry: [Internal] Device=printer (" +
                                       ini + ")"});
}

TEST(ChangeRecorder, TheTableRefusesEverythingOnceTheRecorderIsGone)
{
    testsupport::TraceCapture trace;
    ScratchFolder folder("recorded");
    std::string file = folder / "after.dll";
    WriteFile(file, "x");
    CUninstallOperations operations;
    { CChangeRecorder recorder(operations, trace.FilePath()); }
    // The operations object outlives its recorder here. Its calls must then fail and not fall
    // through to the real primitives, which would delete the file.
    EXPECT_NE(operations.DelFile(file.c_str()), kResultDone);
    EXPECT_TRUE(Exists(file));
}

struct InsideCase {
    const char *inner;
    const char *outer;
    bool inside;
};

TEST(ChangeRecorder, TellsWhetherOnePathLiesInAnother)
{
    // A path counts as inside itself. A shared beginning is not enough: c:\ab starts with the text
    // c:\a, but no separator follows it.
    const InsideCase cases[] = {
        {"c:\\a\\b", "c:\\a", true},   {"c:\\a", "c:\\a", true},
        {"c:\\ab", "c:\\a", false},    {"c:\\a", "c:\\a\\b", false},
        {"hklm\\x\\y", "hklm\\x", true},
    };
    for (const InsideCase &c : cases)
        EXPECT_EQ(IsInside(c.inner, c.outer), c.inside) << c.inner << " in " << c.outer;
    // The comparable form shortens the root name, lowers the case, turns slashes into backslashes,
    // folds doubled separators into one and drops the last one.
    EXPECT_EQ(ComparableKey(HKEY_LOCAL_MACHINE, "Software//X\\\\Y\\"), "hklm\\software\\x\\y");
}

}  // namespace
