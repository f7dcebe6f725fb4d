// The delivered console as deployment systems drive it: detect before a run, after it and after
// the restart; one run at a time; a run stopped by the console's events; the last lines of its
// log.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "ConsoleProgram.h"
#include "RestartQueue.h"
#include "RunLock.h"
#include "ScriptBuilder.h"
#include "TestSupport.h"

namespace {

using consoletest::ConsoleResult;
using consoletest::RunConsole;
using testsupport::Exists;
using testsupport::FileItem;
using testsupport::FolderItem;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::Section;
using testsupport::WriteFile;

// An empty part is found in any text. The NothingToDo row relies on that: its codes are empty, and
// the check made for every row then passes.
bool Holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

std::string ProductScript(const std::string &sections)
{
    return testsupport::OneVersionScript(sections, std::string(), testsupport::OwnBranch(),
                                         "version1", "Product v.1");
}

// The log is written in text mode; the tests read it without carriage returns.
std::string LogText(const std::string &path)
{
    std::string text = ReadFile(path);
    std::string plain;
    // Drops each carriage return wherever it stands, so that a text spanning two lines, such as
    // the Outcome marker with the summary after it, can be searched for with a bare line feed.
    for (char c : text)
        if (c != '\r')
            plain += c;
    return plain;
}

// The last lines that hold text, in their order. The lines a, b, c and an empty one, with a count
// of 2, give b and c. A shorter text comes back whole, so a comparison then fails with the lines
// there were.
std::vector<std::string> LastLines(const std::string &text, size_t count)
{
    std::vector<std::string> lines = testsupport::SplitLines(text);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    // With fewer lines than asked for, the subtraction would point before the first line, so the
    // erase runs only when there is something to drop: five lines and a count of 2 lose the first
    // three.
    if (lines.size() > count)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
    return lines;
}

// Follows one product through four states: present, removed but for a file in use, that file let
// go but still queued, and after the restart. Detect has to answer 0 in the first and 1 in the
// other three, although busy.dll is still on the disk in the middle two.
TEST(ConsoleDetect, PresentBeforeTheRunGoneAfterItWhileTheRestartWaitsAndAfterTheRestart)
{
    ScratchFolder folder("console-detect");
    std::string loose = folder / "loose.dll";
    std::string busy = folder / "busy.dll";
    WriteFile(loose, "x");
    WriteFile(busy, "x");
    std::string script = folder / "config.xml";
    WriteFile(script,
              ProductScript(Section("special_files", "del_file", FileItem(loose) + FileItem(busy))));

    ConsoleResult before = RunConsole({"detect", script});
    EXPECT_EQ(before.exitCode, 0u) << before.err;
    // The items are listed in the order in which the script names them, and the whole output is
    // compared, so an extra line fails as well.
    EXPECT_EQ(before.out, "Version Product v.1 (version1) is present: file " + loose +
                              "; file " + busy + "\n");
    EXPECT_EQ(before.err, "");
    EXPECT_TRUE(Exists(loose));

    {
        // The file is held open until the closing brace, so the run cannot delete it and has to
        // queue it, which gives 3010. The hold must end before the session restart below, where
        // the file is expected to go.
        restartqueue::CHeldOpen held(busy);
        ASSERT_TRUE(held.IsHeld());
        ConsoleResult run = RunConsole({"run", script});
        ASSERT_EQ(run.exitCode, 3010u) << run.out << run.err;
        // Still held, so still there: what waits for the restart counts as gone.
        ConsoleResult during = RunConsole({"detect", script});
        // Exit code 1 with nothing on standard output is the answer for gone. The remark about the
        // waiting item goes to standard error, so that a caller who takes any output as a sign of
        // the product is not misled.
        EXPECT_EQ(during.exitCode, 1u) << during.out;
        EXPECT_EQ(during.out, "");
        EXPECT_EQ(during.err, "Version Product v.1 (version1): 1 item(s) wait for the restart "
                              "and count as gone.\n");
    }
    // Nothing holds it now, but the restart will still remove it.
    ConsoleResult released = RunConsole({"detect", script, "--json"});
    // With --json the answer goes to standard output even when the product is gone. The queued
    // file is counted in waitingForRestart.
    EXPECT_EQ(released.exitCode, 1u) << released.out;
    EXPECT_TRUE(Holds(released.out, "\"detected\": false")) << released.out;
    EXPECT_TRUE(Holds(released.out, "\"waitingForRestart\": 1")) << released.out;

    // The queued removal takes effect here, without a real restart. The test stops if it fails,
    // since detect would then still see an item waiting.
    ASSERT_TRUE(restartqueue::RestartSession());
    EXPECT_FALSE(Exists(busy));
    ConsoleResult after = RunConsole({"detect", script});
    EXPECT_EQ(after.exitCode, 1u) << after.out;
    EXPECT_EQ(after.out, "");
    EXPECT_EQ(after.err, "");
}

// Exit code 2 keeps a script that could not be read apart from 1, the product is gone. A caller
// that mixed the two would take a missing script for a finished removal.
TEST(ConsoleDetect, AScriptThatCannotBeUsedIsTwoWithNothingOnStandardOutput)
{
    ScratchFolder folder("console-detect");
    std::string script = folder / "absent.xml";
    ConsoleResult result = RunConsole({"detect", script});
    EXPECT_EQ(result.exitCode, 2u);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(Holds(result.err, script + ": An error occured while loading")) << result.err;
}

TEST(ConsoleRunLock, ASecondRunIs1618AndChangesNothingWhileLookingStaysFree)
{
    ScratchFolder folder("console-lock");
    std::string file = folder / "kept.dll";
    WriteFile(file, "x");
    std::string script = folder / "config.xml";
    WriteFile(script, ProductScript(Section("special_files", "del_file", FileItem(file))));
    std::string log = folder / "second.log";

    // TRUE makes this thread the owner at once, so that the console started below finds the lock
    // taken. Windows ignores that request when the mutex already exists, which is why the next
    // check on the last error matters: without it the test might be running beside a real run and
    // not own the lock.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, kRunLockName);
    ASSERT_NE(mutex, nullptr);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // All five commands run while the lock is held, and their results are looked at after it is
    // released. Run and restore must be turned away; preview and detect must work as usual.
    ConsoleResult second = RunConsole({"run", script, "--log", log});
    ConsoleResult json = RunConsole({"run", script, "--json"});
    ConsoleResult preview = RunConsole({"preview", script});
    ConsoleResult detect = RunConsole({"detect", script});
    ConsoleResult restore = RunConsole({"restore", folder / "no-backup"});
    ReleaseMutex(mutex);
    CloseHandle(mutex);

    EXPECT_EQ(second.exitCode, 1618u) << second.out << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_TRUE(Holds(second.err, "another run of the uninstall tool is in progress"))
        << second.err;
    // The refused run leaves no log file behind, so it cannot have touched the log of the run in
    // progress if both were given the same name.
    EXPECT_FALSE(Exists(log));
    EXPECT_EQ(json.exitCode, 1618u);
    EXPECT_TRUE(Holds(json.out, "\"exitCode\": 1618")) << json.out;
    EXPECT_TRUE(Exists(file));
    EXPECT_EQ(preview.exitCode, 0u) << preview.err;
    EXPECT_EQ(detect.exitCode, 0u) << detect.err;
    // Restore writes as a run does: it waits its turn as well.
    EXPECT_EQ(restore.exitCode, 1618u) << restore.err;
    EXPECT_TRUE(Holds(restore.err, "nothing was restored")) << restore.err;

    // The same script now succeeds and removes the file, which shows that the lock alone was the
    // reason for the refusals.
    ConsoleResult later = RunConsole({"run", script});
    EXPECT_EQ(later.exitCode, 0u) << later.err;
    EXPECT_FALSE(Exists(file));
}

// A mutex belongs to the thread that took it. When that thread ends as the owner, Windows marks
// the mutex abandoned and gives it to the next one that waits, with a result that says so. The
// handle belongs to the process, so the mutex object outlasts the thread.
DWORD WINAPI TakeAndAbandon(void *)
{
    // Ends without letting go, as a run that was killed.
    CreateMutexA(nullptr, TRUE, kRunLockName);
    return 0;
}

TEST(ConsoleRunLock, TheLockOfARunThatWasKilledIsTakenOver)
{
    ScratchFolder folder("console-lock");
    std::string file = folder / "gone.dll";
    WriteFile(file, "x");
    std::string script = folder / "config.xml";
    WriteFile(script, ProductScript(Section("special_files", "del_file", FileItem(file))));

    HANDLE thread = CreateThread(nullptr, 0, TakeAndAbandon, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The thread has to be over before the console starts. Until then the lock is properly owned,
    // and the run would answer 1618 instead of taking over.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    // The mutex object lives while this process keeps a handle to it.
    HANDLE kept = OpenMutexA(SYNCHRONIZE, FALSE, kRunLockName);
    ASSERT_NE(kept, nullptr);
    ConsoleResult result = RunConsole({"run", script});
    CloseHandle(kept);

    EXPECT_EQ(result.exitCode, 0u) << result.out << result.err;
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(Holds(result.out, "Note: the run before this one ended without finishing"))
        << result.out;
}

// One run and how its log must end. The function pointer lets each row prepare its own files
// before the run and hand back the sections that name them.
struct LogEndingCase {
    const char *name;
    // The script's sections, made in the folder with what they need.
    std::string (*sections)(const ScratchFolder &folder);
    DWORD exitCode;
    // The exit code line and then the restart line. The test reads the last one to know what the
    // JSON result must say, so that order has to stay.
    std::vector<std::string> lastLines;
    // A part of the line naming the result codes met.
    const char *codes;
};

std::string RemovesAFile(const ScratchFolder &folder)
{
    WriteFile(folder / "gone.dll", "x");
    return Section("special_files", "del_file", FileItem(folder / "gone.dll"));
}

// The file inside makes the folder not empty, and if_empty asks for it to be removed only when it
// is. Keeping it is a correct outcome with its own result code, 1030, so the exit code stays 0.
std::string KeepsAFolderThatHoldsSomething(const ScratchFolder &folder)
{
    testsupport::MakeFolder(folder / "Data");
    WriteFile(folder / "Data\\user.txt", "x");
    return Section("special_folders", "del_folder",
                   testsupport::Element("folder", {{"name", folder / "Data"},
                                                   {"path", ""},
                                                   {"if_empty", "yes"}}));
}

// Two outcomes in one run: busy.dll is held open by the test and gets queued, code 1007, and the
// Windows folder is refused as protected, code 1021. The failure decides the exit code, 1603 and
// not 3010, while the log still says that a restart is needed. The file name must match the one
// the test holds.
std::string FailsOneAndQueuesAnother(const ScratchFolder &folder)
{
    WriteFile(folder / "busy.dll", "x");
    return Section("special_files", "del_file", FileItem(folder / "busy.dll")) +
           Section("special_folders", "del_folder", FolderItem("C:\\windows"));
}

std::string NamesNoVersionItems(const ScratchFolder &)
{
    return std::string();
}

const LogEndingCase kLogEndingCases[] = {
    {"Done", RemovesAFile, 0, {"Exit code 0: done", "Restart needed: no"}, "0 done"},
    {"KeptFolder", KeepsAFolderThatHoldsSomething, 0, {"Exit code 0: done", "Restart needed: no"},
     "1030 kept: not empty"},
    {"FailedWhileARestartWaits", FailsOneAndQueuesAnother, 1603,
     {"Exit code 1603: an item was refused or could be neither removed nor queued",
      "Restart needed: yes"},
     "1007 at restart: queued for the next restart; 1021 refused: a protected folder"},
    {"NothingToDo", NamesNoVersionItems, 0, {"Exit code 0: done", "Restart needed: no"}, ""},
};

class ConsoleLogEnding : public ::testing::TestWithParam<LogEndingCase> {};

TEST_P(ConsoleLogEnding, TheLogClosesWithTheSummaryTheCodesAndTheOutcome)
{
    const LogEndingCase &c = GetParam();
    ScratchFolder folder("console-log-end");
    std::string script = folder / "config.xml";
    // Building the sections also creates the files they name, so this has to come before the hold
    // on busy.dll and before the run.
    WriteFile(script, ProductScript(c.sections(folder)));
    std::string log = folder / "run.log";
    ConsoleResult result;
    {
        // Matters only for the row that makes busy.dll; the other rows have no such file, so
        // whether it is held is not checked here. The result is declared outside the block because
        // it is needed after the hold has ended.
        restartqueue::CHeldOpen held(folder / "busy.dll");
        result = RunConsole({"run", script, "--log", log, "--json"});
    }
    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    std::string text = LogText(log);
    EXPECT_EQ(LastLines(text, 2), c.lastLines) << text;
    // The summary the console prints, after the marker that starts the ending.
    size_t ending = text.find("---- Outcome\nSummary: ");
    // The test has to stop when the marker is missing, because taking the text from a position
    // that was not found would throw. The checks below search only from the marker on, so that
    // lines about single items earlier in the log cannot satisfy them.
    ASSERT_NE(ending, std::string::npos) << text;
    if (c.codes[0] != '\0') {
        EXPECT_TRUE(Holds(text.substr(ending), "Result codes in this log: ")) << text;
    }
    EXPECT_TRUE(Holds(text.substr(ending), c.codes)) << text;
    // Taken from the expected lines and not from the log, so the log and the JSON result are each
    // held to the same answer. The line break and brace in the searched text also require
    // restartNeeded to be the last field of its object.
    bool restartNeeded = c.lastLines.back() == "Restart needed: yes";
    EXPECT_TRUE(Holds(result.out, restartNeeded ? "\"restartNeeded\": true\n  }"
                                                : "\"restartNeeded\": false\n  }"))
        << result.out;
}

INSTANTIATE_TEST_SUITE_P(Runs, ConsoleLogEnding, ::testing::ValuesIn(kLogEndingCases),
                         [](const ::testing::TestParamInfo<LogEndingCase> &testInfo) {
                             return std::string(testInfo.param.name);
                         });

// The log is expected to be closed in the usual way even when the run fails before any item. A run
// answers 1 for a script it cannot use, where detect answers 2.
TEST(ConsoleLogEnding, ARunThatCannotLoadItsScriptStillEndsItsLog)
{
    ScratchFolder folder("console-log-end");
    std::string log = folder / "run.log";
    ConsoleResult result = RunConsole({"run", folder / "absent.xml", "--log", log});
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_EQ(LastLines(LogText(log), 2),
              (std::vector<std::string>{"Exit code 1: the script could not be used",
                                        "Restart needed: no"}));
}

// TRUE means the event has been dealt with, so Windows does not go on to the default handler,
// which would end the test process together with the run it is watching.
BOOL WINAPI IgnoreConsoleEvents(DWORD)
{
    return TRUE;
}

// Two versions: the one listed last runs first. Each removes its file; the second also a key.
// The tool that sends the event runs in the exec_tools section of the version named.
struct CancelCase {
    const char *name;
    // How many times Ctrl+C goes to the whole console. Wine cannot send Ctrl+Break (its
    // GenerateConsoleCtrlEvent refuses it), so that event and its kin are shown in
    // RunCancelTest, through the same handler.
    const char *events;
    // Which version's first tool sends them: "first" (runs second) or "last" (runs first).
    const char *sender;
    // Whether the version that runs first got as far as removing its file.
    bool earlierVersionRemoved;
};

// The version listed last runs first, and its tools come before its file. With the sender in last,
// the run stops before last.dll is touched; with the sender in first, last.dll is already gone and
// first.dll stays. The third row sends the event twice and expects the same end as the second.
const CancelCase kCancelCases[] = {
    {"CtrlCBeforeAnyRemoval", "1", "last", false},
    {"CtrlCBetweenTheVersions", "1", "first", true},
    {"SecondCtrlCForcesNothing", "2", "first", true},
};

class ConsoleCancel : public ::testing::TestWithParam<CancelCase> {
protected:
    static void SetUpTestSuite()
    {
        // The run's tools reach the run through a console this test shares; its own events
        // are ignored here.
        FreeConsole();
        // A process can have one console at a time, so this works only after the old one has been
        // let go. The result is kept because the tests are skipped, not failed, where no console
        // can be made.
        consoleMade_ = AllocConsole() != FALSE;
        // A handler function is not passed on to child processes, so the console program started
        // by the test still receives Ctrl+C.
        SetConsoleCtrlHandler(IgnoreConsoleEvents, TRUE);
    }
    static bool consoleMade_;
};

bool ConsoleCancel::consoleMade_ = false;

// The sections of one version. When it sends, the sender comes first and the run waits for it to
// end, and behind it stands a probe that leaves a record if it is ever started. Otherwise the
// tools section is empty and the version goes straight to its file and the extra section.
std::string VersionSections(const char *events, bool sends, const std::string &file,
                            const std::string &extra)
{
    std::string tools;
    if (sends)
        tools = "<t tool_name=\"ConsoleEventSender.exe\" cmd_line=\"" + std::string(events) +
                "\" wait=\"yes\"/><t tool_name=\"ExecToolProbe.exe\" cmd_line=\"\" "
                "wait=\"yes\"/>";
    return Section("exec_tools", "exec_tool", tools) +
           Section("special_files", "del_file", FileItem(file)) + extra;
}

// The run is cancelled from inside by a tool its own script starts, so the moment is set by the
// script's order and not by timing. Afterwards the test checks what was left alone, how the log
// ends and that the backup of the unfinished run can be restored.
TEST_P(ConsoleCancel, StopsBetweenTwoItemsEndsWith1602AndItsBackupPutsBackWhatWent)
{
    const CancelCase &c = GetParam();
    if (!consoleMade_)
        GTEST_SKIP() << "no console could be made here for the run's events";
    ScratchFolder folder("console-cancel");
    for (const char *tool : {"ConsoleEventSender.exe", "ExecToolProbe.exe"})
        ASSERT_TRUE(CopyFileA((testsupport::TestBinFolder() + "\\" + tool).c_str(),
                              (folder / tool).c_str(), FALSE));
    std::string record = folder / "probe.txt";
    // The console program and the tools it starts inherit this variable, which is how the probe
    // learns where to write. It is cleared right after the run so that later tests do not see it.
    SetEnvironmentVariableA("EXEC_TOOL_PROBE_RECORD", record.c_str());
    std::string first = folder / "first.dll";
    std::string last = folder / "last.dll";
    WriteFile(first, "first");
    WriteFile(last, "last");
    testsupport::ScratchKey key(HKEY_CURRENT_USER,
                                "Software\\" + testsupport::UniqueName("CancelTest"));
    ASSERT_TRUE(key.Created());
    std::string branch = testsupport::OwnBranch();
    // Compared as a string, since comparing the two character pointers would compare addresses.
    bool lastSends = std::string(c.sender) == "last";
    std::string script = folder / "config.xml";
    // Written out by hand because the helper used elsewhere makes a script with one version. The
    // registry key is in first, which runs second, so in each case it comes after the event.
    WriteFile(script,
              "<?xml version=\"1.0\"?>\n<corvantis>\n<version_list><first>First</first>"
              "<last>Last</last></version_list>\n<uninstall_information><first><" + branch +
                  ">" +
                  VersionSections(c.events, !lastSends, first,
                                  Section("reg_keys", "del_regkey",
                                          testsupport::KeyItem("HKCU\\" + key.SubKey()))) +
                  "</" + branch + "></first><last><" + branch + ">" +
                  VersionSections(c.events, lastSends, last, "") + "</" + branch +
                  "></last></uninstall_information>\n</corvantis>\n");
    std::string backup = folder / "backup";
    std::string log = folder / "run.log";

    ConsoleResult run = RunConsole({"run", script, "--backup", backup, "--log", log});
    SetEnvironmentVariableA("EXEC_TOOL_PROBE_RECORD", nullptr);

    EXPECT_EQ(run.exitCode, 1602u) << run.out << run.err;
    EXPECT_TRUE(Holds(run.out, "Cancelled: the run stopped between two items")) << run.out;
    EXPECT_TRUE(Holds(run.out, "\nSummary: ")) << run.out;
    // Nothing after the event: not the tool behind the sender, not the sender's version's file.
    EXPECT_FALSE(Exists(record));
    // The sender's version never reaches its own file. The key must be there in every row, and
    // last.dll is gone only where the version that runs first had finished: for the first row the
    // check below expects it to exist, for the other two it does not.
    EXPECT_TRUE(Exists(lastSends ? last : first));
    EXPECT_TRUE(key.Exists());
    EXPECT_EQ(Exists(last), !c.earlierVersionRemoved);
    EXPECT_EQ(LastLines(ReadFile(log), 2),
              (std::vector<std::string>{
                  "Exit code 1602: cancelled; what was done is kept and listed",
                  "Restart needed: no"}));
    EXPECT_TRUE(Exists(backup + "\\manifest.txt"));

    // Restoring must succeed in the first row too, where nothing had been removed. The contents
    // are compared, not just the presence, so last.dll has to come back as it was and first.dll
    // has to remain unchanged.
    ConsoleResult restore = RunConsole({"restore", backup});
    EXPECT_EQ(restore.exitCode, 0u) << restore.out << restore.err;
    EXPECT_EQ(ReadFile(last), "last");
    EXPECT_EQ(ReadFile(first), "first");
}

INSTANTIATE_TEST_SUITE_P(Events, ConsoleCancel, ::testing::ValuesIn(kCancelCases),
                         [](const ::testing::TestParamInfo<CancelCase> &testInfo) {
                             return std::string(testInfo.param.name);
                         });

}  // namespace
