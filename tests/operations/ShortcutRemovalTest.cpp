// Shortcut removal against real shortcut files made through the shell-link object: matching by
// whole or trailing target, the search at every depth, unreadable files and the two refusals.
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ShortcutEnds.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

using testsupport::Exists;
using testsupport::MakeFolder;
using testsupport::MakeFolderItemShortcut;
using testsupport::MakeShortcut;
using testsupport::ScratchFolder;
using testsupport::TraceCapture;
using testsupport::WriteFile;

namespace {

const DWORD kLinkCommandWaitMilliseconds = 10000;
const DWORD kLinkPollMilliseconds = 20;

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return text;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

size_t CountStartingWith(const std::vector<std::string> &lines, const std::string &start)
{
    size_t count = 0;
    for (const std::string &line : lines)
        if (line.compare(0, start.size(), start) == 0)
            ++count;
    return count;
}

// The Unix file name Wine gives a Windows path; empty outside Wine.
std::string UnixPath(const std::string &windowsPath)
{
    typedef char *(CDECL * UnixNameFn)(LPCWSTR);
    UnixNameFn unixName = reinterpret_cast<UnixNameFn>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr)
        return std::string();
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH);
    char *name = unixName(wide);
    if (name == nullptr)
        return std::string();
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

// A host symbolic link, which Windows programs under Wine see as a reparse-point folder. Wine
// runs host programs started by their Unix path.
bool MakeHostFolderLink(const std::string &link, const std::string &target)
{
    std::string unixLink = UnixPath(link);
    std::string unixTarget = UnixPath(target);
    if (unixLink.empty() || unixTarget.empty())
        return false;
    std::string command = "/bin/ln -s \"" + unixTarget + "\" \"" + unixLink + "\"";
    PROCESS_INFORMATION process = {};
    if (!testsupport::StartProcess(command, process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The handle of a host program is not a reliable sign that it ended: look for the link.
    for (DWORD waited = 0; waited < kLinkCommandWaitMilliseconds;
         waited += kLinkPollMilliseconds) {
        if (Exists(link))
            return true;
        Sleep(kLinkPollMilliseconds);
    }
    return false;
}

class ShortcutRemoval : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeFolder(root_ / "Program Files");
        MakeFolder(root_ / "Program Files\\App");
        appExe_ = root_ / "Program Files\\App\\app.exe";
        otherExe_ = root_ / "Program Files\\App\\other.exe";
        WriteFile(appExe_, "MZ");
        WriteFile(otherExe_, "MZ");
        search_ = root_ / "Start Menu";
        MakeFolder(search_);
    }

    // A shortcut below the searched folder; its folders are made as needed.
    std::string Shortcut(const std::string &relative, const std::string &target)
    {
        std::string path = search_;
        size_t start = 0;
        for (size_t slash; (slash = relative.find('\\', start)) != std::string::npos;
             start = slash + 1)
            MakeFolder(path + "\\" + relative.substr(0, slash));
        path += "\\" + relative;
        EXPECT_TRUE(MakeShortcut(path, target)) << path;
        return path;
    }

    ScratchFolder root_{"shortcuts"};
    std::string appExe_;
    std::string otherExe_;
    std::string search_;
    CUninstallOperations operations_;
};

TEST_F(ShortcutRemoval, ReadsTheTargetOfARealShortcut)
{
    std::string path = Shortcut("App.lnk", appExe_);
    TraceCapture trace;
    char target[MAX_PATH] = "left over";

    HRESULT result = operations_.GetShortcutTarget(path.c_str(), target);

    EXPECT_TRUE(SUCCEEDED(result)) << std::hex << result;
    EXPECT_EQ(Lower(appExe_), Lower(target));
    EXPECT_TRUE(trace.Contains("Found target:" + std::string(target) + " from " + path));
}

// Each lookup enters and leaves its own apartment: the thread is left as it was found, whether
// it was in none or already in the multithreaded one.
TEST_F(ShortcutRemoval, LeavesTheThreadsApartmentAsItWas)
{
    std::string path = Shortcut("App.lnk", appExe_);
    char target[MAX_PATH];

    ASSERT_TRUE(SUCCEEDED(operations_.GetShortcutTarget(path.c_str(), target)));
    HRESULT afterwards = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(S_OK, afterwards) << "the lookup left an apartment behind";

    EXPECT_TRUE(SUCCEEDED(operations_.GetShortcutTarget(path.c_str(), target)));
    EXPECT_EQ(Lower(appExe_), Lower(target));
    // Still in the multithreaded apartment: entering it again only counts once more.
    EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    CoUninitialize();
    if (SUCCEEDED(afterwards))
        CoUninitialize();
}

TEST_F(ShortcutRemoval, UnreadableShortcutFileGivesAFailureAndAnEmptyTarget)
{
    std::string path = search_ + "\\Broken.lnk";
    WriteFile(path, "this is not a shell link at all");
    TraceCapture trace;
    char target[MAX_PATH] = "left over";

    HRESULT result = operations_.GetShortcutTarget(path.c_str(), target);

    EXPECT_TRUE(FAILED(result)) << std::hex << result;
    EXPECT_STREQ("", target);
    EXPECT_EQ(0u, CountStartingWith(trace.Lines(), "Found target:"));
}

// A shortcut without a target path reads as an empty target: only an empty whole target
// matches it.
TEST_F(ShortcutRemoval, ShortcutWithoutTargetPathMatchesOnlyAnEmptyWholeTarget)
{
    std::string item = search_ + "\\Computer.lnk";
    ASSERT_TRUE(MakeFolderItemShortcut(item, CSIDL_DRIVES));
    char target[MAX_PATH] = "left over";
    ASSERT_TRUE(SUCCEEDED(operations_.GetShortcutTarget(item.c_str(), target)));
    ASSERT_STREQ("", target);
    std::string file = Shortcut("App.lnk", appExe_);
    TraceCapture trace;

    EXPECT_EQ(0, operations_.DelShortcut(search_.c_str(), "app.exe", 1));
    EXPECT_TRUE(Exists(item));
    EXPECT_EQ(0, operations_.DelShortcut(search_.c_str(), "", 1));

    EXPECT_FALSE(Exists(item));
    EXPECT_TRUE(Exists(file));
    EXPECT_TRUE(trace.Contains("Deleting shortcut : " + item + " to "));
}

struct MatchCase {
    const char *description;
    // The given target: "{app}" stands for the whole path of the shortcut's target, "{APP}" for
    // it in capitals, "{folder}" for the folder that holds it.
    const char *target;
    int exact;
    bool removed;
};

std::string Expand(const char *pattern, const std::string &app, const std::string &folder)
{
    const struct {
        const char *mark;
        std::string text;
    } marks[] = {{"{app}", app}, {"{APP}", Upper(app)}, {"{folder}", folder}};
    std::string text = pattern;
    for (const auto &each : marks) {
        size_t at = text.find(each.mark);
        if (at != std::string::npos)
            text.replace(at, strlen(each.mark), each.text);
    }
    return text;
}

TEST_F(ShortcutRemoval, MatchesTheWholeTargetOrItsEnd)
{
    const MatchCase cases[] = {
        {"end of the path, exact 0", "app\\app.exe", 0, true},
        {"end in capitals, exact 0", "APP\\APP.EXE", 0, true},
        {"end inside a file name, exact 0", "pp.exe", 0, true},
        {"whole path, exact 0", "{app}", 0, true},
        {"whole path in capitals, exact 1", "{APP}", 1, true},
        {"whole path, exact 1", "{app}", 1, true},
        {"end of the path, exact 1", "app\\app.exe", 1, false},
        {"the folder alone, exact 1", "{folder}", 1, false},
        {"the folder alone, exact 0", "{folder}", 0, false},
        {"another program, exact 0", "other.exe", 0, false},
        {"longer than the target, exact 0", "x{app}", 0, false},
        {"empty target, exact 1", "", 1, false},
    };
    const std::string folder = root_ / "Program Files\\App";
    for (const MatchCase &each : cases) {
        SCOPED_TRACE(each.description);
        std::string path = Shortcut("App.lnk", appExe_);
        std::string given = Expand(each.target, appExe_, folder);
        TraceCapture trace;

        int result = operations_.DelShortcut(search_.c_str(), given.c_str(), each.exact);

        EXPECT_EQ(0, result);
        EXPECT_EQ(!each.removed, Exists(path));
        std::string read = "to " + appExe_;
        std::string deleting = each.exact == 1
                                   ? "Deleting shortcut : " + path + " " + read
                                   : "Deleting shortcut : " + path + " " + read + ", target " +
                                         Lower(given);
        EXPECT_EQ(each.removed, trace.Contains(deleting)) << deleting;
        EXPECT_EQ(each.removed ? 1u : 0u,
                  CountStartingWith(trace.Lines(), "Deleting shortcut : "));
        testsupport::RemoveTree(search_);
        MakeFolder(search_);
    }
}

TEST_F(ShortcutRemoval, SearchesEveryDepthAndOnlyShortcutFiles)
{
    std::string top = Shortcut("App.lnk", appExe_);
    std::string deep = Shortcut("Corvantis\\Tools\\Extra\\App Help.lnk", appExe_);
    std::string capitals = Shortcut("Corvantis\\APP.LNK", appExe_);
    std::string other = Shortcut("Corvantis\\Other.lnk", otherExe_);
    // The same shortcut bytes under names that are not shortcut files.
    std::string notShortcut = Shortcut("Corvantis\\App.lnk.txt", appExe_);
    std::string noDot = Shortcut("Corvantis\\Applnk", appExe_);
    TraceCapture trace;

    int result = operations_.DelShortcut(search_.c_str(), "app\\app.exe", 0);

    EXPECT_EQ(0, result);
    EXPECT_FALSE(Exists(top));
    EXPECT_FALSE(Exists(deep));
    EXPECT_FALSE(Exists(capitals));
    EXPECT_TRUE(Exists(other));
    EXPECT_TRUE(Exists(notShortcut));
    EXPECT_TRUE(Exists(noDot));
    std::vector<std::string> lines = trace.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Entering delete shortcut with path=" + search_ + " target=app\\app.exe   0",
              lines[0]);
    // Four shortcut files were read; the two other files never were.
    EXPECT_EQ(4u, CountStartingWith(lines, "Found target:"));
    EXPECT_EQ(3u, CountStartingWith(lines, "Deleting shortcut : "));
    EXPECT_TRUE(trace.Contains("Entering delete shortcut with path=" + search_ +
                               "\\Corvantis\\Tools\\Extra target=app\\app.exe   0"));
    // The folders themselves stay: only shortcut files are removed.
    EXPECT_TRUE(Exists(search_ + "\\Corvantis\\Tools\\Extra"));
}

TEST_F(ShortcutRemoval, GivenTargetIsLoweredForTheRestOfTheSearch)
{
    Shortcut("A\\App.lnk", appExe_);
    Shortcut("B\\Other.lnk", otherExe_);
    TraceCapture trace;

    operations_.DelShortcut(search_.c_str(), "APP\\APP.EXE", 0);

    // Folders are listed in the order the file system gives; whichever comes second is entered
    // with the target lowered by the first one's comparison.
    std::vector<std::string> lines = trace.Lines();
    EXPECT_EQ("Entering delete shortcut with path=" + search_ + " target=APP\\APP.EXE   0",
              lines[0]);
    EXPECT_EQ(1u, CountStartingWith(lines, "Entering delete shortcut with path=" + search_ +
                                               "\\B target=app\\app.exe") +
                      CountStartingWith(lines, "Entering delete shortcut with path=" +
                                                   search_ + "\\A target=app\\app.exe"));
}

TEST_F(ShortcutRemoval, SingleFileIsRemovedWhateverItPointsTo)
{
    std::string path = Shortcut("Other.lnk", otherExe_);
    TraceCapture trace;

    EXPECT_EQ(0, operations_.DelShortcut(path.c_str(), "app\\app.exe", 1));

    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(0u, CountStartingWith(trace.Lines(), "Found target:"));
    EXPECT_EQ(kResultNotFound, operations_.DelShortcut(path.c_str(), "app\\app.exe", 1));
}

TEST_F(ShortcutRemoval, UnreadableShortcutStaysAndTheSearchGoesOn)
{
    std::string broken = search_ + "\\Broken.lnk";
    WriteFile(broken, "this is not a shell link at all");
    std::string good = Shortcut("Zeta\\App.lnk", appExe_);
    TraceCapture trace;

    EXPECT_EQ(0, operations_.DelShortcut(search_.c_str(), "app\\app.exe", 0));

    EXPECT_TRUE(Exists(broken));
    EXPECT_FALSE(Exists(good));
    EXPECT_TRUE(trace.Contains("Failed to get target for " + broken));
}

// A folder whose name is just short enough to be a path, so its listing pattern is not: the
// folder is there, but it cannot be listed.
TEST_F(ShortcutRemoval, FolderThatCannotBeListedEndsOnlyItsOwnSearch)
{
    const size_t kLongestPath = MAX_PATH - 3;
    std::string longFolder = search_ + "\\";
    longFolder += std::string(kLongestPath - longFolder.size(), 'x');
    std::wstring wide = L"\\\\?\\" + std::wstring(longFolder.begin(), longFolder.end());
    ASSERT_TRUE(CreateDirectoryW(wide.c_str(), nullptr));
    std::string shortcut = Shortcut("App.lnk", appExe_);
    std::string pattern = longFolder + "\\*.*";
    TraceCapture trace;

    EXPECT_EQ(kResultCannotListFolder, operations_.DelShortcut(longFolder.c_str(), "app.exe", 0));
    EXPECT_EQ(0, operations_.DelShortcut(search_.c_str(), "app.exe", 0));

    EXPECT_FALSE(Exists(shortcut));
    std::vector<std::string> lines = trace.Lines();
    size_t failures = 0;
    for (const std::string &line : lines) {
        std::string start = "Error listing directory " + pattern + " = ";
        if (line.compare(0, start.size(), start) == 0) {
            ++failures;
            EXPECT_NE("0", line.substr(start.size()));
        }
    }
    EXPECT_EQ(2u, failures);
    RemoveDirectoryW(wide.c_str());
}

// Matched by its end, a target that is an extension alone, or no file at all, would take
// every program's shortcut with it.
TEST_F(ShortcutRemoval, AnEndThatNamesNoFileIsRefused)
{
    std::string top = Shortcut("App.lnk", appExe_);
    std::string deep = Shortcut("Corvantis\\Other.lnk", otherExe_);
    for (const char *end : {"exe", ".exe", "EXE", " .exe", "..exe", "Corvantis\\", "x.", "Corvantis"}) {
        SCOPED_TRACE(end);
        TraceCapture trace;

        EXPECT_EQ(kResultShortcutTargetEmpty, operations_.DelShortcut(search_.c_str(), end, 0));

        EXPECT_TRUE(Exists(top));
        EXPECT_TRUE(Exists(deep));
        EXPECT_TRUE(trace.Contains("Refusing to delete every shortcut in " + search_ +
                                   ": the target's end names no file"));
    }
}

TEST(ShortcutEnds, AnEndNamesAFileWhenANameComesBeforeItsExtension)
{
    for (const char *end : {"Corvantis.exe", "a.b", "Tools\\Cv.hlp", "C:\\x\\App.EXE",
                            "Cv App.exe", "Cv.Shell.dll", "Program Files\\Corvantis", "\\exe"})
        EXPECT_TRUE(EndNamesAFile(end)) << end;
    for (const char *end : {"", "exe", ".exe", " .exe", "..exe", "x.", "Tools\\", "Corvantis",
                            "Tools\\.exe", "Tools/.exe"})
        EXPECT_FALSE(EndNamesAFile(end)) << end;
}

TEST_F(ShortcutRemoval, EmptyTargetWithEndMatchingIsRefused)
{
    std::string top = Shortcut("App.lnk", appExe_);
    std::string deep = Shortcut("Corvantis\\Other.lnk", otherExe_);
    TraceCapture trace;

    EXPECT_EQ(kResultShortcutTargetEmpty, operations_.DelShortcut(search_.c_str(), "", 0));

    EXPECT_TRUE(Exists(top));
    EXPECT_TRUE(Exists(deep));
    EXPECT_TRUE(trace.Contains("Refusing to delete every shortcut in " + search_ +
                               ": no target given"));
    EXPECT_EQ(0u, CountStartingWith(trace.Lines(), "Found target:"));
    // A single shortcut file named with no target is still removed, as any named file is.
    EXPECT_EQ(0, operations_.DelShortcut(top.c_str(), "", 0));
    EXPECT_FALSE(Exists(top));
}

TEST_F(ShortcutRemoval, DoesNotSearchThroughAFolderLink)
{
    ScratchFolder outside("outside");
    std::string outsideShortcut = outside / "App.lnk";
    ASSERT_TRUE(MakeShortcut(outsideShortcut, appExe_));
    std::string inside = Shortcut("App.lnk", appExe_);
    std::string link = search_ + "\\Linked";
    ASSERT_TRUE(MakeHostFolderLink(link, outside.Path()));
    ASSERT_NE(0u, GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    TraceCapture trace;

    EXPECT_EQ(0, operations_.DelShortcut(search_.c_str(), "app\\app.exe", 0));

    EXPECT_FALSE(Exists(inside));
    EXPECT_TRUE(Exists(outsideShortcut));
    EXPECT_TRUE(Exists(link));
    EXPECT_TRUE(trace.Contains("Not searching through reparse point " + link));
    // Take the link away before the scratch folders go, so nothing is removed through it.
    RemoveDirectoryA(link.c_str());
    EXPECT_TRUE(Exists(outsideShortcut));
}

}  // namespace
