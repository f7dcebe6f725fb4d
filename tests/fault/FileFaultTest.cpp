// Whole runs over files that resist: in use by another process, protected by attributes, at
// and beyond the path size, named beyond ASCII, in a folder that cannot be listed. What the
// script names goes (now or at the restart); what lies beside it stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FaultSupport.h"
#include "RestartQueue.h"

using enginetest::CRecordingEngine;
using faulttest::AllOkRows;
using faulttest::CDecoys;
using faulttest::CHelperProcess;
using testsupport::FileItem;
using testsupport::FolderItem;
using testsupport::OneVersionScript;
using testsupport::Sections;
using restartqueue::QueuedDeletes;
using restartqueue::ShortPath;
using testsupport::Exists;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

namespace {

bool Contains(const std::vector<std::string> &list, const std::string &item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The form the running family's queue holds a path in: 8.3 in wininit.ini, as given otherwise.
std::string QueuedForm(const std::string &path)
{
    return GetPlatformId() == VER_PLATFORM_WIN32_WINDOWS ? ShortPath(path) : path;
}

// Runs the script and checks the rows of a run in which every phase had its section.
void RunExpectingAllOk(CRecordingEngine &run, const std::string &script)
{
    ASSERT_EQ(1, run.Load(script)) << run.engine.GetErrorText();
    ASSERT_EQ(1, run.RunAndUnload()) << run.engine.GetErrorText();
    EXPECT_EQ(AllOkRows(), run.rows);
}

// A path of exactly the given length inside the folder: the folder, a separator, then 'n's.
std::string PathOfLength(const std::string &folder, size_t length)
{
    return folder + "\\" + std::string(length - folder.size() - 1, 'n');
}

TEST(FileFaults, AFileInUseByAnotherProcessIsQueuedAndGoneAfterTheRestart)
{
    restartqueue::CWininitBackup wininit;
    ScratchFolder folder("fault in use");
    std::string held = folder / "held.dll";
    WriteFile(held, "in use");
    CDecoys decoys;
    decoys.File(folder / "beside.dll");
    decoys.File(folder / "held.dll.bak");
    CHelperProcess holder;
    ASSERT_TRUE(holder.Start(testsupport::TestBinFolder() + "\\FileHolder.exe", "\"" + held + "\""));

    CRecordingEngine run;
    RunExpectingAllOk(run, OneVersionScript(Sections({{"special_files", FileItem(held)}})));
    EXPECT_TRUE(Exists(held));
    EXPECT_TRUE(Contains(QueuedDeletes(), QueuedForm(held)));
    EXPECT_EQ(1, run.engine.restartNeeded);
    EXPECT_EQ(std::vector<std::string>(), decoys.Damage());

    ASSERT_TRUE(holder.Stop());
    ASSERT_TRUE(restartqueue::RestartSession());
    EXPECT_FALSE(Exists(held));
    EXPECT_TRUE(Exists(folder.Path()));
    EXPECT_EQ(std::vector<std::string>(), decoys.Damage());
}

struct AttributeCase {
    const char *name;
    DWORD attributes;
};

const AttributeCase kAttributeCases[] = {
    {"read-only", FILE_ATTRIBUTE_READONLY},
    {"hidden", FILE_ATTRIBUTE_HIDDEN},
    {"system", FILE_ATTRIBUTE_SYSTEM},
    {"all three", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
};

TEST(FileFaults, ProtectingAttributesDoNotStopARemovalNorSpreadToWhatIsBeside)
{
    ScratchFolder folder("fault attributes");
    CDecoys decoys;
    std::vector<std::string> targets;
    std::string files;
    std::string folders;
    for (const AttributeCase &each : kAttributeCases) {
        std::string file = folder / (std::string(each.name) + ".dll");
        WriteFile(file, "target");
        SetFileAttributesA(file.c_str(), each.attributes);
        ASSERT_TRUE(Exists(file));
        files += FileItem(file);

        // A folder with the attributes, holding a file and a folder that carry them too.
        std::string tree = folder / (std::string(each.name) + " tree");
        faulttest::MakeFolders(tree + "\\inner");
        WriteFile(tree + "\\inner\\x.dll", "target");
        ASSERT_TRUE(Exists(tree + "\\inner\\x.dll"));
        for (const std::string &path : {tree + "\\inner\\x.dll", tree + "\\inner", tree})
            SetFileAttributesA(path.c_str(), each.attributes |
                               (path == tree + "\\inner\\x.dll" ? 0 : FILE_ATTRIBUTE_DIRECTORY));
        folders += FolderItem(tree);
        targets.push_back(file);
        targets.push_back(tree);

        decoys.File(folder / (std::string(each.name) + " beside.dll"), each.attributes);
        decoys.File(folder / (std::string(each.name) + " tree.dll"), each.attributes);
    }

    CRecordingEngine run;
    RunExpectingAllOk(run, OneVersionScript(Sections({{"special_files", files},
                                                      {"special_folders", folders}})));
    for (const std::string &target : targets)
        EXPECT_FALSE(Exists(target)) << target;
    EXPECT_EQ(0, run.engine.restartNeeded);
    EXPECT_EQ(std::vector<std::string>(), decoys.Damage());
}

// The path size counts the terminating NUL: 259 characters is the longest usable path.
const size_t kLongestPath = MAX_PATH - 1;
const size_t kBeyondThePathSize = 300;
// Its listing pattern ("\*.*") no longer fits the path size, so the folder cannot be listed.
const size_t kUnlistableFolder = MAX_PATH - 3;

std::wstring Widened(const std::string &path)
{
    return L"\\\\?\\" + std::wstring(path.begin(), path.end());
}

TEST(FileFaults, TheLongestPathGoesAPathBeyondThePathSizeIsLeftAndNotQueued)
{
    ScratchFolder folder("fault long");
    std::string longest = PathOfLength(folder.Path(), kLongestPath);
    WriteFile(longest, "target");
    ASSERT_TRUE(Exists(longest));

    // Only the system's long-path form can make the file at all.
    std::string deep = folder / std::string(150, 'd');
    ASSERT_TRUE(CreateDirectoryW(Widened(deep).c_str(), nullptr));
    std::string beyond = PathOfLength(deep, kBeyondThePathSize);
    HANDLE file = CreateFileW(Widened(beyond).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    CDecoys decoys;
    decoys.File(folder / "beside.dll");

    CRecordingEngine run;
    RunExpectingAllOk(run, OneVersionScript(Sections({{"special_files",
                                                       FileItem(longest) + FileItem(beyond)}})));
    EXPECT_FALSE(Exists(longest));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Widened(beyond).c_str()));
    EXPECT_FALSE(Contains(QueuedDeletes(), QueuedForm(beyond)));
    EXPECT_EQ(0, run.engine.restartNeeded);
    EXPECT_EQ(std::vector<std::string>(), decoys.Damage());

    DeleteFileW(Widened(beyond).c_str());
    RemoveDirectoryW(Widened(deep).c_str());
}

// Running as an administrator under Wine, no permission keeps a folder from being listed; a
// folder whose listing pattern does not fit the path size is the real case that remains.
TEST(FileFaults, AFolderThatCannotBeListedKeepsEverythingInItThroughTheRestart)
{
    restartqueue::CWininitBackup wininit;
    ScratchFolder folder("fault unlistable");
    std::string tree = folder / "tree";
    testsupport::MakeFolder(tree);
    WriteFile(tree + "\\listed.dll", "target");
    ASSERT_TRUE(Exists(tree + "\\listed.dll"));
    std::string unlistable = PathOfLength(tree, kUnlistableFolder);
    ASSERT_TRUE(CreateDirectoryA(unlistable.c_str(), nullptr));
    WIN32_FIND_DATAA entry;
    ASSERT_EQ(INVALID_HANDLE_VALUE, FindFirstFileA((unlistable + "\\*.*").c_str(), &entry));
    std::string inside = unlistable + "\\k";
    HANDLE file = CreateFileW(Widened(inside).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);

    // Named itself, and as part of a tree.
    CRecordingEngine run;
    RunExpectingAllOk(run, OneVersionScript(Sections({{"special_folders",
                                                       FolderItem(unlistable) + FolderItem(tree)}})));
    EXPECT_FALSE(Exists(tree + "\\listed.dll"));
    EXPECT_TRUE(Exists(unlistable));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Widened(inside).c_str()));
    // The tree that still holds it waits for the restart, which cannot remove it either.
    EXPECT_TRUE(Contains(QueuedDeletes(), QueuedForm(tree + "\\")) ||
                Contains(QueuedDeletes(), QueuedForm(tree)));
    ASSERT_TRUE(restartqueue::RestartSession());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(Widened(inside).c_str()));

    DeleteFileW(Widened(inside).c_str());
    RemoveDirectoryW(Widened(unlistable).c_str());
}

// "Café_ü.txt" and the others in code page 1252, and the same names as the script writes them.
const char kCafe[] = "Caf\xe9_\xfc.txt";
const char kCafeInScript[] = "Caf\xc3\xa9_\xc3\xbc.txt";
const char kFolderName[] = "\xc6r\xf8_\xf1";
const char kFolderNameInScript[] = "\xc3\x86r\xc3\xb8_\xc3\xb1";
const char kInFolder[] = "na\xefve.txt";
// "Miłosz.txt": code page 1252 has no "ł", and its best fit "l" would name another file.
const char kMiloszInScript[] = "Mi\xc5\x82osz.txt";

TEST(FileFaults, NamesBeyondAsciiReachTheSystemInItsCodePageAndNoLookAlikeGoes)
{
    ASSERT_EQ(1252u, GetACP());
    ScratchFolder folder("fault ansi");
    const std::string tree = folder / kFolderName;
    faulttest::MakeFolders(tree);
    WriteFile(tree + "\\" + kInFolder, "target");
    WriteFile(folder / kCafe, "target");
    // The host must store such names: under a locale whose character set is ASCII it cannot.
    ASSERT_TRUE(Exists(folder / kCafe)) << "the host's locale cannot hold this name";
    ASSERT_TRUE(Exists(tree + "\\" + kInFolder));
    CDecoys decoys;
    // The script's own bytes read in this code page: "CafÃ©_Ã¼.txt".
    decoys.File(folder / kCafeInScript);
    decoys.File(folder / "Cafe_u.txt");
    decoys.File(folder / "Milosz.txt");

    testsupport::TraceCapture trace;
    CRecordingEngine run;
    RunExpectingAllOk(run, OneVersionScript(Sections(
        {{"special_files", FileItem(folder / kCafeInScript) + FileItem(folder / kMiloszInScript)},
         {"special_folders", FolderItem(folder / kFolderNameInScript)}})));
    EXPECT_FALSE(Exists(folder / kCafe));
    EXPECT_FALSE(Exists(tree));
    EXPECT_TRUE(trace.Contains("Skipping a special_files item: its name has a character that "
                               "code page 1252 lacks"));
    EXPECT_EQ(0, run.engine.restartNeeded);
    EXPECT_EQ(std::vector<std::string>(), decoys.Damage());
}

}  // namespace
