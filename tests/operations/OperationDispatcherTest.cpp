// The dispatcher under Wine: op codes, folder keywords, what reaches each primitive, exec_tool.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UninstallOperations.h"

using testsupport::Exists;
using testsupport::MakeFolder;
using testsupport::MakeShortcut;
using testsupport::ReadFile;
using testsupport::ScopedVariable;
using testsupport::ScratchFolder;
using testsupport::TraceCapture;
using testsupport::UniqueName;
using testsupport::WriteFile;

namespace {

using Lines = std::vector<std::string>;

// A key of its own below HKEY_CURRENT_USER\Software, removed with everything in it at the end.
class TestKey : public testsupport::ScratchKey {
public:
    // The unique name gives each TestKey a key of its own, so nothing left by another test can
    // satisfy or spoil a check.
    TestKey() : ScratchKey(HKEY_CURRENT_USER, "Software\\" + UniqueName("DispatcherTest")) {}
    // The key as a script names it.
    std::string Path() const { return "HKEY_CURRENT_USER\\" + SubKey(); }
    // The data is a fixed text because the tests ask only whether a name is still there.
    void SetValue(const std::string &name) const { SetString(name, "x"); }
};

// The probe tool beside the test program, told where to record and how long to linger.
class Probe {
public:
    // The settings travel through the environment, which a started program inherits from this one.
    // A Probe must therefore be built before the operation that starts the tool, and two must not
    // overlap, because both would set the same two variables. The unique record name keeps one
    // round from reading what an earlier round recorded.
    Probe(const ScratchFolder &scratch, DWORD sleepMilliseconds)
        : record_(scratch / UniqueName("probe") + ".txt"),
          recordVariable_("EXEC_TOOL_PROBE_RECORD", record_.c_str()),
          sleepVariable_("EXEC_TOOL_PROBE_SLEEP_MS", std::to_string(sleepMilliseconds).c_str())
    {
    }
    static std::string Program() { return testsupport::TestBinFolder() + "\\ExecToolProbe.exe"; }
    const std::string &Record() const { return record_; }
    // The marker is a second file next to the record. The record can exist while the probe is
    // still lingering, so only the marker tells that it got to its end.
    std::string Marker() const { return record_ + ".done"; }
    bool Done() const { return Exists(Marker()); }
    // The first line of the record: the command line the probe was started with.
    std::string CommandLine() const { return RecordLine(0); }
    // The second line of the record is the folder the probe was started in.
    std::string CurrentFolder() const { return RecordLine(1); }

    // Lets a probe that was not waited for finish, so no test leaves a program running.
    bool WaitDone(DWORD milliseconds = 15000) const
    {
        // Tick counts are unsigned and wrap around, but the difference stays right: from
        // 0xFFFFFFF0 to 0x10 it is 0x20, or 32 milliseconds.
        DWORD start = GetTickCount();
        while (!Done()) {
            if (GetTickCount() - start > milliseconds)
                return false;
            Sleep(20);
        }
        return true;
    }

private:
    // Counts lines from 0 and returns one without its newline. For "a\nb\n" and index 1, the first
    // newline is at 1, so the line starts at 2, ends at 3 and gives "b".
    std::string RecordLine(int index) const
    {
        std::string text = ReadFile(record_);
        size_t start = 0;
        for (int i = 0; i < index; ++i) {
            start = text.find('\n', start);
            if (start == std::string::npos)
                return "<missing>";
            ++start;
        }
        size_t end = text.find('\n', start);
        // A last line without its newline counts as missing, so a half-written record cannot pass
        // for a short but complete one.
        return end == std::string::npos ? "<missing>" : text.substr(start, end - start);
    }

    // This must stay the first member. Members are initialized in the order they are declared, and
    // recordVariable_ reads record_.c_str() in its initializer.
    std::string record_;
    ScopedVariable recordVariable_;
    ScopedVariable sleepVariable_;
};

// The four texts mean different things per op code. In del_file and del_folder, second is the
// folder keyword; in del_regvalue, second is the value name and third its keyword. In
// del_shortcut, second is the target, third the keyword for the path and fourth the one for the
// target. In exec_tool, second holds the arguments and third the wait flag. ifEmpty keeps its
// default, and a test that needs it sets it on the result.
OperationRequest Request(const std::string &first, const std::string &second = "",
                         const std::string &third = "", const std::string &fourth = "")
{
    OperationRequest request;
    request.first = first;
    request.second = second;
    request.third = third;
    request.fourth = fourth;
    return request;
}

// A text shorter than the prefix is no match and does not throw: compare clips the length, so
// "Del" against "DelFile" compares unequal.
bool StartsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// ---------------------------------------------------------------------------------------------
// Op codes

TEST(OperationDispatcher, OpCodesOtherThanTheSevenExactTextsDoNothingAndLogNothing)
{
    ScratchFolder scratch("dispatch");
    // The request names a real file, so a code wrongly taken for del_file would show by its loss.
    std::string file = scratch / "keep.dll";
    WriteFile(file, "x");
    // The near misses differ in case, in a blank before or after, in a missing underscore or in
    // one extra character. None may be folded or trimmed into a known code.
    const char *codes[] = {"DEL_FILE", "Del_file", "del_File", "del_file ", " del_file",
                           "del_files", "delfile", "", "EXEC_TOOL", "Kill_process",
                           "del_regkey\\", "del_folder\t"};
    CUninstallOperations operations;
    for (const char *code : codes) {
        SCOPED_TRACE(std::string("op code '") + code + "'");
        // A new capture in every round keeps the lines of one code from counting against the next.
        TraceCapture trace;
        EXPECT_EQ(kResultUnknownCode, operations.ExecuteOperation(code, Request(file)));
        EXPECT_TRUE(Exists(file));
        EXPECT_EQ(Lines(), trace.Lines());
    }
    // Null is tried outside the loop because the trace message there appends the code to a
    // std::string, which is undefined for a null pointer.
    TraceCapture trace;
    EXPECT_EQ(kResultUnknownCode, operations.ExecuteOperation(nullptr, Request(file)));
    EXPECT_EQ(Lines(), trace.Lines());
    EXPECT_TRUE(Exists(file));
}

// ---------------------------------------------------------------------------------------------
// What reaches each primitive

TEST(OperationDispatcher, DelRegKeyGetsTheKeyPathAndItsResultIsLogged)
{
    TestKey key;
    // The child shows that the key goes with everything below it, not only when it is a leaf.
    key.MakeSubKey("Child");
    ASSERT_TRUE(testsupport::KeyExists(HKEY_CURRENT_USER, key.SubKey() + "\\Child"));

    // The order matters: the first case removes the key. By the third it is already gone, yet the
    // answer must be the unknown root and not a missing key.
    struct Case {
        std::string path;
        int result;
    } cases[] = {
        {key.Path(), kResultDone},
        {key.Path() + "_missing", kResultRegKeyNotFound},
        {"HKXX\\" + key.SubKey(), kResultRegRootUnknown},
    };
    CUninstallOperations operations;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        TraceCapture trace;
        // The second text has no meaning for del_regkey and must not show up in the logged line.
        EXPECT_EQ(c.result, operations.ExecuteOperation("del_regkey", Request(c.path, "ignored")));
        Lines lines = trace.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("DelRegKey " + c.path + " returned " + std::to_string(c.result), lines.back());
    }
    EXPECT_FALSE(key.Exists());
}

// Without a keyword, second is the whole value name. With one, the name is the keyword's folder, a
// backslash and second, as when an installer lists full file paths as value names. A folder that
// already ends in a backslash gets no second one: "S\" and "x.dll" give "S\x.dll".
TEST(OperationDispatcher, DelRegValueNamesTheValueBySecondOrBelowTheFolderOfThird)
{
    ScratchFolder scratch("dispatch");
    struct Case {
        std::string second;
        std::string third;
        std::string appPath;
        std::string valueName;  // the name that must be removed
    } cases[] = {
        {"Plain", "", "", "Plain"},
        {"bin\\x.dll", "app_path", scratch.Path(), scratch.Path() + "\\bin\\x.dll"},
        {"x.dll", "APP_PATH", scratch.Path() + "\\", scratch.Path() + "\\x.dll"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.valueName);
        TestKey key;
        key.SetValue(c.valueName);
        // The bare name is stored beside the joined one, so removing the wrong value of the two is
        // noticed. In the first case both are the same name, and the check that it survives is
        // skipped below.
        key.SetValue(c.second);
        key.SetValue("Other");
        CUninstallOperations operations;
        operations.appPath = c.appPath;
        TraceCapture trace;
        EXPECT_EQ(kResultDone, operations.ExecuteOperation(
                                   "del_regvalue", Request(key.Path(), c.second, c.third)));
        EXPECT_FALSE(key.HasValue(c.valueName));
        EXPECT_TRUE(key.HasValue("Other"));
        if (c.valueName != c.second) {
            EXPECT_TRUE(key.HasValue(c.second));
        }
        Lines lines = trace.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("DelRegValue " + key.Path() + " " + c.valueName + " returned 0", lines.back());
    }
}

TEST(OperationDispatcher, DelFileAndDelFolderActOnTheNameOrTheNameBelowTheKeywordFolder)
{
    ScratchFolder scratch("dispatch");
    // The same joining rule holds for files and folders: appPath with or without a trailing
    // backslash must lead to the same path, and the log line must show that joined path.
    struct Case {
        const char *opCode;
        std::string first;
        std::string second;
        std::string appPath;
        std::string path;  // what must be removed, and what the result line names
        bool folder;
        int result;
        const char *primitive;
    } cases[] = {
        {"del_file", scratch / "a.dll", "", "", scratch / "a.dll", false, 0, "DelFile"},
        {"del_file", "bin\\b.dll", "app_path", scratch.Path(), scratch / "bin\\b.dll", false, 0,
         "DelFile"},
        {"del_file", "c.dll", "App_Path", scratch.Path() + "\\", scratch / "c.dll", false, 0,
         "DelFile"},
        {"del_file", "gone.dll", "app_path", scratch.Path(), scratch / "gone.dll", false,
         kResultNotFound, "DelFile"},
        {"del_folder", scratch / "tree1", "", "", scratch / "tree1", true, 0, "DelDir"},
        {"del_folder", "tree2", "app_path", scratch.Path() + "\\", scratch / "tree2", true, 0,
         "DelDir"},
        {"del_folder", "gone", "app_path", scratch.Path(), scratch / "gone", true,
         kResultNotAFolder, "DelDir"},
    };
    // The second case needs this folder for its file. The check after the loop then shows that
    // deleting the file leaves its parent folder alone.
    MakeFolder(scratch / "bin");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Only cases that expect success get something to delete. The "gone" cases leave the path
        // absent and so reach kResultNotFound for a file and kResultNotAFolder for a folder.
        if (c.result == 0 && c.folder) {
            MakeFolder(c.path);
            // A subfolder with a file in it makes the removal go down more than one level.
            MakeFolder(c.path + "\\sub");
            WriteFile(c.path + "\\sub\\inner.txt", "x");
        } else if (c.result == 0) {
            WriteFile(c.path, "x");
        }
        CUninstallOperations operations;
        operations.appPath = c.appPath;
        TraceCapture trace;
        EXPECT_EQ(c.result, operations.ExecuteOperation(c.opCode, Request(c.first, c.second)));
        EXPECT_FALSE(Exists(c.path));
        Lines lines = trace.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(std::string(c.primitive) + " " + c.path + " returned " +
                      std::to_string(c.result),
                  lines.back());
    }
    EXPECT_TRUE(Exists(scratch / "bin"));
}

TEST(OperationDispatcher, OnlyYesInAnyCaseKeepsAFolderOrKeyThatIsNotEmpty)
{
    // Case is ignored but blanks are not trimmed, so "yes " counts as no and the full folder or
    // key is removed.
    const struct {
        const char *flag;
        bool onlyIfEmpty;
    } cases[] = {
        {"yes", true}, {"YES", true}, {"Yes", true},
        {"no", false}, {"", false},   {"true", false}, {"yes ", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.flag + "\"");
        ScratchFolder scratch("dispatch");
        std::string folder = scratch / "Vendor";
        MakeFolder(folder);
        WriteFile(folder + "\\other.txt", "x");
        TestKey key;
        key.SetValue("Other");
        OperationRequest folderItem = Request(folder, "");
        OperationRequest keyItem = Request(key.Path());
        // The folder and the key carry the same flag, so one round covers both operations.
        folderItem.ifEmpty = keyItem.ifEmpty = c.flag;

        CUninstallOperations operations;
        TraceCapture trace;
        // With the flag set, a folder that holds something is kept and reported by a code of its
        // own. Without it, the folder goes with its content and the result is 0.
        EXPECT_EQ(c.onlyIfEmpty ? kResultFolderNotEmpty : 0,
                  operations.ExecuteOperation("del_folder", folderItem));
        EXPECT_EQ(c.onlyIfEmpty ? kResultRegKeyNotEmpty : 0,
                  operations.ExecuteOperation("del_regkey", keyItem));
        EXPECT_EQ(c.onlyIfEmpty, Exists(folder + "\\other.txt"));
        EXPECT_EQ(c.onlyIfEmpty, key.HasValue("Other"));
        // The flag also changes the logged name: "DelDirIfEmpty <folder> returned ..." with it,
        // "DelDir <folder> returned ..." without. The blank belongs to the suffix so that the two
        // forms cannot be mixed up.
        const char *suffix = c.onlyIfEmpty ? "IfEmpty " : " ";
        // The capture holds the lines of both operations, so the lines are searched for and not
        // taken from the end.
        EXPECT_TRUE(trace.Contains(std::string("DelDir") + suffix + folder + " returned " +
                                   std::to_string(c.onlyIfEmpty ? kResultFolderNotEmpty : 0)));
        EXPECT_TRUE(trace.Contains(std::string("DelRegKey") + suffix + key.Path() + " returned " +
                                   std::to_string(c.onlyIfEmpty ? kResultRegKeyNotEmpty : 0)));
    }
}

TEST(OperationDispatcher, DelFileBelowProgramFilesJoinsTheRealFolder)
{
    std::string programFiles = testsupport::ProgramFilesFolder();
    ASSERT_FALSE(programFiles.empty());
    std::string name = UniqueName("DispatcherApp");
    // This folder lies in the real program files folder and no ScratchFolder looks after it, so
    // the test has to remove it itself.
    std::string folder = programFiles + "\\" + name;
    MakeFolder(folder);
    WriteFile(folder + "\\a.dll", "x");
    WriteFile(folder + "\\b.dll", "x");

    CUninstallOperations operations;
    TraceCapture trace;
    int result = operations.ExecuteOperation("del_file", Request(name + "\\a.dll", "program_files"));
    Lines lines = trace.Lines();
    // All findings are stored before the tree is removed, and the checks come after. A failing
    // ASSERT leaves the function at once and would otherwise leave the folder behind.
    bool removed = !Exists(folder + "\\a.dll");
    bool sibling = Exists(folder + "\\b.dll");
    testsupport::RemoveTree(folder);

    EXPECT_EQ(kResultDone, result);
    EXPECT_TRUE(removed);
    EXPECT_TRUE(sibling);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("DelFile " + folder + "\\a.dll returned 0", lines.back());
}

// Third resolves the shortcut's path and fourth the target, each without regard to the other. With
// fourth given, "app\app.exe" becomes the full path below appPath and exact is 1; without it the
// target stays as written and exact is 0. The folder holds no shortcut, so this also shows that
// finding none still returns kResultDone.
TEST(OperationDispatcher, DelShortcutExactIsOneExactlyWhenFourthIsGiven)
{
    ScratchFolder scratch("dispatch");
    std::string folder = scratch / "menu";
    MakeFolder(folder);
    struct Case {
        std::string first;
        std::string third;
        std::string fourth;
        std::string path;
        std::string target;
        int exact;
    } cases[] = {
        {folder, "", "", folder, "app\\app.exe", 0},
        {"menu", "app_path", "", folder, "app\\app.exe", 0},
        {folder, "", "app_path", folder, scratch / "app\\app.exe", 1},
        {"menu", "app_path", "app_path", folder, scratch / "app\\app.exe", 1},
    };
    CUninstallOperations operations;
    operations.appPath = scratch.Path();
    for (const Case &c : cases) {
        SCOPED_TRACE("third '" + c.third + "', fourth '" + c.fourth + "'");
        TraceCapture trace;
        EXPECT_EQ(kResultDone, operations.ExecuteOperation(
                                   "del_shortcut", Request(c.first, "app\\app.exe", c.third, c.fourth)));
        std::string exact = std::to_string(c.exact);
        // The primitive's own first line shows what reached it.
        EXPECT_TRUE(trace.Contains("Entering delete shortcut with path=" + c.path +
                                   " target=" + c.target + "   " + exact));
        Lines lines = trace.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("DelShortcut " + c.path + " " + c.target + " " + exact + " returned 0",
                  lines.back());
    }
}

TEST(OperationDispatcher, DelShortcutRemovesRealShortcutsByTheComparisonFourthChooses)
{
    ScratchFolder scratch("dispatch");
    std::string target = scratch / "x\\app\\app.exe";
    MakeFolder(scratch / "x");
    MakeFolder(scratch / "x\\app");
    WriteFile(target, "MZ");
    // The shortcut points to x\app\app.exe in the scratch folder. The bare "app\app.exe" matches
    // its end. With appPath at y the wanted target is y\app\app.exe, which differs, so the
    // shortcut stays; with appPath at x the two are equal and it goes.
    struct Case {
        std::string fourth;
        std::string appPath;
        bool removed;
    } cases[] = {
        // A bare target is compared with the end of the shortcut's target.
        {"", "", true},
        // Below a keyword the target is compared whole: another folder's "app\app.exe" has the
        // same end.
        {"app_path", scratch / "y", false},
        {"app_path", scratch / "x", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("fourth '" + c.fourth + "', appPath " + c.appPath);
        std::string menu = scratch / UniqueName("menu");
        MakeFolder(menu);
        // The shortcut lies one level down, so it is found only if the search enters subfolders.
        MakeFolder(menu + "\\deeper");
        std::string shortcut = menu + "\\deeper\\App.lnk";
        ASSERT_TRUE(MakeShortcut(shortcut, target));
        CUninstallOperations operations;
        operations.appPath = c.appPath;
        // The result is kResultDone even when no shortcut matched, so only the files tell the
        // cases apart.
        EXPECT_EQ(kResultDone, operations.ExecuteOperation(
                                   "del_shortcut", Request(menu, "app\\app.exe", "", c.fourth)));
        EXPECT_EQ(c.removed, !Exists(shortcut));
        // Only the shortcut may go, never the program it points to.
        EXPECT_TRUE(Exists(target));
    }
}

TEST(OperationDispatcher, KillProcessLogsTheNameAndReturnsZeroWhetherOrNotItRan)
{
    ScratchFolder scratch("dispatch");
    // Processes are chosen by name, so the copy gets a name no other process has. Asking for the
    // probe's usual name could end one that belongs to another test.
    std::string name = UniqueName("victim") + ".exe";
    std::string copy = scratch / name;
    ASSERT_TRUE(CopyFileA(Probe::Program().c_str(), copy.c_str(), FALSE));
    // The probe lingers for 30 seconds, far longer than the 10 second wait for its end below, so
    // an end seen there is not the probe finishing by itself.
    Probe probe(scratch, 30000);
    PROCESS_INFORMATION victim = {};
    ASSERT_TRUE(testsupport::StartProcess("\"" + copy + "\"", victim));
    // Wait until it runs its own code, so its module name is there to be found.
    for (int i = 0; i < 500 && !Exists(probe.Record()); ++i)
        Sleep(10);

    CUninstallOperations operations;
    // The name is asked for in upper case to show that the match ignores case.
    std::string upper = name;
    for (char &ch : upper)
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    // The second name belongs to no process. Result and first log line must be the same for both,
    // so a caller cannot tell from them whether anything was ended.
    for (const std::string &asked : {upper, UniqueName("absent") + ".exe"}) {
        SCOPED_TRACE(asked);
        TraceCapture trace;
        EXPECT_EQ(kResultDone, operations.ExecuteOperation("kill_process", Request(asked)));
        Lines lines = trace.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("Calling kill process for " + asked, lines.front());
        // Unlike the delete operations, this one logs no line with its own name and a result.
        for (const std::string &line : lines)
            EXPECT_FALSE(StartsWith(line, "KillProcess")) << line;
    }
    // The outcome is kept and checked only after the cleanup, so a failure leaves neither a
    // running process nor an open handle.
    DWORD ended = WaitForSingleObject(victim.hProcess, 10000);
    if (ended != WAIT_OBJECT_0)
        TerminateProcess(victim.hProcess, 1);
    // TerminateProcess only asks for the end and returns at once. The second wait lets the process
    // really go, since the program file in the scratch folder cannot be deleted while it runs.
    WaitForSingleObject(victim.hProcess, 10000);
    CloseHandle(victim.hProcess);
    CloseHandle(victim.hThread);
    EXPECT_EQ(WAIT_OBJECT_0, ended);
    // A missing marker shows that the probe was cut off and did not run to its end.
    EXPECT_FALSE(probe.Done());
}

// ---------------------------------------------------------------------------------------------
// Folder keywords that cannot be resolved

TEST(OperationDispatcher, UnresolvedKeywordIsLoggedAndNothingIsRemoved)
{
    ScratchFolder scratch("dispatch");
    std::string file = scratch / "keep.dll";
    std::string folder = scratch / "keep";
    std::string shortcut = scratch / "keep.lnk";
    TestKey key;
    // Each request would remove something real if the keyword were ignored. For del_shortcut,
    // either of the two keywords is enough to stop the whole operation.
    struct Case {
        const char *opCode;
        OperationRequest request;
    } cases[] = {
        {"del_file", Request(file, "fonts")},
        {"del_folder", Request(folder, "fonts")},
        {"del_regvalue", Request(key.Path(), "Plain", "fonts")},
        {"del_shortcut", Request(shortcut, "app.exe", "fonts")},
        {"del_shortcut", Request(shortcut, "app.exe", "", "fonts")},
        // Once the shortcut's own keyword fails, the target's keyword is never looked at.
        {"del_shortcut", Request(shortcut, "app.exe", "fonts", "bogus")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.opCode) + " " + c.request.third + "/" + c.request.fourth);
        // Everything is set up again in each round, so every case starts with all four targets in
        // place.
        WriteFile(file, "x");
        MakeFolder(folder);
        WriteFile(shortcut, "not read: a single file goes whatever it holds");
        key.SetValue("Plain");
        CUninstallOperations operations;
        operations.appPath = scratch.Path();
        TraceCapture trace;
        EXPECT_EQ(kResultUnknownCode, operations.ExecuteOperation(c.opCode, c.request));
        // The whole log is compared: the lookup, the error and nothing more. A line from a
        // primitive or a lookup of "bogus" would fail here.
        EXPECT_EQ(Lines({"-->> GetSpecialFolder(fonts)", "Error getting special folder:fonts"}),
                  trace.Lines());
        EXPECT_TRUE(Exists(file));
        EXPECT_TRUE(Exists(folder));
        EXPECT_TRUE(Exists(shortcut));
        EXPECT_TRUE(key.HasValue("Plain"));
    }
}

TEST(OperationDispatcher, TheResolversCodeIsTheResult)
{
    ScratchFolder scratch("dispatch");
    std::string file = scratch / "keep.dll";
    WriteFile(file, "x");
    // Each case makes the lookup fail in another way, and the dispatcher must hand on that code
    // unchanged. "App_Path" fails because appPath is left unset here.
    struct Case {
        const char *keyword;
        int platformId;
        bool withoutSystemRoot;
        int result;
    } cases[] = {
        {"Fonts", 2, false, kResultUnknownCode},
        {"App_Path", 2, false, kResultAppPathEmpty},
        {"common_desktop", 1, false, kResultShellFolderUnavailable},
        {"windows_folder", 3, false, kResultUnknownPlatform},
        {"windows_system", 2, true, kResultFolderUnavailable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyword);
        // Only the last case asks for systemroot to be absent. The others get a fixed value, so
        // their results do not depend on the machine's own setting.
        ScopedVariable systemRoot("systemroot", c.withoutSystemRoot ? nullptr : "C:\\windows");
        CUninstallOperations operations;
        operations.platformId = c.platformId;
        TraceCapture trace;
        EXPECT_EQ(c.result, operations.ExecuteOperation("del_file", Request(file, c.keyword)));
        Lines lines = trace.Lines();
        ASSERT_FALSE(lines.empty());
        // The keyword is logged as the script wrote it, with its capitals, even though the lookup
        // ignores case.
        EXPECT_EQ(std::string("Error getting special folder:") + c.keyword, lines.back());
        for (const std::string &line : lines)
            EXPECT_FALSE(StartsWith(line, "DelFile") || StartsWith(line, "Trying")) << line;
        EXPECT_TRUE(Exists(file));
    }
}

// ---------------------------------------------------------------------------------------------
// exec_tool

TEST(OperationDispatcher, ExecToolStartsTheQuotedProgramWithOneSpaceAndTheArguments)
{
    ScratchFolder scratch("dispatch");
    char current[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, current);
    // The arguments are passed on untouched. Empty ones still leave the blank after the closing
    // quote, " lead" gives two blanks in a row, and inner quotes and double blanks stay as they
    // are.
    const char *arguments[] = {"", "/quiet", "\"a b\"  c", " lead"};
    CUninstallOperations operations;
    for (const char *second : arguments) {
        SCOPED_TRACE(std::string("arguments '") + second + "'");
        Probe probe(scratch, 0);
        std::string expected = "\"" + Probe::Program() + "\" " + second;
        TraceCapture trace;
        // The flag "yes" makes the call wait, so marker and record are complete when it returns
        // and can be read without polling.
        EXPECT_EQ(kResultDone,
                  operations.ExecuteOperation("exec_tool", Request(Probe::Program(), second, "yes")));
        EXPECT_TRUE(probe.Done());
        EXPECT_EQ(expected, probe.CommandLine());
        // No current folder is given: the tool starts in ours.
        EXPECT_EQ(std::string(current), probe.CurrentFolder());
        EXPECT_EQ(Lines({"CreateProcess(" + expected + ") Succedeed"}), trace.Lines());
    }
}

// A tool comes from the tools folder or a folder below it. A copy of the probe waits wherever
// a refused name would lead, so a start there would show in its record.
TEST(OperationDispatcher, ExecToolStartsOnlyProgramsInsideTheToolsFolder)
{
    ScratchFolder scratch("dispatch");
    // The trailing backslash is needed because the names below are appended to this text directly.
    const std::string tools = scratch / "tools\\";
    MakeFolder(scratch / "tools");
    MakeFolder(scratch / "tools\\sub");
    for (const std::string &copy : {scratch / "outside.exe", tools + "inside.exe",
                                    tools + "sub\\inside.exe"})
        ASSERT_TRUE(CopyFileA(Probe::Program().c_str(), copy.c_str(), FALSE)) << copy;
    // What counts is where the path ends up, not whether it contains "..": "sub\..\inside.exe"
    // comes back into the folder and starts, while "sub\..\..\outside.exe" climbs one level too
    // far. "." names the tools folder itself and is refused as well. A quote is refused because it
    // would close the quotes around the program: inside.exe" "..\outside.exe would turn into two
    // quoted texts.
    struct Case {
        std::string name;
        const char *refusal;  // null when the program starts
    } const cases[] = {
        {"inside.exe", nullptr},
        {"sub\\inside.exe", nullptr},
        {"sub\\..\\inside.exe", nullptr},
        {".\\sub/inside.exe", nullptr},
        {"..\\outside.exe", "it lies outside the tools folder "},
        {"sub\\..\\..\\outside.exe", "it lies outside the tools folder "},
        {"..", "it lies outside the tools folder "},
        {".", "it lies outside the tools folder "},
        {scratch / "outside.exe", "its name holds a drive"},
        {"\\\\?\\" + scratch / "outside.exe", "its name holds a drive"},
        {"\\\\server\\share\\outside.exe", "its name is a device path"},
        {"//?/UNC/server/share/outside.exe", "its name is a device path"},
        {"inside.exe\" \"..\\outside.exe", "its name holds a quote"},
        {"sub\\\"..\\..\\outside.exe", "its name holds a quote"},
    };
    CUninstallOperations operations;
    // The other exec_tool tests leave this at its default and start programs from other folders.
    operations.toolsFolder = tools;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe(scratch, 0);
        TraceCapture trace;
        // Joined as the walker joins them.
        int result =
            operations.ExecuteOperation("exec_tool", Request(tools + c.name, "/x", "yes"));
        if (c.refusal == nullptr) {
            EXPECT_EQ(kResultDone, result);
            // An accepted name is started as it was written. The resolved path serves the check
            // only and does not replace the ".." parts in the command line.
            EXPECT_EQ("\"" + tools + c.name + "\" /x", probe.CommandLine());
            continue;
        }
        EXPECT_EQ(kResultToolRefused, result);
        EXPECT_FALSE(Exists(probe.Record()));
        Lines lines = trace.Lines();
        // A refusal is the only line, so no CreateProcess line may follow it.
        ASSERT_EQ(1u, lines.size());
        // Only the beginning is compared, because the reason may go on, for instance with the
        // folder after "tools folder ".
        EXPECT_TRUE(StartsWith(lines[0], "Refusing to start " + tools + c.name + ": " + c.refusal))
            << lines[0];
    }
}

TEST(OperationDispatcher, ExecToolWaitsOnlyWhenTheFlagIsYesInAnyCase)
{
    ScratchFolder scratch("dispatch");
    struct Case {
        const char *flag;
        bool waits;
    } cases[] = {
        {"yes", true}, {"YES", true}, {"yEs", true},
        {"no", false}, {"", false},   {"yes ", false}, {"y", false},
    };
    CUninstallOperations operations;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("flag '") + c.flag + "'");
        // The 700 milliseconds separate the two outcomes: a call that does not wait returns before
        // the marker exists, and one that waits returns after it.
        Probe probe(scratch, 700);
        EXPECT_EQ(kResultDone,
                  operations.ExecuteOperation("exec_tool", Request(Probe::Program(), "", c.flag)));
        EXPECT_EQ(c.waits, probe.Done());
        EXPECT_TRUE(probe.WaitDone());
    }
}

TEST(OperationDispatcher, ExecToolWaitEndsAtItsBoundAndLeavesTheToolRunning)
{
    ScratchFolder scratch("dispatch");
    // The probe runs for 2000 milliseconds against a bound of 300, so the call must come back
    // while the tool is still busy. Running out of time is no error: the result stays kResultDone.
    Probe probe(scratch, 2000);
    CUninstallOperations operations;
    operations.toolWaitMilliseconds = 300;
    DWORD start = GetTickCount();
    EXPECT_EQ(kResultDone,
              operations.ExecuteOperation("exec_tool", Request(Probe::Program(), "", "yes")));
    DWORD elapsed = GetTickCount() - start;
    EXPECT_FALSE(probe.Done());
    // The lower limit is 50 milliseconds under the bound because GetTickCount moves in steps of
    // some 10 to 16 milliseconds. The upper limit stays well below the probe's 2000, so waiting
    // for its end cannot pass.
    EXPECT_GE(elapsed, 250u);
    EXPECT_LT(elapsed, 1500u);
    EXPECT_TRUE(probe.WaitDone());
}

TEST(OperationDispatcher, ExecToolThatCannotStartReturnsTheLaunchError)
{
    ScratchFolder scratch("dispatch");
    std::string notProgram = scratch / "text.exe";
    WriteFile(notProgram, "this is no program");
    // The Windows error code itself is the result, while the log shows it in hexadecimal:
    // ERROR_BAD_EXE_FORMAT is 193, which is 0xc1.
    struct Case {
        std::string program;
        int error;
        const char *shown;
    } cases[] = {
        {scratch / "missing.exe", ERROR_FILE_NOT_FOUND, "0x2"},
        {notProgram, ERROR_BAD_EXE_FORMAT, "0xc1"},
    };
    CUninstallOperations operations;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        TraceCapture trace;
        EXPECT_EQ(c.error,
                  operations.ExecuteOperation("exec_tool", Request(c.program, "", "yes")));
        // The blank before the closing bracket is the separator, which stays even when there are
        // no arguments.
        EXPECT_EQ(Lines({"CreateProcess(\"" + c.program + "\" ) Failed with " + c.shown}),
                  trace.Lines());
    }
}

// What the launch is handed cannot be seen from inside the started tool, so this one test
// records the call on its way to the real CreateProcessA.
struct LaunchRecord {
    // The starting values are the opposite of what the test expects, such as TRUE for
    // inheritHandles and 1 for creationFlags, so a field that was never recorded cannot pass.
    int calls = 0;
    bool applicationNull = false;
    std::string commandLine;
    bool securityNull = false;
    BOOL inheritHandles = TRUE;
    DWORD creationFlags = 1;
    bool environmentNull = false;
    bool currentFolderNull = false;
    STARTUPINFOA startup = {};
    PROCESS_INFORMATION started = {};
};
// The recorder must have the plain signature of CreateProcessA and has no parameter for its own
// data, so it writes to this shared object. The test resets it before each launch.
LaunchRecord launch;

// Notes the arguments, passes them on unchanged and returns the real result, so the tool really
// starts and the caller goes on as usual.
BOOL WINAPI RecordingCreateProcess(LPCSTR application, LPSTR commandLine,
                                   LPSECURITY_ATTRIBUTES processAttributes,
                                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                                   DWORD creationFlags, LPVOID environment, LPCSTR currentFolder,
                                   LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInfo)
{
    ++launch.calls;
    launch.applicationNull = application == nullptr;
    // The text is copied before the real call, because that call gets a writable buffer which
    // belongs to the caller.
    launch.commandLine = commandLine;
    launch.securityNull = processAttributes == nullptr && threadAttributes == nullptr;
    launch.inheritHandles = inheritHandles;
    launch.creationFlags = creationFlags;
    launch.environmentNull = environment == nullptr;
    launch.currentFolderNull = currentFolder == nullptr;
    launch.startup = *startupInfo;
    BOOL ok = CreateProcessA(application, commandLine, processAttributes, threadAttributes,
                             inheritHandles, creationFlags, environment, currentFolder, startupInfo,
                             processInfo);
    // The handles exist only after the real call. These are copies of their values; the caller
    // still owns and closes them.
    launch.started = *processInfo;
    return ok;
}

TEST(OperationDispatcher, ExecToolLaunchesWithDefaultsAndClosesBothHandles)
{
    ScratchFolder scratch("dispatch");
    CUninstallOperations operations;
    operations.systemCalls.createProcess = RecordingCreateProcess;
    // Both flags are tried because the handles must be closed whether or not the call waits for
    // the tool.
    for (const char *flag : {"yes", "no"}) {
        SCOPED_TRACE(flag);
        Probe probe(scratch, 0);
        launch = LaunchRecord();
        EXPECT_EQ(kResultDone,
                  operations.ExecuteOperation("exec_tool", Request(Probe::Program(), "-x", flag)));
        EXPECT_EQ(1, launch.calls);
        EXPECT_TRUE(launch.applicationNull);
        EXPECT_EQ("\"" + Probe::Program() + "\" -x", launch.commandLine);
        EXPECT_TRUE(launch.securityNull);
        EXPECT_EQ(FALSE, launch.inheritHandles);
        EXPECT_EQ(0u, launch.creationFlags);
        EXPECT_TRUE(launch.environmentNull);
        EXPECT_TRUE(launch.currentFolderNull);
        STARTUPINFOA blank = {};
        // 68 is the size of STARTUPINFOA in a 32-bit program; in a 64-bit one it is 104, and this
        // check would fail.
        blank.cb = 68;
        // Comparing all bytes shows that every field except cb is zero.
        EXPECT_EQ(0, memcmp(&blank, &launch.startup, sizeof blank));
        // A null handle would make the checks below succeed without anything having been closed,
        // so it is ruled out first.
        ASSERT_NE(nullptr, launch.started.hProcess);
        ASSERT_NE(nullptr, launch.started.hThread);
        DWORD flags = 0;
        // GetHandleInformation fails for a closed handle. This is asked before WaitDone, which
        // looks for files, because Windows may give a freed handle value to the next object
        // opened.
        EXPECT_FALSE(GetHandleInformation(launch.started.hProcess, &flags));
        EXPECT_FALSE(GetHandleInformation(launch.started.hThread, &flags));
        // In the "no" round the probe may still be running here, and it must finish before its
        // Probe object and the scratch folder go away.
        EXPECT_TRUE(probe.WaitDone());
    }
}

}  // namespace
