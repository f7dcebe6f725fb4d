// Restore handed a table of system calls in which one write fails as a full disk or a denied
// key would: the failure is named on its part's line, the item fails, nothing of it is left
// half-made, and the other item still comes back. A restart queue that cannot be rewritten is
// named too, and nothing is told as taken out of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "BackupRestore.h"
#include "ComparablePaths.h"
#include "RestartQueue.h"
#include "RestartQueueEdit.h"
#include "RunBackup.h"
#include "SystemCalls.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

namespace {

using testsupport::Exists;
using testsupport::ScratchFolder;
using testsupport::ScratchKey;
using testsupport::UniqueName;
using testsupport::WriteFile;

int refusedCalls = 0;

BOOL Refuse()
{
    ++refusedCalls;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

BOOL WINAPI RefuseCreateDirectory(LPCSTR, LPSECURITY_ATTRIBUTES)
{
    return Refuse();
}

HANDLE WINAPI RefuseCreateFile(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE)
{
    Refuse();
    return INVALID_HANDLE_VALUE;
}

HANDLE RefuseCreateFileIn(HANDLE, const wchar_t *, LPCSTR, DWORD, DWORD, DWORD, DWORD)
{
    Refuse();
    return INVALID_HANDLE_VALUE;
}

BOOL WINAPI RefuseWriteFile(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED)
{
    return Refuse();
}

BOOL WINAPI RefuseSetFileTime(HANDLE, const FILETIME *, const FILETIME *, const FILETIME *)
{
    return Refuse();
}

LONG WINAPI RefuseCreateKey(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                            PHKEY, LPDWORD)
{
    Refuse();
    return ERROR_ACCESS_DENIED;
}

LONG WINAPI RefuseSetValue(HKEY, LPCSTR, DWORD, DWORD, const BYTE *, DWORD)
{
    Refuse();
    return ERROR_ACCESS_DENIED;
}

LONG WINAPI RefuseSetValueW(HKEY, LPCWSTR, DWORD, DWORD, const BYTE *, DWORD)
{
    Refuse();
    return ERROR_ACCESS_DENIED;
}

// A folder holding one file and a key holding one value, each removed as a run removes it,
// with its backup.
class RemovedWithBackup {
public:
    RemovedWithBackup()
        : scratch("restore-fault"), tree(scratch / "Corvantis"),
          key(HKEY_CURRENT_USER, "Software\\" + UniqueName("RestoreFault"))
    {
        testsupport::MakeFolder(tree);
        WriteFile(tree + "\\readme.txt", "read me");
        key.SetString("InstallDir", tree);
    }

    // False, with an added failure, when the removal or its backup did not go as a run's.
    bool Remove()
    {
        CRunBackup backup;
        std::string why;
        if (!backup.Open(scratch / "backup", "C:\\Tools\\config.xml", why)) {
            ADD_FAILURE() << why;
            return false;
        }
        bool saved = backup.SaveFile(tree + "\\readme.txt").proceed &&
                     DeleteFileA((tree + "\\readme.txt").c_str()) &&
                     backup.SaveFolder(tree).proceed && RemoveDirectoryA(tree.c_str());
        backup.EndItem(kManifestFolder, tree, "", kManifestRemoved, "");
        saved = saved && backup.SaveKey(HKEY_CURRENT_USER, key.SubKey(), false).proceed;
        key.Delete();
        backup.EndItem(kManifestKey, "HKEY_CURRENT_USER\\" + key.SubKey(), "", kManifestRemoved,
                       "");
        backup.Finish();
        EXPECT_TRUE(saved && !Exists(tree) && !key.Exists());
        return saved;
    }

    ScratchFolder scratch;
    std::string tree;
    ScratchKey key;
};

struct FaultCase {
    const char *call;
    std::function<void(SystemCalls &)> refuse;
    // The line of the part that could not be written.
    std::function<std::string(const RemovedWithBackup &)> failedLine;
    // Whether that part is absent after the restore, as it should be.
    std::function<bool(const RemovedWithBackup &)> absent;
    // The failed items on the 9x family, where wininit.ini is opened to be edited through the
    // same call as a file restored: the restart queue fails with it.
    size_t failedOn9x = 1;
};

std::string FileLine(const RemovedWithBackup &run)
{
    return "Failed\tfile " + run.tree + "\\readme.txt: error 5";
}

bool FileAbsent(const RemovedWithBackup &run)
{
    return !Exists(run.tree + "\\readme.txt");
}

TEST(RestoreFault, EachWriteThatFailsIsNamedAndLeavesNothingHalfMade)
{
    const FaultCase kCases[] = {
        {"createDirectory",
         [](SystemCalls &calls) { calls.createDirectory = RefuseCreateDirectory; },
         [](const RemovedWithBackup &run) { return "Failed\tfolder " + run.tree + ": error 5"; },
         [](const RemovedWithBackup &run) { return !Exists(run.tree); }},
        // A file is opened by name or, on the NT family, inside its open folder.
        {"createFile",
         [](SystemCalls &calls) {
             calls.createFile = RefuseCreateFile;
             calls.createFileIn = calls.createFileIn != nullptr ? RefuseCreateFileIn : nullptr;
         },
         FileLine, FileAbsent, 2},
        {"writeFile", [](SystemCalls &calls) { calls.writeFile = RefuseWriteFile; }, FileLine,
         FileAbsent},
        {"setFileTime", [](SystemCalls &calls) { calls.setFileTime = RefuseSetFileTime; }, FileLine,
         FileAbsent},
        {"regCreateKeyEx", [](SystemCalls &calls) { calls.regCreateKeyEx = RefuseCreateKey; },
         [](const RemovedWithBackup &run) {
             return "Failed\tkey HKEY_CURRENT_USER\\" + run.key.SubKey() + ": error 5";
         },
         [](const RemovedWithBackup &run) { return !run.key.Exists(); }},
        {"regSetValueEx", [](SystemCalls &calls) { calls.regSetValueEx = RefuseSetValue; },
         [](const RemovedWithBackup &run) {
             return "Failed\tvalue \"InstallDir\" of HKEY_CURRENT_USER\\" + run.key.SubKey() +
                    ": error 5";
         },
         [](const RemovedWithBackup &run) { return !run.key.HasValue("InstallDir"); }},
    };
    for (const FaultCase &c : kCases) {
        SCOPED_TRACE(c.call);
        RemovedWithBackup run;
        ASSERT_TRUE(run.Remove());
        SystemCalls calls = RealSystemCalls();
        c.refuse(calls);
        refusedCalls = 0;

        RestoreOutcome outcome;
        std::string why;
        ASSERT_TRUE(RestoreBackup(run.scratch / "backup", false, calls, outcome, why)) << why;

        EXPECT_GT(refusedCalls, 0);
        std::vector<std::string> lines;
        for (const RestoreLine &line : outcome.lines)
            lines.push_back(RestoreLineText(line));
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.failedLine(run)), lines.end())
            << testing::PrintToString(lines);
        bool family9x = GetPlatformId() == VER_PLATFORM_WIN32_WINDOWS;
        EXPECT_EQ(family9x ? c.failedOn9x : 1u, outcome.itemsFailed);
        EXPECT_EQ(1u, outcome.itemsBack);
        EXPECT_TRUE(c.absent(run));
    }
}

// The same restore with the real calls puts both items back: the failures above are the
// refused call's alone.
TEST(RestoreFault, TheRealCallsPutBothItemsBack)
{
    RemovedWithBackup run;
    ASSERT_TRUE(run.Remove());
    RestoreOutcome outcome;
    std::string why;
    ASSERT_TRUE(RestoreBackup(run.scratch / "backup", false, RealSystemCalls(), outcome, why))
        << why;
    EXPECT_EQ(0u, outcome.itemsFailed);
    EXPECT_EQ(2u, outcome.itemsBack);
    EXPECT_EQ("read me", testsupport::ReadFile(run.tree + "\\readme.txt"));
    EXPECT_TRUE(run.key.HasValue("InstallDir"));
}

// A file in use at the run, saved and queued for the restart, and a decoy someone else queued:
// restore finds the file in place, and rewriting the queue without its entry is refused.
TEST(RestoreFault, AQueueThatCannotBeRewrittenIsNamedAndKeepsItsEntries)
{
    restartqueue::CWininitBackup wininit;
    ScratchFolder scratch("restore-queue-fault");
    const std::string busy = scratch / "busy.dll";
    const std::string decoy = scratch / "decoy.dll";
    WriteFile(busy, "loaded library");
    WriteFile(decoy, "queued by someone else");
    CRunBackup backup;
    std::string why;
    ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;
    ASSERT_TRUE(backup.SaveFile(busy).proceed);
    CUninstallOperations operations;
    ASSERT_EQ(kResultScheduledAtRestart, operations.ScheduleRemovalAtRestart(busy.c_str()));
    backup.EndItem(kManifestFile, busy, "", kManifestQueued, "in use");
    ASSERT_EQ(kResultScheduledAtRestart, operations.ScheduleRemovalAtRestart(decoy.c_str()));
    backup.Finish();

    // The NT family's queue is a registry value set with the wide call, the 9x family's a file.
    SystemCalls calls = RealSystemCalls();
    calls.regSetValueExW = RefuseSetValueW;
    calls.writeFile = RefuseWriteFile;
    refusedCalls = 0;
    RestoreOutcome refused;
    ASSERT_TRUE(RestoreBackup(scratch / "backup", false, calls, refused, why)) << why;
    EXPECT_EQ(1, refusedCalls);
    std::vector<std::string> lines;
    for (const RestoreLine &line : refused.lines)
        lines.push_back(RestoreLineText(line));
    EXPECT_EQ((std::vector<std::string>{"In place\tfile " + busy + ": 1 still in place",
                                        "Failed\tthe restart queue: its entries for what is "
                                        "back could not be taken out (error 5)"}),
              lines);
    EXPECT_TRUE(refused.unqueued.empty());
    EXPECT_EQ(1u, refused.itemsFailed);

    // The entry is still there: the real calls take it out.
    RestoreOutcome again;
    ASSERT_TRUE(RestoreBackup(scratch / "backup", false, again, why)) << why;
    ASSERT_EQ(1u, again.unqueued.size());
    EXPECT_EQ(ComparablePath(busy), ComparablePath(again.unqueued[0]));
    EXPECT_EQ(0u, again.itemsFailed);
    std::vector<std::string> dropped;
    EXPECT_EQ(0u, DropQueuedDeletions({ComparablePath(decoy)}, dropped));
}

}  // namespace
