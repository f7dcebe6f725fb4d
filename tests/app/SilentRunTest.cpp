// The delivered dialog program as a deployment starts it: with a silent switch it removes the
// product with no window and ends with the console's codes, writing its log where asked; while
// another run holds the machine it says so in its own box and does not start.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "RunLock.h"
#include "ScriptBuilder.h"
#include "TestSupport.h"

namespace {

using testsupport::Exists;
using testsupport::ScratchFolder;
using testsupport::Section;
using testsupport::WriteFile;

// Same path rule as in the resource tests; the unnamed namespace keeps the two definitions apart
// when both files are linked into one program.
std::string DeliveredTool()
{
    const char *folder = getenv("UNINSTALL_DELIVERED_BIN_DIR");
    std::string path = std::string("Z:") + (folder != nullptr ? folder : "") + "\\UninstallTool.exe";
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Text beyond 1023 characters is cut, and a window without text gives an empty string.
std::string Text(HWND window)
{
    char text[1024] = "";
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

// Carries the wanted process id into the enumeration callback and the matching windows out of it.
struct ProcessWindows {
    DWORD process;
    std::vector<HWND> windows;
};

// Returning TRUE in every case keeps the enumeration going, so all matching windows are collected,
// not just the first.
BOOL CALLBACK CollectVisible(HWND window, LPARAM parameter)
{
    auto *found = reinterpret_cast<ProcessWindows *>(parameter);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == found->process && ::IsWindowVisible(window))
        found->windows.push_back(window);
    return TRUE;
}

// Top-level windows only. EnumWindows returns after its last callback, so passing the address of a
// local is sound.
std::vector<HWND> VisibleWindows(DWORD process)
{
    ProcessWindows found{process, {}};
    ::EnumWindows(&CollectVisible, reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

// The newline keeps the texts of neighbouring controls from running together into a false match.
BOOL CALLBACK CollectText(HWND child, LPARAM parameter)
{
    reinterpret_cast<std::string *>(parameter)->append(Text(child) + "\n");
    return TRUE;
}

// Drops carriage returns so that expected endings can be written with plain \n.
std::string LogText(const std::string &path)
{
    std::string plain;
    for (char c : testsupport::ReadFile(path))
        if (c != '\r')
            plain += c;
    return plain;
}

// The size is compared first because the unsigned subtraction would wrap for a text shorter than
// the ending.
bool EndsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A copy of the dialog program with its config.xml beside it, removing one file after a tool
// that lingers: the time in which a window would show.
class SilentDialog : public ::testing::Test {
protected:
    // Everything is laid out before any run: both programs, the file to remove and the script. The
    // probe's record file is not created here, since its appearance is the sign that the tool has
    // started.
    SilentDialog() : folder_("silent-dialog"), program_(folder_ / "UninstallTool.exe")
    {
        CopyFileA(DeliveredTool().c_str(), program_.c_str(), FALSE);
        CopyFileA((testsupport::TestBinFolder() + "\\ExecToolProbe.exe").c_str(),
                  (folder_ / "ExecToolProbe.exe").c_str(), FALSE);
        file_ = folder_ / "gone.dll";
        record_ = folder_ / "probe.txt";
        WriteFile(file_, "x");
        // The script has the tool waited for (wait="yes"), and the probe is told to linger 1500
        // ms; together they hold the run open long enough to count windows.
        WriteFile(folder_ / "config.xml",
                  testsupport::OneVersionScript(
                      Section("exec_tools", "exec_tool",
                              "<t tool_name=\"ExecToolProbe.exe\" cmd_line=\"\" wait=\"yes\"/>") +
                          Section("special_files", "del_file", testsupport::FileItem(file_)),
                      std::string(), testsupport::OwnBranch(), "version1", "Product v.1"));
        // Set in the test process for the programs it starts to inherit.
        SetEnvironmentVariableA("EXEC_TOOL_PROBE_RECORD", record_.c_str());
        SetEnvironmentVariableA("EXEC_TOOL_PROBE_SLEEP_MS", "1500");
    }
    ~SilentDialog() override
    {
        // The variables belong to the whole test process, so they are removed again before other
        // tests start programs.
        SetEnvironmentVariableA("EXEC_TOOL_PROBE_RECORD", nullptr);
        SetEnvironmentVariableA("EXEC_TOOL_PROBE_SLEEP_MS", nullptr);
    }

    // Runs the copy with the arguments; windows counts the visible windows it had while its
    // tool lingered (-1 when the tool never started).
    DWORD Run(const std::string &arguments, int &windows)
    {
        // -1 is kept apart from 0: "the tool never started" must not pass for "no window was
        // visible".
        windows = -1;
        PROCESS_INFORMATION process = {};
        if (!testsupport::StartProcess("\"" + program_ + "\" " + arguments, process))
            return 0xFFFFFFFF;
        // Polls for up to about 10 seconds, 200 ticks of 50 ms. The first sight of the record sets
        // windows to 0 or more, which ends the loop; a process that exits earlier leaves -1.
        for (int tick = 0; tick < 200 && windows < 0; ++tick) {
            if (Exists(record_))
                windows = static_cast<int>(VisibleWindows(process.dwProcessId).size());
            else if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0)
                break;
        }
        // The window count is taken while the run is still going, so its end is awaited
        // separately. After a minute it is terminated, with a code other than the one returned for
        // a failed start.
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
            TerminateProcess(process.hProcess, 0xFFFFFFFE);
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return exitCode;
    }

    // Declared ahead of program_, whose initializer builds on it; members are initialized in this
    // order.
    ScratchFolder folder_;
    std::string program_;
    std::string file_;
    std::string record_;
};

// One command line with its expected outcome.
struct SilentCase {
    const char *name;
    // After the program's name; LOG stands for the log file's path.
    const char *arguments;
    DWORD exitCode;
    bool removes;
    bool logs;
};

// Each case gets a newly built fixture, so a removal in one does not affect the file another
// expects.
class SilentSwitches : public SilentDialog, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentSwitches, RunTheConsolesRemovalWithNoWindowAndItsExitCode)
{
    const SilentCase &c = GetParam();
    std::string log = folder_ / "run.log";
    std::string arguments = c.arguments;
    // Finds the placeholder but passes over a switch of the same spelling. In "/LOG=LOG" the first
    // match follows '/' and is skipped, the second follows '=' and is replaced; in "/l*v LOG" the
    // first match already qualifies.
    for (size_t mark = arguments.find("LOG"); mark != std::string::npos;
         mark = arguments.find("LOG", mark + 1))
        if (mark == 0 || arguments[mark - 1] != '/') {
            arguments.replace(mark, 3, "\"" + log + "\"");
            // Stops after one replacement, so LOG inside the inserted path is never replaced in
            // turn.
            break;
        }
    int windows = -1;
    DWORD exitCode = Run(arguments, windows);
    EXPECT_EQ(exitCode, c.exitCode);
    EXPECT_EQ(Exists(file_), !c.removes);
    // A refused run never starts the tool and leaves -1, so the count is checked only where
    // removal is expected. There, 0 also proves that the tool ran.
    if (c.removes) {
        EXPECT_EQ(windows, 0);
    }
    EXPECT_EQ(Exists(log), c.logs);
    if (c.logs) {
        // Only the ending is compared, which leaves the rest of the log free to vary.
        EXPECT_TRUE(EndsWith(LogText(log), "Exit code 0: done\nRestart needed: no\n"))
            << LogText(log);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SilentSwitches,
    ::testing::Values(SilentCase{"NsisSilent", "/S", 0, true, false},
                      SilentCase{"InnoVerySilentWithLog", "/VERYSILENT /SUPPRESSMSGBOXES /LOG=LOG",
                                 0, true, true},
                      SilentCase{"InnoSilent", "/silent /norestart", 0, true, false},
                      SilentCase{"MsiQuietWithVerboseLog", "/quiet /l*v LOG", 0, true, true},
                      SilentCase{"MsiNoUi", "/qn REBOOT=ReallySuppress", 0, true, false},
                      SilentCase{"UnknownSwitchIsRefused", "/S /frob", 1639, false, false}),
    [](const ::testing::TestParamInfo<SilentCase> &testInfo) {
        // Names the test after its case, so names in the list must be unique and made of
        // characters allowed in test names.
        return std::string(testInfo.param.name);
    });

TEST_F(SilentDialog, WhileAnotherRunHoldsTheMachineASilentRunIs1618AndChangesNothing)
{
    // TRUE asks for ownership at once, so this test plays the other run under the lock name from
    // RunLock.h.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, kRunLockName);
    ASSERT_NE(mutex, nullptr);
    int windows = -1;
    DWORD exitCode = Run("/S", windows);
    // Released before the expectations, so a failing one cannot leave the lock held for later
    // tests.
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    EXPECT_EQ(exitCode, 1618u);
    EXPECT_TRUE(Exists(file_));
    // The probe was never started, so the run stopped before its first scripted step.
    EXPECT_EQ(windows, -1);
}

TEST_F(SilentDialog, WhileAnotherRunHoldsTheMachineTheDialogSaysSoInItsBoxAndDoesNotStart)
{
    HANDLE mutex = CreateMutexA(nullptr, TRUE, kRunLockName);
    ASSERT_NE(mutex, nullptr);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(testsupport::StartProcess("\"" + program_ + "\"", process));
    std::vector<HWND> boxes;
    // Waits up to about 20 seconds for the first visible window of the process.
    for (int tick = 0; tick < 400 && boxes.empty(); ++tick) {
        Sleep(50);
        boxes = VisibleWindows(process.dwProcessId);
    }
    std::string texts;
    if (!boxes.empty()) {
        // The texts are collected before the box is dismissed, as its controls vanish with it.
        EnumChildWindows(boxes[0], &CollectText, reinterpret_cast<LPARAM>(&texts));
        // Acts as a click on OK. Posting does not wait for the other process to handle the
        // message.
        PostMessageA(boxes[0], WM_COMMAND, IDOK, 0);
    }
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 0xFFFFFFFE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ReleaseMutex(mutex);
    CloseHandle(mutex);

    // Checked only after handles and lock are given back, because a failed ASSERT leaves the test
    // at once. Exactly one window means the dialog itself was not showing beside the box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(texts.find("Another run of the uninstall tool is in progress"), std::string::npos)
        << texts;
    EXPECT_EQ(exitCode, 1618u);
    EXPECT_TRUE(Exists(file_));
    EXPECT_FALSE(Exists(record_));
}

}  // namespace
