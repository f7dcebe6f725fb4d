// Folder removal under Wine: real trees with special attributes, files in use inside them,
// links that must not be followed, and folders that must never be removed as a whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RestartQueue.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

using restartqueue::CHeldOpen;
using restartqueue::CWininitBackup;
using restartqueue::QueuedDeletes;
using restartqueue::RestartSession;
using restartqueue::ShortPath;
using testsupport::Exists;
using testsupport::MakeFolder;
using testsupport::RemoveTree;
using testsupport::ScratchFolder;
using testsupport::TraceCapture;
using testsupport::WriteFile;

namespace {

// Wrapping the list in a function call lets it stand inside EXPECT_EQ: the preprocessor would
// split a bare braced list at its commas, while those between the call's parentheses stay
// together.
std::vector<std::string> Strings(std::initializer_list<std::string> items)
{
    return std::vector<std::string>(items);
}

// Gives the position of the first line equal to the one asked for, or lines.size() when there is
// none. Callers therefore test for presence with "less than lines.size()" and must do so before
// using the result as an index.
size_t IndexOf(const std::vector<std::string> &lines, const std::string &line)
{
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

bool StartsWith(const std::string &text, const std::string &head)
{
    // compare() clamps the length to what the text has, so a text shorter than the head simply
    // differs instead of throwing. An empty text matches only an empty head.
    return text.compare(0, head.size(), head) == 0;
}

// The path a removal line is about, or empty for a line of another kind.
std::string PathOfLine(const std::string &line)
{
    // The texts must match the log letter for letter, including "Succeded" for folders beside
    // "Succeeded" for files. No entry is the beginning of another, so their order does not matter.
    const char *const kinds[] = {"Trying empty dir ", "Succeded deleting empty dir ",
                                 "Trying dir ", "Trying file ", "Succeeded deleting "};
    for (const char *kind : kinds)
        if (StartsWith(line, kind))
            return line.substr(strlen(kind));
    // The empty result matters to the caller below: it does not start with any folder's path, so a
    // line of an unexpected kind within a folder's stretch fails the check there.
    return std::string();
}

// A folder is handled in one stretch: from its "Trying dir" to its removal every line is about
// something inside it, and its own removal comes right after its content.
void ExpectRemovedRightAfterItsContent(const std::vector<std::string> &lines,
                                       const std::string &folder,
                                       const std::vector<std::string> &content)
{
    // The log names a folder without its separator when the walk enters it and with one when it is
    // removed, so the two searches differ in their endings.
    size_t tried = IndexOf(lines, "Trying dir " + folder);
    size_t removed = IndexOf(lines, "Succeded deleting empty dir " + folder + "\\");
    // These three assertions guard the index used next: with tried below removed, removed is at
    // least 1 and lines[removed - 1] exists. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    ASSERT_LT(tried, lines.size()) << folder;
    ASSERT_LT(removed, lines.size()) << folder;
    ASSERT_LT(tried, removed) << folder;
    EXPECT_EQ("Trying empty dir " + folder + "\\", lines[removed - 1]) << folder;
    for (size_t i = tried + 1; i + 1 < removed; ++i)
        EXPECT_TRUE(StartsWith(PathOfLine(lines[i]), folder + "\\"))
            << lines[i] << " lies outside " << folder;
    for (const std::string &item : content) {
        // An item may be a file or a folder, and each kind has its own line. The search that finds
        // nothing gives lines.size(), so the smaller value is the real position. If neither line
        // exists the result is lines.size(), which is above removed and fails the next check.
        size_t gone = std::min(IndexOf(lines, "Succeeded deleting " + item),
                               IndexOf(lines, "Succeded deleting empty dir " + item + "\\"));
        EXPECT_LT(gone, removed) << item << " before " << folder;
        EXPECT_GT(gone, tried) << item << " after " << folder << " was begun";
    }
}

bool IsQueued(const std::string &path)
{
    // Looks for the exact text of the entry, so on the 9x family the caller has to pass the short
    // form the queue holds there.
    std::vector<std::string> queued = QueuedDeletes();
    return std::find(queued.begin(), queued.end(), path) != queued.end();
}

TEST(DelDir, WhatIsNoFolderGives1010AndStays)
{
    ScratchFolder folder("deldir");
    std::string file = folder / "file.txt";
    WriteFile(file, "payload");
    // An existing file and a name that leads nowhere get the same answer. The single expected line
    // shows that neither goes on to a removal attempt or a refusal.
    for (const std::string &path : {file, folder / "missing"}) {
        CUninstallOperations operations;
        TraceCapture trace;
        EXPECT_EQ(kResultNotAFolder, operations.DelDir(path.c_str())) << path;
        EXPECT_EQ(Strings({"Trying dir " + path}), trace.Lines());
    }
    EXPECT_TRUE(Exists(file));
}

// A relative name that leads to no folder from the current one is missing, not refused; one
// that leads to a folder is refused untouched, by both folder removals.
TEST(DelDir, ARelativeNameIsMissingWhereNoFolderIsAndRefusedWhereOneIs)
{
    ScratchFolder folder("deldir");
    MakeFolder(folder / "sub");
    WriteFile(folder / "sub\\kept.txt", "payload");
    // The current folder belongs to the whole process, so it is saved here and put back after the
    // loops; otherwise later tests would resolve relative names from this scratch folder.
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    const std::string relative = "a relative path, which would depend on the current folder";
    const struct {
        const char *path;
        int result;
        const char *refusal;  // the log's second line, or none
    } cases[] = {
        {"missing", kResultNotAFolder, nullptr},
        {"gone\\deeper\\", kResultNotAFolder, nullptr},
        {"sub", kResultProtectedFolder, "sub"},
        {".", kResultProtectedFolder, "."},
    };
    // Both removals run through the same table. They differ only in the method called and in the "
    // if it is empty" ending of the first log line.
    for (bool ifEmpty : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.path) + (ifEmpty ? " if empty" : ""));
            CUninstallOperations operations;
            TraceCapture trace;
            EXPECT_EQ(c.result, ifEmpty ? operations.DelDirIfEmpty(c.path)
                                        : operations.DelDir(c.path));
            // For "sub" with DelDirIfEmpty this builds "Trying dir sub if it is empty", then
            // "Refusing to remove sub: a relative path, ...". For "missing" the first line stands
            // alone, because a name that leads to no folder is never judged as a relative one.
            std::vector<std::string> expected = {"Trying dir " + std::string(c.path) +
                                                 (ifEmpty ? " if it is empty" : "")};
            if (c.refusal != nullptr)
                expected.push_back("Refusing to remove " + std::string(c.refusal) + ": " +
                                   relative);
            EXPECT_EQ(expected, trace.Lines());
        }
    }
    // The loops use only EXPECT checks, which do not leave the test, so a failed case still gets
    // here. It has to happen before the scratch folder is cleared, since Windows does not remove a
    // folder that is a process's current one.
    SetCurrentDirectoryA(previous);
    EXPECT_TRUE(Exists(folder / "sub\\kept.txt"));
}

TEST(DelDir, AnEmptyFolderWithOrWithoutItsTrailingSeparator)
{
    ScratchFolder scratch("deldir");
    // The first log line repeats the path as it was given, while the later ones carry exactly one
    // trailing separator. Given "empty\", the log must not come to name "empty\\" with two.
    for (const char *suffix : {"", "\\"}) {
        std::string folder = scratch / "empty";
        // Made anew in each round, because the round before has removed it.
        MakeFolder(folder);
        CUninstallOperations operations;
        TraceCapture trace;
        EXPECT_EQ(0, operations.DelDir((folder + suffix).c_str()));
        EXPECT_FALSE(Exists(folder));
        EXPECT_EQ(Strings({"Trying dir " + folder + suffix, "Trying empty dir " + folder + "\\",
                           "Succeded deleting empty dir " + folder + "\\"}),
                  trace.Lines());
    }
}

TEST(DelDir, ATreeWithSpecialAttributesGoesCompletelyEachFolderAfterItsContent)
{
    ScratchFolder scratch("deldir");
    const std::string root = scratch / "tree";
    const std::string a = root + "\\a", deep = a + "\\deep", b = root + "\\b",
                      deep2 = b + "\\deep 2";
    // Parents come before their children in this list, so each folder has somewhere to be created.
    for (const std::string &folder : {root, a, deep, b, deep2})
        MakeFolder(folder);
    struct File {
        std::string path;
        DWORD attributes;
    };
    // The checks at the end pick these by position: 0 to 2 lie directly in the root, 3 in a, 4 in
    // deep and 5 in b. A new entry belongs at the end, or those indexes have to change with it.
    const File files[] = {
        {root + "\\read only.txt", FILE_ATTRIBUTE_READONLY},
        {root + "\\hidden.txt", FILE_ATTRIBUTE_HIDDEN},
        {root + "\\system.sys", FILE_ATTRIBUTE_SYSTEM},
        {a + "\\all three.dll", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_SYSTEM},
        {deep + "\\deepest.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY},
        {b + "\\b.txt", FILE_ATTRIBUTE_SYSTEM},
    };
    for (const File &file : files) {
        WriteFile(file.path, "payload");
        // Attributes are set only after the content is written, since a read-only file cannot be
        // opened for writing. DeleteFile refuses such a file too, so the removal has to clear the
        // attribute first.
        ASSERT_TRUE(SetFileAttributesA(file.path.c_str(), file.attributes));
    }
    // Folders carry attributes as well, one of them with content and one empty, so that both the
    // walk and the removal of the folder itself meet them.
    ASSERT_TRUE(SetFileAttributesA(deep.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesA(deep2.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

    CUninstallOperations operations;
    TraceCapture trace;
    EXPECT_EQ(0, operations.DelDir(root.c_str()));
    EXPECT_FALSE(Exists(root));
    // Nothing is held open here, so a request for a restart would mean that something was queued
    // instead of deleted at once.
    EXPECT_EQ(0, operations.restartNeeded);

    std::vector<std::string> lines = trace.Lines();
    for (const File &file : files)
        EXPECT_LT(IndexOf(lines, "Succeeded deleting " + file.path), lines.size()) << file.path;
    // The checks go from the innermost folder outwards, and each list names direct children only.
    // What lies deeper is covered by the child's own check and by the rule that every line in a
    // stretch stays below its folder.
    ExpectRemovedRightAfterItsContent(lines, deep, {files[4].path});
    ExpectRemovedRightAfterItsContent(lines, a, {files[3].path, deep});
    ExpectRemovedRightAfterItsContent(lines, deep2, {});
    ExpectRemovedRightAfterItsContent(lines, b, {files[5].path, deep2});
    ExpectRemovedRightAfterItsContent(lines, root,
                                      {files[0].path, files[1].path, files[2].path, a, b});
    EXPECT_EQ("Succeded deleting empty dir " + root + "\\", lines.back());
}

TEST(DelDir, AFileInUseIsQueuedFirstThenItsFolder)
{
    CWininitBackup wininit;
    ScratchFolder scratch("deldir");
    const std::string root = scratch / "folder in use";
    MakeFolder(root);
    const std::string file = root + "\\in use.dll";
    WriteFile(file, "payload");
    WriteFile(root + "\\free.txt", "payload");
    // The open file makes the immediate delete fail, while free.txt beside it can still go. One
    // run thus meets both outcomes in the same folder.
    CHeldOpen holder(file);
    ASSERT_TRUE(holder.IsHeld());

    CUninstallOperations operations;
    TraceCapture trace;
    // The result is 0 although the file and its folder are still there: DelDir counts queued work
    // as done, and only restartNeeded tells the caller that a restart has to finish it.
    EXPECT_EQ(0, operations.DelDir(root.c_str()));
    EXPECT_EQ(1, operations.restartNeeded);
    EXPECT_FALSE(Exists(root + "\\free.txt"));
    EXPECT_TRUE(Exists(file));

    std::vector<std::string> lines = trace.Lines();
    size_t fileQueued = IndexOf(lines, "Will delete " + file + " the hard way after restart");
    size_t folderQueued = IndexOf(lines, "Will delete empty dir " + root + "\\ after restart");
    // Only the folder's position is asserted. If the file's line were missing, its index would be
    // lines.size(), and the comparison below would fail by itself.
    ASSERT_LT(folderQueued, lines.size());
    EXPECT_LT(fileQueued, folderQueued);
    EXPECT_EQ(folderQueued, lines.size() - 1);

    // The content's entry comes before its folder's; the 9x family has them in short form.
    std::vector<std::string> expected =
        operations.platformId == VER_PLATFORM_WIN32_WINDOWS
            ? Strings({ShortPath(file), ShortPath(root) + "\\"})
            : Strings({file, root + "\\"});
    std::vector<std::string> queued = QueuedDeletes();
    // The queue is searched rather than compared as a whole, as it may hold entries this test did
    // not make.
    auto first = std::find(queued.begin(), queued.end(), expected[0]);
    ASSERT_NE(queued.end(), first) << expected[0];
    // Together with the check before it, this makes first + 1 a valid element to read. The
    // folder's entry must come directly after the file's: a delayed delete removes a folder only
    // if it is empty by then.
    ASSERT_NE(queued.end(), first + 1);
    EXPECT_EQ(expected[1], *(first + 1));

    // The file must be let go before the restart is played out, or the queued delete would meet
    // the same open file again.
    holder.Release();
    ASSERT_TRUE(RestartSession());
    EXPECT_FALSE(Exists(file));
    // Wine carries out the "NUL=" entries of wininit.ini for files only.
    if (operations.platformId == VER_PLATFORM_WIN32_NT) {
        EXPECT_FALSE(Exists(root));
    }
}

TEST(DelEmptyDir, AFolderThatCannotGoNowWithAnUnknownPlatformStays)
{
    ScratchFolder scratch("delemptydir");
    // The content keeps the folder from being removed at once, which forces DelEmptyDir on to the
    // choice of a queue by platform.
    WriteFile(scratch / "content.txt", "payload");
    CUninstallOperations operations;
    // A result code stands in the field where the platform belongs. It selects neither family's
    // queue, so the call ends with an error and nothing is recorded for the restart.
    operations.platformId = kResultVersionQueryFailed;
    TraceCapture trace;
    EXPECT_EQ(kResultUnknownPlatform, operations.DelEmptyDir(scratch.Path().c_str()));
    EXPECT_EQ(Strings({"Trying empty dir " + scratch.Path(), "Wrong OS!!!!!!!"}), trace.Lines());
    EXPECT_TRUE(Exists(scratch.Path()));
    EXPECT_EQ(0, operations.restartNeeded);
    EXPECT_FALSE(IsQueued(scratch.Path()));
}

TEST(DelEmptyDir, AMissingFolderFailsAtItsAttributes)
{
    ScratchFolder scratch("delemptydir");
    std::string missing = scratch / "missing\\";
    CUninstallOperations operations;
    TraceCapture trace;
    // A missing folder is noticed when its attributes are handled, before any removal or queueing.
    // The log therefore has no line about a restart.
    EXPECT_EQ(kResultNotFound, operations.DelEmptyDir(missing.c_str()));
    EXPECT_EQ(Strings({"Trying empty dir " + missing, "Failed in " + missing + " because of attributes"}),
              trace.Lines());
}

// Takes the place of MoveFileEx and fails as the real call does, with FALSE and a last error for
// the caller to read.
BOOL WINAPI RefuseDelayedDelete(LPCSTR, LPCSTR, DWORD)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

TEST(DelEmptyDir, ARefusedQueueGives1012)
{
    CWininitBackup wininit;
    ScratchFolder scratch("delemptydir");
    WriteFile(scratch / "content.txt", "payload");
    CUninstallOperations operations;
    // Wine queues every delayed delete it is asked for, so the NT refusal is made here; on the
    // 9x family another program holding wininit.ini refuses for real.
    operations.systemCalls.moveFileEx = RefuseDelayedDelete;
    // The file is created first so that there is something to hold open. The hold matters only on
    // the 9x family, as the NT family queues through the replaced moveFileEx.
    WriteFile(restartqueue::WininitPath(), "");
    CHeldOpen wininitHolder(restartqueue::WininitPath());
    ASSERT_TRUE(wininitHolder.IsHeld());

    TraceCapture trace;
    EXPECT_EQ(kResultScheduleFailed, operations.DelEmptyDir(scratch.Path().c_str()));
    // A folder that could not be queued gains nothing from a restart, so none may be asked for.
    EXPECT_EQ(0, operations.restartNeeded);
    std::vector<std::string> expected = Strings({"Trying empty dir " + scratch.Path()});
    // Only the NT branch logs the refusal. On the 9x family the failure shows in the result alone,
    // and the log keeps its single line.
    if (operations.platformId == VER_PLATFORM_WIN32_NT)
        expected.push_back("MoveFileEx FAILED !!!!!!");
    EXPECT_EQ(expected, trace.Lines());
}

TEST(DelDir, ALinkInsideTheTreeIsNeverFollowed)
{
    // Where the link stays, its folder is queued for the restart.
    CWininitBackup wininit;
    ScratchFolder scratch("deldir");
    const std::string outside = scratch / "outside";
    MakeFolder(outside);
    MakeFolder(outside + "\\sub");
    // One file lies directly behind the link and one a level deeper, so a walk through the link
    // would show whether it stopped early or went all the way down.
    const std::string kept[] = {outside + "\\keep.txt", outside + "\\sub\\keep too.txt"};
    for (const std::string &file : kept)
        WriteFile(file, "keep");
    const std::string root = scratch / "tree";
    MakeFolder(root);
    WriteFile(root + "\\own.txt", "payload");
    // Whatever happens, the link goes before the scratch folder is cleared.
    testsupport::CHostLink hostLink(root, "link", "../outside");
    ASSERT_TRUE(hostLink.Made());
    const std::string link = hostLink.Path();
    // Makes sure the system reports the link as a folder and a reparse point at once. Were it
    // listed as a plain folder, the test would not exercise the handling of links at all.
    ASSERT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
              GetFileAttributesA(link.c_str()) &
                  (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));

    CUninstallOperations operations;
    TraceCapture trace;
    EXPECT_EQ(0, operations.DelDir(root.c_str()));
    for (const std::string &file : kept)
        EXPECT_TRUE(Exists(file)) << file;
    EXPECT_FALSE(Exists(root + "\\own.txt"));
    EXPECT_TRUE(trace.Contains("Removing link " + link + " without following it"));
    // The link's own lines name it without a separator after it. A line with link + "\" would be
    // about something behind the link, which means it was entered.
    for (const std::string &line : trace.Lines())
        EXPECT_EQ(std::string::npos, line.find(link + "\\")) << line;
    // Windows removes the link itself; Wine cannot remove a host link through any Win32 call
    // (it answers for the folder behind it, which is not empty), and that refusal is logged.
    EXPECT_TRUE(!Exists(link) ||
                trace.Contains("Failed to remove link " + link + " because of error 145"));

}

// Refuses every system-changing call and counts it: a refusal that failed could touch nothing.
int changeAttempts = 0;
BOOL WINAPI RefusePath(LPCSTR)
{
    ++changeAttempts;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
BOOL WINAPI RefuseAttributes(LPCSTR, DWORD)
{
    return RefusePath(nullptr);
}
BOOL WINAPI RefuseMove(LPCSTR, LPCSTR, DWORD)
{
    return RefusePath(nullptr);
}
// Answers with an error code instead of FALSE and a last error, as this call reports failure
// through its return value.
DWORD RefuseWininit(const char *)
{
    ++changeAttempts;
    return ERROR_ACCESS_DENIED;
}

const char *const kProtectedKeywords[] = {
    "common_files",      "program_files",       "desktop_folder",
    "common_desktop",    "common_start_menu",   "common_start_menu_programs",
    "start_menu",        "start_menu_programs", "windows_folder",
    "windows_system_drivers", "windows_system",
};

std::string UpperCase(std::string text)
{
    // Works in place on the copy passed by value, so the caller's string is unchanged. It folds
    // case by the system's rules, accented letters included, as folder names may need.
    CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

TEST(DelDir, DriveRootsAndKeywordFoldersAreRefusedUntouched)
{
    struct Refused {
        std::string path;
        std::string reason;
    };
    // The reasons are in upper case because the log's reason is raised before the comparison. "C:"
    // without a separator means the current folder on that drive, so it is refused as relative and
    // not as a root.
    std::vector<Refused> paths = {
        {"C:\\", "IT IS THE ROOT OF A DRIVE OR SHARE C:\\"},
        {"Z:\\", "IT IS THE ROOT OF A DRIVE OR SHARE Z:\\"},
        {"C:", "A RELATIVE PATH, WHICH WOULD DEPEND ON THE CURRENT FOLDER"},
    };
    size_t resolved = 0;
    for (const char *keyword : kProtectedKeywords) {
        CUninstallOperations lookup;
        std::string folder;
        // The common folders have no path on the 9x family, and a Windows 98 prefix has no
        // SYSTEM\\drivers folder.
        if (lookup.GetSpecialFolder(keyword, folder) != 0 || !Exists(folder))
            continue;
        ++resolved;
        // Named by the long form of the folder, however the item wrote it.
        char longForm[MAX_PATH];
        // The refusal names the folder in its long form even when the item gave the short one, so
        // the expected text is built from that form for all the variants below.
        ASSERT_NE(0u, GetLongPathNameA(folder.c_str(), longForm, MAX_PATH)) << folder;
        std::string reason =
            UpperCase(std::string("it is or holds the protected folder ") + longForm);
        // The same folder in four spellings: as the system gives it, with a separator, in upper
        // case and in short form. A comparison of plain text would miss some of them, and each
        // must meet the same refusal.
        for (const std::string &form :
             {folder, folder + "\\", UpperCase(folder), ShortPath(folder)})
            paths.push_back({form, reason});
    }
    // Keeps the test from passing because most keywords were skipped. Of the eleven, up to four
    // may have no folder on a given system.
    EXPECT_GE(resolved, 7u);

    for (const Refused &refused : paths) {
        const std::string &path = refused.path;
        CUninstallOperations operations;
        operations.systemCalls.deleteFile = RefusePath;
        operations.systemCalls.removeDirectory = RefusePath;
        operations.systemCalls.setFileAttributes = RefuseAttributes;
        operations.systemCalls.moveFileEx = RefuseMove;
        operations.systemCalls.addWininitDelete = RefuseWininit;
        changeAttempts = 0;
        TraceCapture trace;
        EXPECT_EQ(kResultProtectedFolder, operations.DelDir(path.c_str())) << path;
        EXPECT_EQ(0, changeAttempts) << path;
        // The folder is named as the system first gave it, in whatever case that was.
        std::vector<std::string> lines = trace.Lines();
        // Two lines exactly: the attempt and the refusal. The count is asserted because both are
        // read by index next.
        ASSERT_EQ(2u, lines.size()) << path;
        EXPECT_EQ("Trying dir " + path, lines[0]);
        // "Refusing to remove " has 19 characters and ": " has 2, hence 21 plus the path. For
        // "C:\" the head is 24 characters long; it is compared as written, and only the reason
        // after it is raised to upper case.
        size_t head = 21 + path.size();
        EXPECT_EQ("Refusing to remove " + path + ": " + refused.reason,
                  lines[1].substr(0, head) + UpperCase(lines[1].substr(head)));
        EXPECT_EQ(0, operations.restartNeeded);
    }
}

TEST(DelDirIfEmpty, GoesOnlyWhenItHoldsNothing)
{
    const struct {
        const char *what;
        std::vector<std::string> content;  // below the folder; a name ending in "\\" is a folder
        int result;
        const char *held;                  // what the log says it holds
    } cases[] = {
        {"empty", {}, 0, nullptr},
        {"with a file", {"readme.txt"}, 1030, "readme.txt"},
        {"with an empty folder", {"Other Product\\"}, 1030, "Other Product"},
        {"with another product's folder and more",
         {"Other Product\\", "Other Product\\other.exe", "shared.dll"}, 1030,
         "Other Product and 1 more entry"},
    };
    // Only direct entries count for the log. In the last case the folder holds "Other Product" and
    // "shared.dll", while other.exe lies a level deeper, so the text names the first and adds "1
    // more entry" although three names were created.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch("ifempty");
        const std::string folder = scratch / "Vendor";
        MakeFolder(folder);
        for (const std::string &entry : c.content) {
            // The ending decides what is made. A folder has to be listed before the files inside
            // it, as "Other Product\" is before "Other Product\other.exe".
            if (entry.back() == '\\')
                MakeFolder(folder + "\\" + entry.substr(0, entry.size() - 1));
            else
                WriteFile(folder + "\\" + entry, "kept");
        }
        CUninstallOperations operations;
        TraceCapture trace;
        EXPECT_EQ(c.result, operations.DelDirIfEmpty(folder.c_str()));
        // Ties the result to the disk: the folder is gone exactly when the result is 0, and any
        // other result must have left it in place.
        EXPECT_EQ(c.result != 0, Exists(folder));
        for (const std::string &entry : c.content)
            EXPECT_TRUE(Exists(folder + "\\" + entry)) << entry;
        std::vector<std::string> expected = {"Trying dir " + folder + " if it is empty"};
        if (c.held != nullptr)
            expected.push_back("Keeping " + folder + "\\: not empty: it holds " + c.held);
        else
            expected.insert(expected.end(), {"Trying empty dir " + folder + "\\",
                                             "Succeded deleting empty dir " + folder + "\\"});
        EXPECT_EQ(expected, trace.Lines());
        EXPECT_EQ(0, operations.restartNeeded);
    }
}

TEST(DelDirIfEmpty, WhatIsNoFolderOrProtectedStays)
{
    ScratchFolder scratch("ifempty");
    std::string file = scratch / "file.txt";
    WriteFile(file, "payload");
    CUninstallOperations operations;
    operations.systemCalls.removeDirectory = RefusePath;
    operations.systemCalls.setFileAttributes = RefuseAttributes;
    operations.systemCalls.moveFileEx = RefuseMove;
    operations.systemCalls.addWininitDelete = RefuseWininit;
    changeAttempts = 0;
    EXPECT_EQ(kResultNotAFolder, operations.DelDirIfEmpty(file.c_str()));
    EXPECT_EQ(kResultNotAFolder, operations.DelDirIfEmpty((scratch / "missing").c_str()));
    // An empty folder a keyword names stays as surely as a full one.
    std::string programFiles;
    ASSERT_EQ(0, operations.GetSpecialFolder("program_files", programFiles));
    // The expected answer is the protected one, not the one for a folder that holds something.
    // Protection thus decides before the content does.
    for (const std::string &path : {std::string("C:\\"), programFiles})
        EXPECT_EQ(kResultProtectedFolder, operations.DelDirIfEmpty(path.c_str())) << path;
    // The counter was set to 0 once, so this covers all the calls above together: two names that
    // are no folder and two protected folders.
    EXPECT_EQ(0, changeAttempts);
    EXPECT_TRUE(Exists(file));
}

TEST(DelDirIfEmpty, AFolderHoldingOnlyWhatThisRunQueuedIsQueuedAfterIt)
{
    CWininitBackup wininit;
    ScratchFolder scratch("ifempty");
    const std::string vendor = scratch / "Vendor";
    const std::string product = vendor + "\\Product";
    MakeFolder(vendor);
    MakeFolder(product);
    const std::string inUse = product + "\\in use.dll";
    WriteFile(inUse, "payload");
    CHeldOpen holder(inUse);
    ASSERT_TRUE(holder.IsHeld());
    // Another vendor folder whose file an earlier run queued: this run knows nothing of it.
    const std::string other = scratch / "Other vendor";
    MakeFolder(other);
    const std::string queuedBefore = other + "\\queued before.dll";
    WriteFile(queuedBefore, "payload");
    CHeldOpen otherHolder(queuedBefore);
    ASSERT_TRUE(otherHolder.IsHeld());
    // A separate object plays the earlier run. What a run has queued is remembered by its own
    // object, so the one created next does not count this file as its own, although the system's
    // queue holds it.
    CUninstallOperations earlier;
    ASSERT_EQ(kResultScheduledAtRestart, earlier.DelFile(queuedBefore.c_str()));

    CUninstallOperations operations;
    // Queues the file and then Product, which leaves Vendor holding nothing but what this object
    // has already queued.
    ASSERT_EQ(0, operations.DelDir(product.c_str()));
    // Begun only after the product's removal, so the lines checked below come from the
    // DelDirIfEmpty calls.
    TraceCapture trace;
    // Unlike DelDir, which gives 0 for queued work, this reports the wait in its result.
    EXPECT_EQ(kResultScheduledAtRestart, operations.DelDirIfEmpty(vendor.c_str()));
    // A later item for the same folder finds it waiting already, and queues nothing more.
    EXPECT_EQ(kResultScheduledAtRestart, operations.DelDirIfEmpty(vendor.c_str()));
    EXPECT_EQ(kResultFolderNotEmpty, operations.DelDirIfEmpty(other.c_str()));
    EXPECT_TRUE(trace.Contains(vendor + "\\ holds only what waits for the restart"));
    EXPECT_TRUE(trace.Contains("Keeping " + other + "\\: not empty: it holds queued before.dll"));

    // The vendor folder follows what it holds in the queue; the 9x family has short forms.
    bool nineX = operations.platformId == VER_PLATFORM_WIN32_WINDOWS;
    std::vector<std::string> expected =
        nineX ? Strings({ShortPath(inUse), ShortPath(product) + "\\", ShortPath(vendor) + "\\"})
              : Strings({inUse, product + "\\", vendor + "\\"});
    std::vector<std::string> queued = QueuedDeletes();
    auto first = std::find(queued.begin(), queued.end(), expected[0]);
    ASSERT_NE(queued.end(), first) << expected[0];
    // Compares everything from the file's entry to the end of the queue, so a second entry for
    // Vendor from the repeated call would fail here. The earlier run's file was queued before
    // these and is passed over by the search.
    EXPECT_EQ(expected, std::vector<std::string>(first, queued.end()));
    EXPECT_FALSE(IsQueued(nineX ? ShortPath(other) + "\\" : other + "\\"));

    holder.Release();
    otherHolder.Release();
    ASSERT_TRUE(RestartSession());
    EXPECT_FALSE(Exists(inUse));
    EXPECT_FALSE(Exists(queuedBefore));
    // The other folder is empty after the restart but was never queued, so it remains: being kept
    // once is final for that run.
    EXPECT_TRUE(Exists(other));
    // Wine carries out the "NUL=" entries of wininit.ini for files only.
    if (!nineX) {
        EXPECT_FALSE(Exists(vendor));
    }
}

TEST(DelDir, AFolderBelowAKeywordFolderIsRemovedAsUsual)
{
    CUninstallOperations operations;
    std::string programFiles;
    ASSERT_EQ(0, operations.GetSpecialFolder("program_files", programFiles));
    // The folder lies in the real Program Files folder of the system under test, so its name is
    // made unique to keep clear of anything already there.
    std::string folder = programFiles + "\\" + testsupport::UniqueName("below");
    MakeFolder(folder);
    WriteFile(folder + "\\x.dll", "payload");
    // Confirms that the setup worked. If nothing had been created there, the check that the folder
    // is gone would prove nothing.
    ASSERT_TRUE(Exists(folder + "\\x.dll"));

    EXPECT_EQ(0, operations.DelDir(folder.c_str()));
    EXPECT_FALSE(Exists(folder));
    // No ScratchFolder owns this folder, so the test clears it itself. The checks above do not
    // leave the test when they fail, and a removal that went wrong is still tidied up.
    RemoveTree(folder);
}

}  // namespace
