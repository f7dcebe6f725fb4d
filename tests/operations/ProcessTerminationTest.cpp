// Process termination against real processes: a sleeping helper started under a name of the
// test's choosing, stopped by its program file name (and, on the 9x family, by a library it
// loaded); the first of two, names that match nothing, and a system without PSAPI.DLL.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SystemLibrary.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

using testsupport::ScratchFolder;
using testsupport::TestBinFolder;
using testsupport::TraceCapture;
using testsupport::UniqueName;

namespace {

const DWORD kReadyMilliseconds = 10000;
const DWORD kExitMilliseconds = 5000;
const UINT kTeardownExitCode = 99;

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return text;
}

std::string Mixed(std::string text)
{
    for (size_t index = 0; index < text.size(); index += 2)
        if (text[index] >= 'a' && text[index] <= 'z')
            text[index] = static_cast<char>(text[index] - 32);
    return text;
}

// Where each process stands in the list the code under test walks: EnumProcesses on the NT
// family, the Toolhelp snapshot on the 9x family. -1 when it is not listed.
int ListPosition(DWORD processId)
{
    std::vector<DWORD> ids;
    if (GetPlatformId() == VER_PLATFORM_WIN32_NT) {
        typedef BOOL(WINAPI * EnumFn)(DWORD *, DWORD, DWORD *);
        EnumFn enumProcesses = reinterpret_cast<EnumFn>(reinterpret_cast<void *>(
            GetProcAddress(GetModuleHandleA("kernel32.dll"), "K32EnumProcesses")));
        DWORD list[1000];
        DWORD bytes = 0;
        if (enumProcesses != nullptr && enumProcesses(list, sizeof list, &bytes))
            ids.assign(list, list + bytes / sizeof list[0]);
    } else {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 entry;
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more;
             more = Process32Next(snapshot, &entry))
            ids.push_back(entry.th32ProcessID);
        CloseHandle(snapshot);
    }
    std::vector<DWORD>::iterator found = std::find(ids.begin(), ids.end(), processId);
    return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
}

// The processes running a program of that file name, by Toolhelp, which the code under test
// does not use on the NT family.
std::vector<DWORD> RunningAs(const std::string &programFile)
{
    std::vector<DWORD> ids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
        const char *file = strrchr(entry.szExeFile, '\\');
        if (lstrcmpiA(file != nullptr ? file + 1 : entry.szExeFile, programFile.c_str()) == 0)
            ids.push_back(entry.th32ProcessID);
    }
    CloseHandle(snapshot);
    std::sort(ids.begin(), ids.end());
    return ids;
}

class ProcessTermination : public ::testing::Test {
protected:
    void SetUp() override
    {
        programName_ = UniqueName("sleepy") + ".exe";
        program_ = folder_ / programName_;
        ASSERT_TRUE(CopyFileA((TestBinFolder() + "\\SleepyProcess.exe").c_str(),
                              program_.c_str(), FALSE));
    }

    void TearDown() override { StopLeftovers(); }

    // Stops whatever a failed case left running, so no helper outlives its case or its test.
    void StopLeftovers()
    {
        for (PROCESS_INFORMATION &each : started_) {
            if (WaitForSingleObject(each.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(each.hProcess, kTeardownExitCode);
                WaitForSingleObject(each.hProcess, kExitMilliseconds);
            }
            CloseHandle(each.hThread);
            CloseHandle(each.hProcess);
        }
        started_.clear();
    }

    // Starts the helper (loading the library when one is named) and waits until it is ready.
    size_t Start(const std::string &library = std::string())
    {
        std::string eventName = UniqueName("sleepy_ready");
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
        EXPECT_NE(nullptr, ready);
        std::string command = "\"" + program_ + "\" " + eventName;
        if (!library.empty())
            command += " \"" + library + "\"";
        PROCESS_INFORMATION process = {};
        bool created =
            testsupport::StartProcess(command, process, CREATE_NO_WINDOW, program_.c_str());
        EXPECT_TRUE(created) << command << " error " << GetLastError();
        if (created) {
            started_.push_back(process);
            HANDLE waits[] = {ready, process.hProcess};
            EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, waits, FALSE, kReadyMilliseconds))
                << "the helper did not get ready";
        }
        CloseHandle(ready);
        return started_.size() - 1;
    }

    bool Running(size_t index) const
    {
        return WaitForSingleObject(started_[index].hProcess, 0) == WAIT_TIMEOUT;
    }

    // The helper never ends by itself: exit code 0 means it was stopped the way KillProcess does.
    bool StoppedWithExitCodeZero(size_t index) const
    {
        if (WaitForSingleObject(started_[index].hProcess, kExitMilliseconds) != WAIT_OBJECT_0)
            return false;
        DWORD code = 1;
        return GetExitCodeProcess(started_[index].hProcess, &code) && code == 0;
    }

    DWORD ProcessId(size_t index) const { return started_[index].dwProcessId; }

    ScratchFolder folder_{"processes"};
    std::string programName_;
    std::string program_;
    std::vector<PROCESS_INFORMATION> started_;
    CUninstallOperations operations_;
};

TEST_F(ProcessTermination, StopsTheProgramByItsNameInAnyCase)
{
    const struct {
        const char *description;
        std::string (*spell)(std::string);
    } spellings[] = {
        {"as written", [](std::string name) { return name; }},
        {"upper case", Upper},
        {"mixed case", Mixed},
    };
    for (const auto &spelling : spellings) {
        SCOPED_TRACE(spelling.description);
        size_t helper = Start();

        EXPECT_EQ(1, operations_.KillProcess(spelling.spell(programName_).c_str()));

        EXPECT_TRUE(StoppedWithExitCodeZero(helper));
        StopLeftovers();
    }
}

TEST_F(ProcessTermination, StopsOnlyTheFirstOfTwo)
{
    size_t one = Start();
    size_t two = Start();
    int positionOne = ListPosition(ProcessId(one));
    int positionTwo = ListPosition(ProcessId(two));
    ASSERT_GE(positionOne, 0);
    ASSERT_GE(positionTwo, 0);
    size_t first = positionOne < positionTwo ? one : two;
    size_t second = first == one ? two : one;

    EXPECT_EQ(1, operations_.KillProcess(programName_.c_str()));

    EXPECT_TRUE(StoppedWithExitCodeZero(first));
    EXPECT_TRUE(Running(second));
    // Each item stops one process: the other needs a second one.
    EXPECT_EQ(1, operations_.KillProcess(programName_.c_str()));
    EXPECT_TRUE(StoppedWithExitCodeZero(second));
    EXPECT_EQ(0, operations_.KillProcess(programName_.c_str()));
}

TEST_F(ProcessTermination, NamesThatMatchNoProgramStopNothing)
{
    size_t helper = Start();
    const std::string stem = programName_.substr(0, programName_.size() - 4);
    const std::string names[] = {
        program_,                                 // the full path of the running program
        "C:\\App\\" + programName_,               // any folder part
        stem,                                     // without its extension
        programName_ + " ",                       // a trailing blank
        UniqueName("nothing") + ".exe",           // no such program
        "",
    };
    const bool nt = GetPlatformId() == VER_PLATFORM_WIN32_NT;
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        TraceCapture trace;

        EXPECT_EQ(0, operations_.KillProcess(name.c_str()));

        EXPECT_TRUE(Running(helper));
        std::vector<std::string> expected;
        if (nt)
            expected.push_back("Preparing to ajust privileges");
        EXPECT_EQ(expected, trace.Lines());
    }
}

// A script that names the tool's own program must not end the run half-way: the tool passes
// over itself and stops the other process of that name.
TEST_F(ProcessTermination, NeverStopsItsOwnProcess)
{
    char module[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::string own(module, length);
    programName_ = own.substr(own.find_last_of('\\') + 1);
    program_ = folder_ / programName_;
    ASSERT_TRUE(CopyFileA((TestBinFolder() + "\\SleepyProcess.exe").c_str(), program_.c_str(),
                          FALSE));
    size_t helper = Start();

    TraceCapture trace;
    EXPECT_EQ(1, operations_.KillProcess(programName_.c_str()));
    EXPECT_TRUE(StoppedWithExitCodeZero(helper));
    EXPECT_EQ(0, operations_.KillProcess(programName_.c_str()));

    const std::string skipped = "Not stopping " + Upper(programName_) + " (process " +
                                std::to_string(GetCurrentProcessId()) +
                                "): it is this tool's own process";
    EXPECT_TRUE(trace.Contains(skipped)) << skipped;
}

// The handle the process would be given next. Handles take the lowest free slot of the
// table, so a handle left open in between moves it on.
HANDLE NextHandle()
{
    HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(probe);
    return probe;
}

// Every handle, snapshot and token is closed and the library let go, whichever way it ends.
TEST_F(ProcessTermination, ReleasesEveryHandleAndTheLibraryOnEveryPath)
{
    size_t helper = Start();
    const std::string names[] = {UniqueName("nothing") + ".exe", programName_};
    ASSERT_EQ(nullptr, GetModuleHandleA("psapi.dll"));
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        HANDLE before = NextHandle();
        ASSERT_EQ(before, NextHandle());

        operations_.KillProcess(name.c_str());

        EXPECT_EQ(before, NextHandle());
        EXPECT_EQ(nullptr, GetModuleHandleA("psapi.dll"));
    }
    EXPECT_TRUE(StoppedWithExitCodeZero(helper));
}

// On the 9x family every library a process has loaded names it; on the NT family only its
// program file does. The platform is asked at each call, whatever platformId says.
// A process still starting has no module list yet; on the 9x family the search must go past
// it rather than give up before it reaches the one asked for.
TEST_F(ProcessTermination, AProcessWithoutAModuleListDoesNotEndThe9xSearch)
{
    if (GetPlatformId() != VER_PLATFORM_WIN32_WINDOWS)
        GTEST_SKIP() << "the module lists are walked on the 9x family only";
    std::string other = folder_ / (UniqueName("starting") + ".exe");
    ASSERT_TRUE(CopyFileA(program_.c_str(), other.c_str(), FALSE));
    auto startSuspended = [&]() {
        PROCESS_INFORMATION process = {};
        EXPECT_TRUE(testsupport::StartProcess("\"" + other + "\"", process,
                                              CREATE_SUSPENDED | CREATE_NO_WINDOW, other.c_str()));
        started_.push_back(process);
        return started_.size() - 1;
    };
    // One on each side of the target, so one of them comes before it whichever way the
    // snapshot lists the processes.
    size_t before = startSuspended();
    size_t helper = Start();
    size_t after = startSuspended();
    int target = ListPosition(ProcessId(helper));
    ASSERT_GE(target, 0);
    int first = ListPosition(ProcessId(before)), last = ListPosition(ProcessId(after));
    ASSERT_TRUE((first >= 0 && first < target) || (last >= 0 && last < target));

    EXPECT_EQ(1, operations_.KillProcess(programName_.c_str()));
    EXPECT_TRUE(StoppedWithExitCodeZero(helper));
}

TEST_F(ProcessTermination, LibraryNameStopsTheProcessOnlyOnThe9xFamily)
{
    std::string libraryName = UniqueName("sleepylib") + ".dll";
    std::string library = folder_ / libraryName;
    ASSERT_TRUE(CopyFileA((TestBinFolder() + "\\SleepyLibrary.dll").c_str(), library.c_str(),
                          FALSE));
    const bool nt = GetPlatformId() == VER_PLATFORM_WIN32_NT;
    operations_.platformId = nt ? VER_PLATFORM_WIN32_WINDOWS : VER_PLATFORM_WIN32_NT;
    size_t helper = Start(library);

    int result = operations_.KillProcess(Upper(libraryName).c_str());

    if (nt) {
        EXPECT_EQ(0, result);
        EXPECT_TRUE(Running(helper));
    } else {
        EXPECT_EQ(1, result);
        EXPECT_TRUE(StoppedWithExitCodeZero(helper));
    }
}

// What the operations report of the processes they would not stop.
class CRefusals : public IItemObserver {
public:
    explicit CRefusals(CUninstallOperations &operations) : operations_(operations)
    {
        operations_.AddObserver(this);
    }
    ~CRefusals() override { operations_.RemoveObserver(this); }
    CRefusals(const CRefusals &) = delete;
    CRefusals &operator=(const CRefusals &) = delete;

    void OnEntry(const EntryReport &entry) override
    {
        if (entry.outcome == kOutcomeRefused)
            reasons.push_back(entry.reason);
    }

    std::vector<std::string> reasons;

private:
    CUninstallOperations &operations_;
};

std::string WindowsFolder()
{
    char folder[MAX_PATH];
    UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder, length);
}

// A copy of the helper planted in the Windows folder under the test's name, removed at the end.
class PlantedInWindows {
public:
    explicit PlantedInWindows(const std::string &name) : path_(WindowsFolder() + "\\" + name)
    {
        created_ = CopyFileA((TestBinFolder() + "\\SleepyProcess.exe").c_str(), path_.c_str(),
                             TRUE) != FALSE;
    }
    ~PlantedInWindows()
    {
        if (created_)
            DeleteFileA(path_.c_str());
    }
    PlantedInWindows(const PlantedInWindows &) = delete;
    PlantedInWindows &operator=(const PlantedInWindows &) = delete;
    bool Created() const { return created_; }
    const std::string &Path() const { return path_; }

private:
    std::string path_;
    bool created_ = false;
};

// A program of the item's name that runs from the Windows folder is the system's, wherever
// the script found its name: it is passed over, and the product's own program of that name,
// running from elsewhere, is the one stopped.
TEST_F(ProcessTermination, PassesOverAProgramRunningFromTheWindowsFolder)
{
    PlantedInWindows planted(programName_);
    ASSERT_TRUE(planted.Created()) << planted.Path();
    const std::string outside = program_;
    program_ = planted.Path();
    size_t system = Start();
    program_ = outside;
    size_t product = Start();
    CRefusals refusals(operations_);
    TraceCapture trace;

    EXPECT_EQ(1, operations_.KillProcess(programName_.c_str()));
    EXPECT_TRUE(StoppedWithExitCodeZero(product));
    EXPECT_TRUE(Running(system));
    EXPECT_TRUE(refusals.reasons.empty());

    EXPECT_EQ(0, operations_.KillProcess(programName_.c_str()));
    EXPECT_TRUE(Running(system));
    ASSERT_EQ(1u, refusals.reasons.size());
    EXPECT_EQ("its program lies in the Windows folder", refusals.reasons[0]);
    EXPECT_TRUE(trace.Contains("Not stopping " + Upper(programName_) + " (process " +
                               std::to_string(ProcessId(system)) +
                               "): its program lies in the Windows folder " + WindowsFolder()));
    StopLeftovers();
}

// The processes of the system that run in every prefix: none of them is stopped by name.
TEST_F(ProcessTermination, NeverStopsTheSystemsOwnProcessesByName)
{
    if (GetPlatformId() != VER_PLATFORM_WIN32_NT)
        GTEST_SKIP() << "the system's processes of the NT family";
    const char *const names[] = {"services.exe", "winedevice.exe", "plugplay.exe",
                                 "svchost.exe", "rpcss.exe", "explorer.exe"};
    int met = 0;
    for (const char *name : names) {
        SCOPED_TRACE(name);
        std::vector<DWORD> before = RunningAs(name);
        if (before.empty())
            continue;
        ++met;
        CRefusals refusals(operations_);

        EXPECT_EQ(0, operations_.KillProcess(name));

        EXPECT_EQ(before, RunningAs(name));
        ASSERT_EQ(1u, refusals.reasons.size());
        EXPECT_TRUE(refusals.reasons[0] == "it is one of Windows' core processes" ||
                    refusals.reasons[0] == "its program lies in the Windows folder")
            << refusals.reasons[0];
    }
    EXPECT_GT(met, 0) << "none of the system's processes runs here";
}

// Registered a second time with PSAPI.DLL switched off for the whole process.
class ProcessTerminationWithoutPsapi : public ProcessTermination {};

TEST_F(ProcessTerminationWithoutPsapi, StopsNothingAndLogsNothing)
{
    ASSERT_EQ(VER_PLATFORM_WIN32_NT, GetPlatformId());
    HMODULE psapi = LoadSystemLibrary("PSAPI.DLL");
    if (psapi != nullptr)
        FreeLibrary(psapi);
    ASSERT_EQ(nullptr, psapi) << "run this with WINEDLLOVERRIDES=psapi=d";
    size_t helper = Start();
    TraceCapture trace;

    EXPECT_EQ(0, operations_.KillProcess(programName_.c_str()));

    EXPECT_TRUE(Running(helper));
    EXPECT_TRUE(trace.Lines().empty());
}

}  // namespace
