// The recording calls under the real primitives: each run path is followed as in a run, the
// operations report what each item would come to, and nothing on the machine changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BackupEstimate.h"
#include "ChangeRecorder.h"
#include "ComparablePaths.h"
#include "ConsoleProgram.h"
#include "EngineHarness.h"
#include "FoundTargets.h"
#include "GuardedCalls.h"
#include "ItemLines.h"
#include "ItemWording.h"
#include "RestartQueue.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

namespace {

using testsupport::Exists;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

using Lines = std::vector<std::string>;

// Runs uninstall operations whose system calls are answered by a recorder, and checks the result
// codes and report lines while files, keys and processes stay as they were. The fixture's
// operations object is the shared state: the recorder is built over it, and an observer on it
// turns items into lines that a test takes and compares. What one item removes on paper is gone
// for the items after it, so their order matters. Files held open stand for programs in use, and
// some tests then make the real change beside the holder to compare the two answers.
OperationRequest Request(const std::string &first, const std::string &second = "",
                         const std::string &third = "")
{
    OperationRequest request;
    request.first = first;
    request.second = second;
    request.third = third;
    return request;
}

// An operations object whose calls are recorded, with the preview's item lines watching it.
class RecordedOperations : public ::testing::Test {
protected:
    RecordedOperations() : folder_("recorded"), lines_(true), recorder_(operations_)
    {
        operations_.AddObserver(&lines_);
    }
    // The observer is taken off while both objects are still alive, since members are destroyed
    // after this body has run.
    ~RecordedOperations() override { operations_.RemoveObserver(&lines_); }

    int Item(const char *opCode, const OperationRequest &request)
    {
        return operations_.ExecuteOperation(opCode, request);
    }
    // Taking also empties the store, which lets a test with a loop compare the lines of one round
    // at a time.
    Lines Taken() { return lines_.Take(); }
    std::vector<std::string> Queued() { return restartqueue::QueuedDeletes(); }

    // The order of these members matters. The recorder is built last, from an operations object
    // that already exists, and is destroyed first, while that object is still there; the folder
    // goes last.
    ScratchFolder folder_;
    CUninstallOperations operations_;
    CItemLines lines_;
    CChangeRecorder recorder_;
};

// The queue may name a file by its short form, so each entry is compared with both forms of the
// path, all brought to their comparable shape first.
bool QueueMentions(const std::vector<std::string> &queue, const std::string &path)
{
    for (const std::string &entry : queue)
        if (ComparablePath(entry) == ComparablePath(path) ||
            ComparablePath(entry) == ComparablePath(restartqueue::ShortPath(path)))
            return true;
    return false;
}

TEST_F(RecordedOperations, AFreeFileIsRemovedOnlyOnPaper)
{
    std::string file = folder_ / "free.dll";
    WriteFile(file, "x");
    EXPECT_EQ(Item("del_file", Request(file)), kResultDone);
    EXPECT_TRUE(Exists(file));
    EXPECT_EQ(Taken(), Lines{"removed: file " + file});
    EXPECT_EQ(operations_.restartNeeded, 0);
}

TEST_F(RecordedOperations, AReadOnlyFileKeepsItsAttributesAndIsRemovedAsInARun)
{
    std::string file = folder_ / "locked.txt";
    WriteFile(file, "x");
    ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(Item("del_file", Request(file)), kResultDone);
    const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    // DeleteFileA refuses a read-only file, so a run has to clear the attribute on its way. On
    // paper the item must still come out as done, with both attributes left on the real file.
    EXPECT_EQ(GetFileAttributesA(file.c_str()) & kept, kept);
    // Cleared by hand so that the file can be deleted along with the scratch folder.
    SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Taken(), Lines{"removed: file " + file});
}

TEST_F(RecordedOperations, AFileInUseWaitsForTheRestartWithoutBeingQueued)
{
    std::string file = folder_ / "held.dll";
    WriteFile(file, "x");
    {
        // The holder lives just for this block. Error 32 in the expected line is the sharing
        // violation its open handle causes.
        restartqueue::CHeldOpen held(file);
        ASSERT_TRUE(held.IsHeld());
        EXPECT_EQ(Item("del_file", Request(file)), kResultScheduledAtRestart);
    }
    // The need for a restart is noted on the operations object even though the system's own queue
    // gets no entry.
    EXPECT_EQ(operations_.restartNeeded, 1);
    EXPECT_TRUE(Exists(file));
    EXPECT_FALSE(QueueMentions(Queued(), file));
    EXPECT_EQ(Taken(), Lines{"at restart: file " + file + " (in use, error 32)"});
}

TEST_F(RecordedOperations, WhatWasRemovedIsGoneForLaterCalls)
{
    std::string file = folder_ / "twice.dll";
    WriteFile(file, "x");
    EXPECT_EQ(Item("del_file", Request(file)), kResultDone);
    // The file is still on disk, so this answer can come only from the recorder remembering the
    // first deletion.
    EXPECT_EQ(Item("del_file", Request(file)), kResultNotFound);
    Lines expected = {"removed: file " + file, "not found: file " + file};
    EXPECT_EQ(Taken(), expected);
}

TEST_F(RecordedOperations, AFolderTreeIsCountedOnItsTopFolder)
{
    std::string top = folder_ / "Data";
    testsupport::MakeFolder(top);
    testsupport::MakeFolder(top + "\\Cache");
    WriteFile(top + "\\a.dat", "a");
    WriteFile(top + "\\b.dat", "b");
    WriteFile(top + "\\Cache\\c.dat", "c");
    EXPECT_EQ(Item("del_folder", Request(top)), kResultDone);
    EXPECT_TRUE(Exists(top + "\\Cache\\c.dat"));
    // The count covers what lies inside: three files and the Cache folder, without the top folder
    // itself.
    EXPECT_EQ(Taken(), Lines{"removed: folder " + top + " (3 files, 1 folder)"});
    EXPECT_EQ(operations_.restartNeeded, 0);
}

TEST_F(RecordedOperations, AFolderHoldingAFileInUseFollowsItToTheRestart)
{
    std::string top = folder_ / "Logs";
    testsupport::MakeFolder(top);
    testsupport::MakeFolder(top + "\\Old");
    WriteFile(top + "\\free.log", "a");
    WriteFile(top + "\\Old\\held.log", "b");
    Lines lines;
    {
        restartqueue::CHeldOpen held(top + "\\Old\\held.log");
        ASSERT_TRUE(held.IsHeld());
        // The item answers done although part of the tree waits; it is the restart flag and the
        // lines that tell of the wait.
        EXPECT_EQ(Item("del_folder", Request(top)), kResultDone);
        lines = Taken();
    }
    EXPECT_EQ(operations_.restartNeeded, 1);
    // One file, free.log, goes at once. No folder does: Old still holds the file in use, and the
    // top folder still holds Old, so both follow the file to the restart.
    Lines expected = {
        "at restart: folder " + top + " (1 file and 0 folders removed now; " + top +
            "\\Old\\held.log: in use, error 32)",
        "\tat restart: file " + top + "\\Old\\held.log (in use, error 32)",
        "\tat restart: folder " + top + "\\Old (still holds what waits for the restart)",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(RecordedOperations, RegistryKeysAndValuesStayWhileTheirRemovalIsReported)
{
    std::string subKey = "Software\\" + testsupport::UniqueName("ConsoleRecorder");
    testsupport::ScratchKey key(HKEY_CURRENT_USER, subKey);
    testsupport::ScratchKey child(HKEY_CURRENT_USER, subKey + "\\Child");
    key.SetString("InstallDir", "C:\\Product");
    child.SetString("Left", "1");

    // The root may be followed by either slash, and the expected lines repeat the path as the
    // request wrote it.
    EXPECT_EQ(Item("del_regvalue", Request("HKCU/" + subKey, "InstallDir")), kResultDone);
    // Once on paper, the value is gone for a second deletion.
    Item("del_regvalue", Request("HKCU\\" + subKey, "installdir"));
    // The result code speaks of a refused deletion while the report line says not found, so the
    // two have to be checked apart.
    EXPECT_EQ(Item("del_regvalue", Request("HKCU\\" + subKey, "NotThere")),
              kResultRegValueDeleteRefused);
    EXPECT_EQ(Item("del_regkey", Request("HKCU\\" + subKey)), kResultDone);
    // Below a key already removed there is nothing left to remove.
    EXPECT_EQ(Item("del_regkey", Request("HKCU\\" + subKey + "\\Child")), kResultRegKeyNotFound);
    Item("del_regvalue", Request("HKCU\\" + subKey + "\\Child", "Left"));

    // The real registry is asked here, past the recorder: both values must have outlived the
    // deletions of the values and of the whole key.
    EXPECT_TRUE(testsupport::ValueExists(HKEY_CURRENT_USER, subKey, "InstallDir"));
    EXPECT_TRUE(testsupport::ValueExists(HKEY_CURRENT_USER, subKey + "\\Child", "Left"));
    Lines expected = {
        "removed: value \"InstallDir\" of HKCU/" + subKey,
        "not found: value \"installdir\" of HKCU\\" + subKey,
        "not found: value \"NotThere\" of HKCU\\" + subKey,
        "removed: key HKCU\\" + subKey,
        "not found: key HKCU\\" + subKey + "\\Child",
        "not found: value \"Left\" of HKCU\\" + subKey + "\\Child",
    };
    EXPECT_EQ(Taken(), expected);
}

TEST_F(RecordedOperations, AnIfEmptyItemFindsGoneWhatWasRecordedRemovedAndKeepsTheRest)
{
    const struct {
        const char *what;
        // This one flag adds a folder on disk and a value in the registry, so both vendor items
        // meet something that is not the product's.
        bool otherProduct;  // a folder and a key value of someone else beside the product's
        bool productHeld;   // a file of the product in use
        int folderResult;
        const char *folderOutcome;
        int keyResult;
        const char *keyOutcome;
    } cases[] = {
        {"only the product", false, false, kResultDone, "removed", kResultDone, "removed"},
        {"the product and another", true, false, kResultFolderNotEmpty, "kept",
         kResultRegKeyNotEmpty, "kept"},
        {"the product waiting for the restart", false, true, kResultScheduledAtRestart,
         "at restart", kResultDone, "removed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string vendor = folder_ / testsupport::UniqueName("Vendor");
        std::string product = vendor + "\\Product";
        testsupport::MakeFolder(vendor);
        testsupport::MakeFolder(product);
        WriteFile(product + "\\app.exe", "x");
        if (c.otherProduct) {
            testsupport::MakeFolder(vendor + "\\Other");
            WriteFile(vendor + "\\Other\\other.exe", "x");
        }
        std::string vendorKey = "Software\\" + testsupport::UniqueName("Vendor");
        testsupport::ScratchKey key(HKEY_CURRENT_USER, vendorKey);
        // The value lies two levels down, which makes the Product key hold a subkey of its own
        // when it is removed.
        key.SetString("InstallDir", product, "Product\\1.0");
        if (c.otherProduct)
            key.SetString("Other", "x");
        // The holder is made just in the case that needs it, so a pointer lets it be absent and be
        // released by hand later.
        std::unique_ptr<restartqueue::CHeldOpen> held;
        if (c.productHeld)
            held.reset(new restartqueue::CHeldOpen(product + "\\app.exe"));
        OperationRequest vendorFolder = Request(vendor);
        OperationRequest vendorKeyItem = Request("HKCU\\" + vendorKey);
        vendorFolder.ifEmpty = vendorKeyItem.ifEmpty = "yes";

        // The product goes first in each pair, because the vendor item finds its folder or key
        // empty only through what was recorded just before.
        ASSERT_EQ(Item("del_folder", Request(product)), kResultDone);
        // With app.exe held, the plain folder item above still answers done, while this one,
        // limited to an empty folder, gives the restart as its result.
        EXPECT_EQ(Item("del_folder", vendorFolder), c.folderResult);
        ASSERT_EQ(Item("del_regkey", Request("HKCU\\" + vendorKey + "\\Product")), kResultDone);
        EXPECT_EQ(Item("del_regkey", vendorKeyItem), c.keyResult);

        // The vendor's lines are the last of each kind: its folder's, then its key's.
        Lines lines = Taken();
        ASSERT_GE(lines.size(), 4u);
        // The two key items add one line each, so the vendor folder's line is third from the end.
        // Counting from the front would not do, because a held file adds detail lines under the
        // product folder.
        const std::string &folderLine = lines[lines.size() - 3];
        const std::string &keyLine = lines.back();
        std::string folderStart = std::string(c.folderOutcome) + ": folder " + vendor;
        std::string keyStart = std::string(c.keyOutcome) + ": key HKCU\\" + vendorKey;
        EXPECT_EQ(folderLine.compare(0, folderStart.size(), folderStart), 0) << folderLine;
        EXPECT_EQ(keyLine.compare(0, keyStart.size(), keyStart), 0) << keyLine;
        if (c.otherProduct) {
            EXPECT_EQ(folderLine, "kept: folder " + vendor + " (not empty: it holds Other)");
            // The Product key is already removed on paper and is not counted, which gives 0
            // subkeys; the 1 value is "Other".
            EXPECT_EQ(keyLine, "kept: key HKCU\\" + vendorKey +
                                   " (not empty: it holds 0 subkeys and 1 value)");
        }
        // Nothing went.
        EXPECT_TRUE(Exists(product + "\\app.exe"));
        EXPECT_TRUE(key.Exists());
        EXPECT_TRUE(testsupport::KeyExists(HKEY_CURRENT_USER, vendorKey + "\\Product\\1.0"));
        // The holder must let go before the tree is removed for real, or app.exe could not be
        // deleted.
        held.reset();
        testsupport::RemoveTree(vendor);
    }
}

TEST_F(RecordedOperations, ToolsAreNotStartedAndMissingOnesAreNotFoundAsInARun)
{
    std::string tool = folder_ / "probe.exe";
    // This text is no program image, so a real start would fail; the result below therefore shows
    // that no start was tried.
    WriteFile(tool, "not run");
    EXPECT_EQ(Item("exec_tool", Request(tool, "/quiet", "yes")), kResultDone);
    std::string absent = folder_ / "absent.exe";
    // For a missing tool the result is the system's own error code instead of one of the
    // operations' results.
    EXPECT_EQ(Item("exec_tool", Request(absent, "/quiet", "yes")), ERROR_FILE_NOT_FOUND);
    Lines expected = {
        "started: tool \"" + tool + "\" /quiet (" + kPreviewStartsNoTool + ")",
        "not found: tool \"" + absent + "\" /quiet",
    };
    EXPECT_EQ(Taken(), expected);
}

TEST_F(RecordedOperations, ARunningProcessIsNamedAndKeepsRunning)
{
    // Processes are picked by file name, so a unique name keeps the item from matching another
    // process on the machine.
    std::string program = folder_ / (testsupport::UniqueName("CvAgent") + ".exe");
    ASSERT_TRUE(CopyFileA((testsupport::TestBinFolder() + "\\SleepyProcess.exe").c_str(),
                          program.c_str(), FALSE));
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(testsupport::StartProcess("\"" + program + "\"", process));
    WaitForInputIdle(process.hProcess, 2000);
    Sleep(300);
    std::string name = program.substr(program.rfind('\\') + 1);
    Item("kill_process", Request(name));
    // A timeout is the wanted answer: the process handle is signalled once its process ends, so it
    // must still be running.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 200), static_cast<DWORD>(WAIT_TIMEOUT));
    // Here the process is really ended, and waited for, so that its program file is free when the
    // scratch folder goes.
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 5000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(Taken(), Lines{"stopped: process " + name});
}

TEST_F(RecordedOperations, ALoadedProgramWaitsForTheRestartUnlessTheRunStopsItFirst)
{
    consoletest::CRunningProgram running(folder_.Path(), folder_.Path());
    ASSERT_TRUE(running.Started());
    // A file loaded as a running program or library is refused with error 5, access denied, and
    // not with the sharing error 32 of a file that is merely open.
    EXPECT_EQ(Item("del_file", Request(running.Program())), kResultScheduledAtRestart);
    EXPECT_EQ(Item("del_file", Request(running.Library())), kResultScheduledAtRestart);
    // The system agrees: neither can be deleted while the program runs.
    EXPECT_FALSE(DeleteFileA(running.Program().c_str()));
    EXPECT_FALSE(DeleteFileA(running.Library().c_str()));

    std::string name = running.Program().substr(running.Program().rfind('\\') + 1);
    // The stop is recorded and the program runs on, yet from here its files count as free, as they
    // would be once a run had stopped it.
    Item("kill_process", Request(name));
    EXPECT_EQ(Item("del_file", Request(running.Library())), kResultDone);
    EXPECT_EQ(Item("del_file", Request(running.Program())), kResultDone);
    Lines expected = {
        "at restart: file " + running.Program() + " (in use, error 5)",
        "at restart: file " + running.Library() + " (in use, error 5)",
        "stopped: process " + name,
        "removed: file " + running.Library(),
        "removed: file " + running.Program(),
    };
    EXPECT_EQ(Taken(), expected);
}

TEST_F(RecordedOperations, AFileHeldAgainstWritingOnlyIsAnsweredAsTheSystemAnswers)
{
    std::string file = folder_ / "shared.log";
    WriteFile(file, "x");
    HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The recorder is asked first, since the real deletion on the next line may take the file
    // away.
    int recorded = operations_.DelFile(file.c_str());
    BOOL deleted = DeleteFileA(file.c_str());
    CloseHandle(held);
    // The expected result is drawn from what the system just did, so the test holds whichever way
    // the system answers.
    EXPECT_EQ(recorded, deleted ? kResultDone : kResultScheduledAtRestart);
}

// Every sharing a holder can give, of a file and of an empty folder: what the preview answers
// is what a run then does beside that holder, on either family. A file goes exactly when its
// holder shares deletion, whatever it shares of reading and writing.
TEST_F(RecordedOperations, AHeldFileOrFolderIsAnsweredAsARunBesideItsHolderFindsIt)
{
    // Three sharing flags give eight combinations, and each is tried on a file and on an empty
    // folder.
    const struct {
        const char *name;
        DWORD sharing;
    } holders[] = {
        {"none", 0},
        {"read", FILE_SHARE_READ},
        {"write", FILE_SHARE_WRITE},
        {"delete", FILE_SHARE_DELETE},
        {"read-write", FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"read-delete", FILE_SHARE_READ | FILE_SHARE_DELETE},
        {"write-delete", FILE_SHARE_WRITE | FILE_SHARE_DELETE},
        {"all", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    for (const auto &holder : holders) {
        for (bool folder : {false, true}) {
            SCOPED_TRACE(std::string(holder.name) + (folder ? ", a folder" : ", a file"));
            std::string path = folder_ / (std::string(holder.name) + (folder ? "-dir" : ".log"));
            if (folder)
                testsupport::MakeFolder(path);
            else
                WriteFile(path, "x");
            // Windows opens a folder through CreateFileA only with FILE_FLAG_BACKUP_SEMANTICS.
            HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, holder.sharing, nullptr,
                                      OPEN_EXISTING,
                                      folder ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
            const char *opCode = folder ? "del_folder" : "del_file";
            Item(opCode, Request(path));
            Lines recorded = Taken();
            EXPECT_TRUE(Exists(path));

            // A second operations object without a recorder does the real work on the same path,
            // which the recorded item has left in place.
            CUninstallOperations run;
            // What the run would queue is only recorded, so nothing of the test waits for a
            // restart of the prefix.
            testsupport::GuardRules recordQueued;
            recordQueued.recordQueued = true;
            // The guard is given the scratch folder as its bounds, and the count of changes
            // outside it is checked below to be zero.
            testsupport::GuardFileChanges(run.systemCalls, folder_.Path(), recordQueued);
            CItemLines runLines(false);
            run.AddObserver(&runLines);
            run.ExecuteOperation(opCode, Request(path));
            run.RemoveObserver(&runLines);
            // The holder stays open through the whole real run, as it did for the recorded item.
            // It must be closed before the disk is looked at, because a file deleted while open
            // can keep its name until the last handle goes.
            CloseHandle(held);
            Lines ran = runLines.Take();
            // The two observers are built with different flags, yet the wording and the outcome
            // must match line for line.
            EXPECT_EQ(recorded, ran);
            EXPECT_EQ(testsupport::ChangesOutside(), 0);
            // A folder's outcome is checked only by comparing the two runs; for a file the exact
            // line is known as well.
            if (!folder) {
                bool deletable = (holder.sharing & FILE_SHARE_DELETE) != 0;
                EXPECT_EQ(ran, Lines{deletable ? "removed: file " + path
                                               : "at restart: file " + path +
                                                     " (in use, error 32)"});
                EXPECT_EQ(Exists(path), !deletable);
            }
        }
    }
}

// The backup estimate takes what the walk learned of each file from the recorder: it must come
// to what its own looks at every file come to, whoever holds which file.
TEST_F(RecordedOperations, TheBackupEstimateCountsATreeFromTheWalkAsFromItsOwnLooks)
{
    const DWORD holders[] = {0,
                             FILE_SHARE_READ,
                             FILE_SHARE_WRITE,
                             FILE_SHARE_DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_DELETE,
                             FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
    std::string top = folder_ / "Estimated";
    testsupport::MakeFolder(top);
    testsupport::MakeFolder(top + "\\Deeper");
    std::vector<std::unique_ptr<restartqueue::CHeldOpen>> held;
    std::vector<std::pair<std::string, DWORD>> unreadable;
    unsigned long long bytes = 0;
    // The sizes double from 1 to 128, so each set of files has its own sum and a file wrongly
    // counted or left out shows in the total.
    size_t size = 1;
    for (DWORD sharing : holders) {
        std::string file = top + "\\held-" + std::to_string(sharing) + ".dat";
        WriteFile(file, std::string(size, 'h'));
        held.emplace_back(new restartqueue::CHeldOpen(file, sharing));
        ASSERT_TRUE(held.back()->IsHeld());
        // Whether a file can be read beside its holder depends on the holder sharing reading. Four
        // of the eight do, with sizes 2, 16, 32 and 128, which make 178 bytes; the other four are
        // expected as unreadable.
        if (sharing & FILE_SHARE_READ)
            bytes += size;
        else
            unreadable.push_back({file, ERROR_SHARING_VIOLATION});
        size *= 2;
    }
    std::string free = top + "\\Deeper\\free.dat";
    WriteFile(free, std::string(1000, 'f'));
    std::string readOnly = top + "\\read-only.dat";
    WriteFile(readOnly, std::string(3000, 'r'));
    ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    // And a file named alone, which no listing served.
    std::string alone = folder_ / "alone.dat";
    WriteFile(alone, std::string(7, 'a'));
    // These are the three files nobody holds: 1000 + 3000 + 7. With the 178 readable bytes above,
    // the total comes to 4185.
    bytes += 4007;

    CBackupEstimate fromWalk;
    // This estimate asks the recorder before looking for itself. The link is made before any item
    // runs, and the second estimate goes without it, so both can watch the same items and be
    // compared.
    fromWalk.AskFirst(recorder_);
    CFoundTargets walkLooks(fromWalk);
    CBackupEstimate ownLooks;
    operations_.AddObserver(&walkLooks);
    operations_.AddObserver(&ownLooks);
    Item("del_folder", Request(top));
    Item("del_file", Request(alone));
    // The totals of the wrapped estimate are read only after this flush; the other one observes
    // the operations directly and needs none.
    walkLooks.Flush();
    operations_.RemoveObserver(&walkLooks);
    operations_.RemoveObserver(&ownLooks);
    SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

    for (const CBackupEstimate *estimate : {&fromWalk, &ownLooks}) {
        // Eight held files, the two free ones in the tree and the one named alone; unreadable
        // files count here too, though their bytes do not.
        EXPECT_EQ(estimate->Files(), 11u);
        EXPECT_EQ(estimate->Bytes(), bytes);
        std::vector<std::pair<std::string, DWORD>> found = estimate->Unreadable();
        // The order in which files were met does not matter, so both lists are sorted before they
        // are compared.
        std::sort(found.begin(), found.end());
        std::sort(unreadable.begin(), unreadable.end());
        EXPECT_EQ(found, unreadable);
    }
    // The walk answered for a file nobody holds, by the deletion's own open: its size, and that
    // it can be read.
    WalkedFile walked;
    // The recorder is asked by the comparable form of the path, not by the path as it was written.
    ASSERT_TRUE(recorder_.Walked(ComparablePath(free), walked));
    EXPECT_EQ(walked.attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_TRUE(walked.sized);
    EXPECT_EQ(walked.size, 1000u);
    EXPECT_TRUE(walked.readable);
    ASSERT_TRUE(recorder_.Walked(ComparablePath(alone), walked));
    EXPECT_TRUE(walked.sized);
    EXPECT_EQ(walked.size, 7u);
    EXPECT_TRUE(walked.readable);
}

TEST_F(RecordedOperations, ShortcutsAreListedWithTheirTargets)
{
    std::string links = folder_ / "Links";
    testsupport::MakeFolder(links);
    std::string target = folder_ / "Product.exe";
    WriteFile(target, "x");
    ASSERT_TRUE(testsupport::MakeShortcut(links + "\\Product.lnk", target));
    // This target is never created and has another name, so its shortcut must be missing from the
    // lines.
    ASSERT_TRUE(testsupport::MakeShortcut(links + "\\Other.lnk", folder_ / "Other.exe"));
    // The target is given as a bare file name in another case, and must still match the full path
    // stored in the shortcut.
    EXPECT_EQ(Item("del_shortcut", Request(links, "product.exe")), kResultDone);
    EXPECT_TRUE(Exists(links + "\\Product.lnk"));
    Lines expected = {
        "removed: shortcuts to product.exe in " + links,
        "\tremoved: shortcut " + links + "\\Product.lnk (to " + target + ")",
    };
    EXPECT_EQ(Taken(), expected);
}

TEST_F(RecordedOperations, WinIniEntriesAreReportedOnlyWhenPresentAndStay)
{
    ScratchFolder windows("recorded-windows");
    // Both variables point at the scratch folder, so that the win.ini looked for is the test's own
    // and not the machine's.
    testsupport::ScopedVariable systemRoot("SYSTEMROOT", windows.Path().c_str());
    testsupport::ScopedVariable windir("WINDIR", windows.Path().c_str());
    std::string ini = windows / "win.ini";
    // One entry is present, so one line is expected; entries that are absent must leave no line.
    WriteFile(ini, "[Internal]\r\nDevice=printer\r\n");
    operations_.CleanWinIni();
    EXPECT_EQ(testsupport::ReadFile(ini), "[Internal]\r\nDevice=printer\r\n");
    EXPECT_EQ(Taken(), Lines{"removed: win.ini entry [Internal] Device of " + ini});
}

TEST(ChangeRecorder, TheTableRefusesEverythingOnceTheRecorderIsGone)
{
    ScratchFolder folder("recorded");
    std::string file = folder / "after.dll";
    WriteFile(file, "x");
    CUninstallOperations operations;
    { CChangeRecorder recorder(operations); }
    // The recorder has already gone at the end of its block. The call must not fall back to the
    // real deletion, so both the result and the file are checked.
    EXPECT_NE(operations.DelFile(file.c_str()), kResultDone);
    EXPECT_TRUE(Exists(file));
}

struct InsideCase {
    const char *inner;
    const char *outer;
    bool inside;
};

TEST(ChangeRecorder, TellsWhetherOnePathLiesInAnother)
{
    // Both sides are given already folded to lower case, and a path counts as inside itself.
    const InsideCase cases[] = {
        {"c:\\a\\b", "c:\\a", true},   {"c:\\a", "c:\\a", true},
        {"c:\\ab", "c:\\a", false},    {"c:\\a", "c:\\a\\b", false},
        {"hklm\\x\\y", "hklm\\x", true},
    };
    for (const InsideCase &c : cases)
        EXPECT_EQ(IsInside(c.inner, c.outer), c.inside) << c.inner << " in " << c.outer;
    // One text shows all the changes: the root becomes "hklm", letters are lowered, "//" and a
    // doubled backslash each become one separator, and the trailing one is dropped.
    EXPECT_EQ(ComparableKey(HKEY_LOCAL_MACHINE, "Software//X\\\\Y\\"), "hklm\\software\\x\\y");
}

}  // namespace
