// File removal under Wine: real files with attributes, files in use, marked files, and the
// restart queue of the running platform family carried out by a session restart.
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
using testsupport::ScratchFolder;
using testsupport::TraceCapture;
using testsupport::WriteFile;

namespace {

// The match is on the whole string and minds case, so a caller must pass the path in the very form
// the queue holds: long or short, as the platform family writes it.
bool IsQueued(const std::string &path)
{
    std::vector<std::string> queued = QueuedDeletes();
    return std::find(queued.begin(), queued.end(), path) != queued.end();
}

// Gives a braced list a type: EXPECT_EQ is a macro around templates and cannot take a bare list,
// whose commas would also split its arguments.
std::vector<std::string> Strings(std::initializer_list<std::string> items)
{
    return std::vector<std::string>(items);
}

struct AttributeCase {
    const char *name;
    DWORD attributes;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// struct would be dumped as raw bytes, a pointer among them.
void PrintTo(const AttributeCase &each, std::ostream *out)
{
    *out << each.name;
}

class DelFileAttributes : public testing::TestWithParam<AttributeCase> {};

TEST_P(DelFileAttributes, DeletesAtOnceWhateverTheAttributes)
{
    ScratchFolder folder("delfile");
    std::string file = folder / "x.dll";
    WriteFile(file, "payload");
    // Set after the content is written, since a read-only file cannot be opened for writing.
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), GetParam().attributes));

    CUninstallOperations operations;
    TraceCapture trace;
    EXPECT_EQ(0, operations.DelFile(file.c_str()));
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(0, operations.restartNeeded);
    // These two lines are the whole log, so clearing an attribute or trying again may not add a
    // line of its own.
    EXPECT_EQ(Strings({"Trying file " + file, "Succeeded deleting " + file}), trace.Lines());
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, DelFileAttributes,
    testing::Values(AttributeCase{"Normal", FILE_ATTRIBUTE_NORMAL},
                    AttributeCase{"ReadOnly", FILE_ATTRIBUTE_READONLY},
                    AttributeCase{"Hidden", FILE_ATTRIBUTE_HIDDEN},
                    AttributeCase{"System", FILE_ATTRIBUTE_SYSTEM},
                    AttributeCase{"AllThree", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                  FILE_ATTRIBUTE_SYSTEM}),
    [](const testing::TestParamInfo<AttributeCase> &each) { return each.param.name; });

TEST(DelFile, NamesThatNameNothingGive1006AndOnlyTheFirstLine)
{
    ScratchFolder folder("delfile");
    // Windows fails these paths with different errors, yet DelFile answers all four alike. The
    // last name has 300 + 4 = 304 characters, past the 260 of MAX_PATH.
    const std::string paths[] = {
        folder / "missing.dll",                  // file missing
        folder / "nofolder\\missing.dll",        // its folder missing
        folder / "bad<name>.dll",                // invalid name
        folder / (std::string(300, 'a') + ".dll"),  // longer than any path may be
    };
    for (const std::string &path : paths) {
        // A new object for each path, because restartNeeded is kept in the object and one
        // scheduled removal would show in the checks after it.
        CUninstallOperations operations;
        TraceCapture trace;
        EXPECT_EQ(kResultNotFound, operations.DelFile(path.c_str())) << path;
        EXPECT_EQ(Strings({"Trying file " + path}), trace.Lines()) << path;
        EXPECT_EQ(0, operations.restartNeeded) << path;
        EXPECT_FALSE(IsQueued(path)) << path;
    }
}

TEST(DelFile, AFolderGives1013AndStays)
{
    ScratchFolder folder("delfile");
    CUninstallOperations operations;
    TraceCapture trace;
    EXPECT_EQ(kResultIsAFolder, operations.DelFile(folder.Path().c_str()));
    EXPECT_TRUE(Exists(folder.Path()));
    EXPECT_EQ(Strings({"Trying file " + folder.Path()}), trace.Lines());
}

TEST(DelFile, AFileInUseIsQueuedAndGoneAfterTheRestart)
{
    CWininitBackup wininit;
    ScratchFolder folder("delfile");
    std::string file = folder / "in use.dll";
    WriteFile(file, "payload");
    CHeldOpen holder(file);
    // Without a real hold DelFile would delete the file at once and the test would say nothing
    // about the queue.
    ASSERT_TRUE(holder.IsHeld());

    CUninstallOperations operations;
    TraceCapture trace;
    EXPECT_EQ(kResultScheduledAtRestart, operations.DelFile(file.c_str()));
    EXPECT_EQ(1, operations.restartNeeded);
    EXPECT_TRUE(Exists(file));
    EXPECT_EQ(Strings({"Trying file " + file, "Will delete " + file + " the hard way after restart"}),
              trace.Lines());
    // The NT queue holds the long path; wininit.ini on the 9x family holds the short one.
    std::string queued = operations.platformId == VER_PLATFORM_WIN32_WINDOWS ? ShortPath(file)
                                                                              : file;
    EXPECT_TRUE(IsQueued(queued)) << queued;

    // The hold has to end before the restart is played out, or the open file would resist the
    // queued deletion just as it resisted DelFile.
    holder.Release();
    ASSERT_TRUE(RestartSession());
    EXPECT_FALSE(Exists(file));
    EXPECT_FALSE(IsQueued(queued));
}

TEST(DelFile, AMarkedFileIsOnlyQueuedWithItsFolderInShortForm)
{
    CWininitBackup wininit;
    ScratchFolder folder("delfile long folder");
    std::string file = folder / "drv.sys";
    // The marker stands in the path handed over, not in a name on disk: the file there is drv.sys,
    // and DelFile has to cut the five signs out to reach it.
    std::string marked = folder / "#####drv.sys";
    WriteFile(file, "payload");
    std::string shortFolder = ShortPath(folder.Path());
    // The long name with spaces must really have a different short form here; were the two equal,
    // the test could not tell which one was queued.
    ASSERT_NE(folder.Path(), shortFolder);
    std::string scheduled = shortFolder + "\\drv.sys";

    CUninstallOperations operations;
    TraceCapture trace;
    EXPECT_EQ(kResultScheduledAtRestart, operations.DelFile(marked.c_str()));
    EXPECT_EQ(1, operations.restartNeeded);
    EXPECT_TRUE(Exists(file)) << "a marked file is never deleted at once";
    EXPECT_EQ(Strings({"Trying file " + marked,
                       marked + " is a special file to be deleted after restart",
                       "The file has been renamed:" + file,
                       "Will delete " + scheduled + " the hard way after restart"}),
              trace.Lines());
    // On the 9x family the entry is the short form of the whole path, on the NT family the short
    // folder with the file name as given.
    EXPECT_TRUE(IsQueued(operations.platformId == VER_PLATFORM_WIN32_WINDOWS
                             ? ShortPath(file)
                             : scheduled));

    ASSERT_TRUE(RestartSession());
    EXPECT_FALSE(Exists(file));
}

TEST(DelFile, MarkedPathsThatCannotBePrepared)
{
    ScratchFolder folder("delfile");
    std::string missingFolder = folder / "missing";
    struct Case {
        std::string path;
        // An empty list means that the error number is left open and the test checks just how the
        // line begins, as for the folder name of 300 letters. The first case accepts error 2 or 3,
        // since either can be reported for a folder that is not there.
        std::vector<std::string> lastLine;  // the line the refusal logs
    };
    const Case cases[] = {
        {missingFolder + "\\#####x.dll",
         Strings({"GetShortPath (" + missingFolder + ") failed with error 3",
                  "GetShortPath (" + missingFolder + ") failed with error 2"})},
        {folder / (std::string(300, 'a') + "\\#####x.dll"), Strings({})},
    };
    for (const Case &each : cases) {
        CUninstallOperations operations;
        TraceCapture trace;
        EXPECT_EQ(kResultNotFound, operations.DelFile(each.path.c_str())) << each.path;
        EXPECT_EQ(0, operations.restartNeeded);
        std::vector<std::string> lines = trace.Lines();
        ASSERT_EQ(4u, lines.size()) << each.path;
        if (each.lastLine.empty())
            EXPECT_EQ(0u, lines[3].find("GetShortPath (")) << lines[3];
        else
            EXPECT_NE(each.lastLine.end(),
                      std::find(each.lastLine.begin(), each.lastLine.end(), lines[3]))
                << lines[3];
    }
}

TEST(DelFile, AnUnknownPlatformQueuesNothing)
{
    CWininitBackup wininit;
    ScratchFolder folder("delfile");
    std::string file = folder / "in use.dll";
    WriteFile(file, "payload");
    // The hold rules out an immediate deletion, so DelFile has to turn to the queue, whose form
    // depends on the platform.
    CHeldOpen holder(file);

    CUninstallOperations operations;
    operations.platformId = kResultVersionQueryFailed;
    EXPECT_EQ(kResultUnknownPlatform, operations.DelFile(file.c_str()));
    EXPECT_EQ(0, operations.restartNeeded);
    // Both spellings are looked for, because the NT queue would hold the long path and wininit.ini
    // the short one.
    EXPECT_FALSE(IsQueued(file));
    EXPECT_FALSE(IsQueued(ShortPath(file)));
}

TEST(ScheduleRemovalAtRestart, ARefusedQueueGives1012AndNoRestart)
{
    CWininitBackup wininit;
    CUninstallOperations operations;
    std::string path;
    ScratchFolder folder("schedule");
    std::string file = folder / "x.dll";
    WriteFile(file, "payload");
    // Real refusals: on the NT family a path beyond the path size, on the 9x family a
    // wininit.ini that another program holds open.
    WriteFile(restartqueue::WininitPath(), "");
    // Each family gets its own obstacle: the held wininit.ini matters on the 9x family, the name
    // of 300 letters on the NT family. The file is written before it is held, so that there is
    // something to hold.
    CHeldOpen wininitHolder(restartqueue::WininitPath());
    ASSERT_TRUE(wininitHolder.IsHeld());
    path = operations.platformId == VER_PLATFORM_WIN32_WINDOWS ? file
                                                               : folder / std::string(300, 'a');
    EXPECT_EQ(kResultScheduleFailed, operations.ScheduleRemovalAtRestart(path.c_str()));
    EXPECT_EQ(0, operations.restartNeeded);
}

// A marked name is judged once its marker is cut out: a name without a folder is no path to
// queue, a folder that is not there has no short form, and what is left relative is refused.
TEST(DelFile, AMarkedRelativeNameGoesThroughTheMarkerFirst)
{
    ScratchFolder folder("delfile");
    MakeFolder(folder / "sub");
    WriteFile(folder / "here.dll", "x");
    WriteFile(folder / "sub\\here.dll", "x");
    char previous[MAX_PATH] = {};
    // The current folder belongs to the whole process, so the old one is kept and put back before
    // the test ends; otherwise later tests would resolve relative names here.
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    // Traced: #####here.dll is cut to here.dll and has no folder to shorten; gone has no short
    // form; sub has one, so that path gets furthest and is refused for being relative. Both real
    // files exist, so nothing but these refusals keeps them from being removed or queued.
    const struct {
        std::string path;
        int result;
        std::vector<std::string> endings;  // the last line, one of these
    } cases[] = {
        {"#####here.dll", kResultNotFound, Strings({"here.dll is not a valid path"})},
        {"gone\\#####here.dll", kResultNotFound,
         Strings({"GetShortPath (gone) failed with error 2",
                  "GetShortPath (gone) failed with error 3"})},
        {"sub\\#####here.dll", kResultProtectedFolder,
         Strings({"Refusing to remove sub\\here.dll: a relative path, which would depend on the "
                  "current folder"})},
    };
    for (const auto &c : cases) {
        CUninstallOperations operations;
        TraceCapture trace;
        EXPECT_EQ(c.result, operations.DelFile(c.path.c_str())) << c.path;
        std::string cut = c.path;
        cut.erase(cut.find("#####"), 5);
        std::vector<std::string> lines = trace.Lines();
        ASSERT_EQ(4u, lines.size()) << c.path;
        EXPECT_EQ(Strings({"Trying file " + c.path,
                           c.path + " is a special file to be deleted after restart",
                           "The file has been renamed:" + cut}),
                  Strings({lines[0], lines[1], lines[2]}));
        EXPECT_NE(c.endings.end(), std::find(c.endings.begin(), c.endings.end(), lines[3]))
            << lines[3];
        EXPECT_EQ(0, operations.restartNeeded) << c.path;
    }
    // Done before the scratch folder goes, since Windows will not remove a folder that is a
    // process's current one.
    SetCurrentDirectoryA(previous);
    EXPECT_FALSE(IsQueued(folder / "here.dll"));
    EXPECT_FALSE(IsQueued(folder / "sub\\here.dll"));
    EXPECT_TRUE(Exists(folder / "here.dll"));
    EXPECT_TRUE(Exists(folder / "sub\\here.dll"));
}

}  // namespace

namespace {

// A path the system would read against the current folder, or a device's, is refused before
// anything is looked at; the device prefixes that lead to a drive reach the file as named.
TEST(DelFile, ARelativeOrDevicePathIsRefusedAndADrivePrefixReachesTheFile)
{
    ScratchFolder folder("delfile");
    WriteFile(folder / "here.dll", "x");
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.Path().c_str()));
    const char *const relative = "a relative path, which would depend on the current folder";
    const char *const device = "a device path that names no folder of a drive or share";
    // Built from a scratch folder such as C:\tmp\x, the third path is \tmp\x\here.dll, rooted on
    // the current drive, and the fourth is C:here.dll, taken from that drive's current folder.
    // With the current folder set above, the first four would all lead to the real here.dll, so
    // its survival shows the refusal at work.
    struct Refused {
        std::string path;
        const char *reason;
    } const refused[] = {
        {"here.dll", relative},
        {".\\here.dll", relative},
        {"\\" + folder.Path().substr(3) + "\\here.dll", relative},
        {folder.Path().substr(0, 2) + "here.dll", relative},
        {"\\\\.\\PhysicalDrive0", device},
        {"\\\\?\\Volume{12345678-1234-1234-1234-123456789abc}\\here.dll", device},
    };
    for (const Refused &c : refused) {
        CUninstallOperations operations;
        TraceCapture trace;
        EXPECT_EQ(kResultProtectedFolder, operations.DelFile(c.path.c_str())) << c.path;
        EXPECT_EQ(Strings({"Trying file " + c.path,
                           "Refusing to remove " + c.path + ": " + c.reason}),
                  trace.Lines());
        EXPECT_TRUE(Exists(folder / "here.dll")) << c.path;
    }
    SetCurrentDirectoryA(previous);

    std::string slashed = folder / "slashed.dll";
    for (char &c : slashed)
        if (c == '\\')
            c = '/';
    // The / binds tighter than the +, so each prefix goes in front of the finished path. The
    // second one is written with forward slashes throughout.
    const std::string reached[] = {"\\\\?\\" + folder / "here.dll", "//?/" + slashed,
                                   "\\??\\" + folder / "prefixed.dll"};
    for (const std::string &file : {folder / "here.dll", folder / "slashed.dll",
                                    folder / "prefixed.dll"})
        WriteFile(file, "x");
    for (const std::string &path : reached) {
        CUninstallOperations operations;
        EXPECT_EQ(kResultDone, operations.DelFile(path.c_str())) << path;
    }
    // Looked up by their plain names, which shows that the prefixed paths led to these very files.
    EXPECT_FALSE(Exists(folder / "here.dll"));
    EXPECT_FALSE(Exists(folder / "slashed.dll"));
    EXPECT_FALSE(Exists(folder / "prefixed.dll"));
}

}  // namespace
