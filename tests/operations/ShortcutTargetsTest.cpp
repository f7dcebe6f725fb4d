// What a run has read of shortcut files: each file is read once while it stays as it was, read
// again once it changed or the tool removed it, and the log shows every search as if each file
// had been read anew.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "ShellLinkReader.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

using testsupport::Exists;
using testsupport::MakeFolder;
using testsupport::MakeShortcut;
using testsupport::ReadFile;
using testsupport::RemoveTree;
using testsupport::ScratchFolder;
using testsupport::TraceCapture;
using testsupport::WriteFile;

namespace {

WIN32_FILE_ATTRIBUTE_DATA Stamp(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path;
    return data;
}

ULONGLONG SizeOf(const WIN32_FILE_ATTRIBUTE_DATA &data)
{
    return (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool SameWriteTime(const WIN32_FILE_ATTRIBUTE_DATA &a, const WIN32_FILE_ATTRIBUTE_DATA &b)
{
    return CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

void SetWriteTime(const std::string &path, const FILETIME &written)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
}

FILETIME SecondsLater(const FILETIME &time, unsigned seconds)
{
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    value.QuadPart += 10000000ULL * seconds;
    FILETIME later;
    later.dwLowDateTime = value.LowPart;
    later.dwHighDateTime = value.HighPart;
    return later;
}

// The "Found target:" lines of a trace, the shortcut's path and the target read for it.
std::vector<std::string> FoundLines(const std::vector<std::string> &lines)
{
    std::vector<std::string> found;
    for (const std::string &line : lines)
        if (line.compare(0, 13, "Found target:") == 0)
            found.push_back(line);
    return found;
}

class ShortcutTargets : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeFolder(root_ / "App");
        for (const std::string *program : {&appExe_, &othExe_, &longerExe_})
            WriteFile(*program, "MZ");
    }

    ScratchFolder root_{"targets"};
    // Two targets of one length, so that their shortcut files have one size.
    std::string appExe_ = root_ / "App\\app.exe";
    std::string othExe_ = root_ / "App\\oth.exe";
    std::string longerExe_ = root_ / "App\\a-longer-name.exe";
};

// One object loads file after file: what one file held must never show through in the next.
TEST_F(ShortcutTargets, OneReaderGivesEachFileItsOwnTarget)
{
    std::string app = root_ / "App.lnk";
    std::string oth = root_ / "Oth.lnk";
    std::string computer = root_ / "Computer.lnk";
    std::string broken = root_ / "Broken.lnk";
    ASSERT_TRUE(MakeShortcut(app, appExe_));
    ASSERT_TRUE(MakeShortcut(oth, othExe_));
    ASSERT_TRUE(testsupport::MakeFolderItemShortcut(computer, CSIDL_DRIVES));
    WriteFile(broken, "this is not a shell link at all");
    const struct {
        const std::string *shortcut;
        bool loads;
        std::string target;
    } sequence[] = {
        {&app, true, appExe_},       {&computer, true, ""},   {&oth, true, othExe_},
        {&broken, false, ""},        {&computer, true, ""},   {&broken, false, ""},
        {&app, true, appExe_},
    };

    CShellLinkReader reader;
    ASSERT_EQ(S_OK, reader.Failure());
    for (const auto &step : sequence) {
        SCOPED_TRACE(*step.shortcut);
        HRESULT loaded = reader.Load(step.shortcut->c_str());
        EXPECT_EQ(step.loads, SUCCEEDED(loaded)) << std::hex << loaded;
        if (!step.loads)
            continue;
        char target[MAX_PATH] = "left over";
        EXPECT_TRUE(SUCCEEDED(reader.GetPath(target)));
        EXPECT_EQ(0, lstrcmpiA(step.target.c_str(), target)) << target;
    }
}

struct ChangeCase {
    const char *description;
    // Makes the change to the shortcut between the two searches.
    void (*change)(CUninstallOperations &operations, const std::string &shortcut,
                   const std::string &othShortcutBytes, const std::string &longerExe);
    // Whether the second search must read the file again, which then leads to oth.exe (or to
    // the longer name); when it is not read again it still leads to app.exe.
    bool readAgain;
    const char *newEnd;
};

// Writes the bytes as the whole shortcut file and gives it the size and write time it had.
void PutBackWithStamp(const std::string &shortcut, const std::string &bytes,
                      const WIN32_FILE_ATTRIBUTE_DATA &stamp)
{
    WriteFile(shortcut, bytes);
    SetWriteTime(shortcut, stamp.ftLastWriteTime);
    WIN32_FILE_ATTRIBUTE_DATA after = Stamp(shortcut);
    ASSERT_EQ(SizeOf(stamp), SizeOf(after));
    ASSERT_TRUE(SameWriteTime(stamp, after));
}

const ChangeCase kChanges[] = {
    {"its target rewritten to a longer name: the size differs",
     [](CUninstallOperations &, const std::string &shortcut, const std::string &,
        const std::string &longerExe) {
         WIN32_FILE_ATTRIBUTE_DATA before = Stamp(shortcut);
         ASSERT_TRUE(MakeShortcut(shortcut, longerExe));
         ASSERT_NE(SizeOf(before), SizeOf(Stamp(shortcut)));
     },
     true, "a-longer-name.exe"},
    {"its target rewritten to a name of the same length: only the write time differs",
     [](CUninstallOperations &, const std::string &shortcut, const std::string &othBytes,
        const std::string &) {
         WIN32_FILE_ATTRIBUTE_DATA before = Stamp(shortcut);
         WriteFile(shortcut, othBytes);
         SetWriteTime(shortcut, SecondsLater(before.ftLastWriteTime, 10));
         ASSERT_EQ(SizeOf(before), SizeOf(Stamp(shortcut)));
     },
     true, "oth.exe"},
    {"removed by the tool, then put back with the same size and write time",
     [](CUninstallOperations &operations, const std::string &shortcut,
        const std::string &othBytes, const std::string &) {
         WIN32_FILE_ATTRIBUTE_DATA before = Stamp(shortcut);
         ASSERT_EQ(kResultDone, operations.DelFile(shortcut.c_str()));
         ASSERT_FALSE(Exists(shortcut));
         PutBackWithStamp(shortcut, othBytes, before);
     },
     true, "oth.exe"},
    {"rewritten behind the tool's back with its size and write time kept: not read again",
     [](CUninstallOperations &, const std::string &shortcut, const std::string &othBytes,
        const std::string &) { PutBackWithStamp(shortcut, othBytes, Stamp(shortcut)); },
     false, "oth.exe"},
};

TEST_F(ShortcutTargets, ASearchReadsAgainWhatChangedSinceAnEarlierOne)
{
    std::string othBytes;
    {
        std::string model = root_ / "model.lnk";
        ASSERT_TRUE(MakeShortcut(model, othExe_));
        othBytes = ReadFile(model);
    }
    std::string menu = root_ / "Menu";
    for (const ChangeCase &each : kChanges) {
        SCOPED_TRACE(each.description);
        MakeFolder(menu);
        MakeFolder(menu + "\\Vendor");
        std::string changed = menu + "\\Vendor\\Product.lnk";
        std::string steady = menu + "\\Steady.lnk";
        ASSERT_TRUE(MakeShortcut(changed, appExe_));
        ASSERT_TRUE(MakeShortcut(steady, appExe_));
        ASSERT_EQ(SizeOf(Stamp(changed)), othBytes.size());
        CUninstallOperations operations;

        ASSERT_EQ(kResultDone, operations.DelShortcut(menu.c_str(), "nothing.exe", 0));
        each.change(operations, changed, othBytes, longerExe_);
        TraceCapture trace;
        ASSERT_EQ(kResultDone, operations.DelShortcut(menu.c_str(), each.newEnd, 0));

        EXPECT_EQ(!each.readAgain, Exists(changed));
        EXPECT_TRUE(Exists(steady));
        std::string target = each.readAgain ? root_ / "App\\" + each.newEnd : appExe_;
        std::string expected = "Found target:" + target + " from " + changed;
        std::vector<std::string> found = FoundLines(trace.Lines());
        ASSERT_EQ(2u, found.size());
        bool logged = false;
        for (const std::string &line : found)
            logged = logged || lstrcmpiA(line.c_str(), expected.c_str()) == 0;
        EXPECT_TRUE(logged) << found[0] << "\n" << found[1];
        RemoveTree(menu);
    }
}

// A machine of nested menus holding other programs' shortcuts, the product's own (one of them
// under a name another folder also uses), one that is no shortcut and one without a path.
void MakeMachine(const std::string &machine, const std::string &appExe, const std::string &othExe)
{
    for (const char *folder : {"", "\\Menu", "\\Menu\\Vendor 1", "\\Menu\\Vendor 1\\Tools",
                               "\\Menu\\Vendor 2", "\\Menu\\Corvantis", "\\Desktop"})
        MakeFolder(machine + folder);
    const struct {
        const char *shortcut;
        const std::string *target;
    } shortcuts[] = {
        {"\\Menu\\Vendor 1\\Program.lnk", &othExe},
        {"\\Menu\\Vendor 1\\Tools\\Program.lnk", &othExe},
        {"\\Menu\\Vendor 1\\Tools\\Help.lnk", &othExe},
        {"\\Menu\\Vendor 2\\Program.lnk", &appExe},
        {"\\Menu\\Corvantis\\Corvantis.lnk", &appExe},
        {"\\Menu\\Corvantis\\Readme.lnk", &othExe},
        {"\\Desktop\\Corvantis.lnk", &appExe},
        {"\\Desktop\\Program.lnk", &othExe},
    };
    for (const auto &each : shortcuts)
        ASSERT_TRUE(MakeShortcut(machine + each.shortcut, *each.target));
    WriteFile(machine + "\\Menu\\Vendor 2\\Broken.lnk", "this is not a shell link at all");
    ASSERT_TRUE(testsupport::MakeFolderItemShortcut(machine + "\\Desktop\\Computer.lnk",
                                                    CSIDL_DRIVES));
}

// Three versions of a script, each removing one shortcut by name and then searching the menu
// by the target's end and the desktop by the whole target; a fresh operations object for each
// item gives what reading every file anew gives.
std::vector<std::string> RunSearches(const std::string &machine, const std::string &appFolder,
                                     bool freshForEachItem)
{
    OperationRequest items[] = {
        {machine + "\\Menu\\Corvantis\\Readme.lnk", "", "", ""},
        {machine + "\\Menu", "app.exe", "", ""},
        {machine + "\\Desktop", "app.exe", "", "app_path"},
    };
    const char *opCodes[] = {"del_file", "del_shortcut", "del_shortcut"};
    CUninstallOperations shared;
    TraceCapture trace;
    for (int version = 0; version < 3; ++version) {
        for (size_t item = 0; item < 3; ++item) {
            CUninstallOperations fresh;
            CUninstallOperations &operations = freshForEachItem ? fresh : shared;
            operations.appPath = appFolder;
            operations.ExecuteOperation(opCodes[item], items[item]);
        }
    }
    return trace.Lines();
}

TEST_F(ShortcutTargets, RepeatedSearchesLogWhatReadingEveryFileAnewLogs)
{
    std::string machine = root_ / "Machine";
    MakeMachine(machine, appExe_, othExe_);
    std::vector<std::string> remembered = RunSearches(machine, root_ / "App", false);
    bool removedAll = !Exists(machine + "\\Menu\\Vendor 2\\Program.lnk") &&
                      !Exists(machine + "\\Menu\\Corvantis\\Corvantis.lnk") &&
                      !Exists(machine + "\\Desktop\\Corvantis.lnk");
    bool keptOthers = Exists(machine + "\\Menu\\Vendor 1\\Tools\\Program.lnk") &&
                      Exists(machine + "\\Desktop\\Program.lnk");
    RemoveTree(machine);
    MakeMachine(machine, appExe_, othExe_);
    std::vector<std::string> anew = RunSearches(machine, root_ / "App", true);

    EXPECT_TRUE(removedAll);
    EXPECT_TRUE(keptOthers);
    // The first version reads the eight shortcut files left after its removal by name (and
    // fails on the broken one); the two later ones the five the first left.
    EXPECT_EQ(8u + 2u * 5u, FoundLines(remembered).size());
    EXPECT_EQ(anew, remembered);
}

// Each search enters its own apartment and leaves the thread as it found it, in none or
// already in the multithreaded one.
TEST_F(ShortcutTargets, ASearchLeavesTheThreadsApartmentAsItWas)
{
    std::string menu = root_ / "Menu";
    MakeFolder(menu);
    ASSERT_TRUE(MakeShortcut(menu + "\\App.lnk", appExe_));
    ASSERT_TRUE(MakeShortcut(menu + "\\Oth.lnk", othExe_));
    CUninstallOperations operations;

    ASSERT_EQ(kResultDone, operations.DelShortcut(menu.c_str(), "nothing.exe", 0));
    HRESULT afterwards = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(S_OK, afterwards) << "the search left an apartment behind";

    ASSERT_TRUE(MakeShortcut(menu + "\\New.lnk", appExe_));
    EXPECT_EQ(kResultDone, operations.DelShortcut(menu.c_str(), "app.exe", 0));
    EXPECT_FALSE(Exists(menu + "\\App.lnk"));
    EXPECT_FALSE(Exists(menu + "\\New.lnk"));
    EXPECT_TRUE(Exists(menu + "\\Oth.lnk"));
    EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    CoUninitialize();
    if (SUCCEEDED(afterwards))
        CoUninitialize();
}

}  // namespace
