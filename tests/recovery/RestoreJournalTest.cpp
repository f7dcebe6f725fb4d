// A restore that stopped in the middle of a file: the next one writes again the files the
// stopped one recorded, where they still hold the start of their copies, and keeps any other
// file found there, as it always did; the record goes once a restore ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BackupFixtures.h"
#include "BackupRestore.h"
#include "ComparablePaths.h"
#include "RestoreJournal.h"
#include "RunBackup.h"
#include "TestSupport.h"
#include "UninstallOperations.h"

namespace {

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::ScratchFolder;
using testsupport::WriteFile;

const char kHint[] = ": it exists (--force overwrites it)";

std::string Bytes(char seed)
{
    std::string bytes(150000, '\0');
    for (size_t index = 0; index < bytes.size(); ++index)
        bytes[index] = static_cast<char>(seed + index * 11 + index / 997);
    return bytes;
}

std::vector<std::string> Lines(const RestoreOutcome &outcome)
{
    std::vector<std::string> lines;
    for (const RestoreLine &line : outcome.lines)
        lines.push_back(RestoreLineText(line));
    return lines;
}

bool Has(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A product folder of one file, saved and removed by a run.
struct SavedProduct {
    explicit SavedProduct(const ScratchFolder &scratch)
        : product(scratch / "Product"), file(product + "\\core.dll"), backup(scratch / "backup"),
          bytes(Bytes('a'))
    {
        testsupport::MakeFolder(product);
        WriteFile(file, bytes);
        CRunBackup run;
        std::string why;
        EXPECT_TRUE(run.Open(backup, "config.xml", why)) << why;
        EXPECT_TRUE(run.SaveFile(file).proceed);
        EXPECT_TRUE(DeleteFileA(file.c_str()));
        EXPECT_TRUE(run.SaveFolder(product).proceed);
        EXPECT_TRUE(RemoveDirectoryA(product.c_str()));
        run.EndItem(kManifestFolder, product + "\\", "", kManifestRemoved, "");
        run.Finish();
    }
    std::string product;
    std::string file;
    std::string backup;
    std::string bytes;
};

TEST(RestoreJournal, AFileTheStoppedRestoreWasWritingComesBackWholeAndNoOtherIsTouched)
{
    struct StopCase {
        const char *label;
        bool recorded;    // the stopped restore recorded the file before writing it
        size_t cutAt;     // how much of the copy it had written
        const char *then; // what someone else wrote over it since; null for nothing
        bool back;        // the next restore puts the whole copy back
    };
    const StopCase cases[] = {
        {"cut short", true, 70000, nullptr, true},
        {"made, nothing written yet", true, 0, nullptr, true},
        {"written whole, its times not yet set", true, 150000, nullptr, true},
        {"cut short, then changed by someone else", true, 70000, "the user's own", false},
        {"cut short by something else than a restore", false, 70000, nullptr, false},
    };
    for (const StopCase &c : cases) {
        SCOPED_TRACE(c.label);
        ScratchFolder scratch("restore-journal");
        SavedProduct saved(scratch);
        // What the stopped restore left: the folder made, the file begun.
        testsupport::MakeFolder(saved.product);
        if (c.recorded) {
            CRestoreJournal stopped(saved.backup);
            stopped.AboutToWrite(ComparablePath(saved.file));
        }
        std::string left =
            c.then != nullptr ? std::string(c.then) : saved.bytes.substr(0, c.cutAt);
        WriteFile(saved.file, left);

        RestoreOutcome outcome;
        std::string why;
        ASSERT_TRUE(RestoreBackup(saved.backup, false, outcome, why)) << why;
        std::vector<std::string> lines = Lines(outcome);
        EXPECT_EQ(ReadFile(saved.file), c.back ? saved.bytes : left)
            << testing::PrintToString(lines);
        EXPECT_EQ(Has(lines, "Kept\tfile " + saved.file + kHint), !c.back)
            << testing::PrintToString(lines);
        EXPECT_EQ(outcome.itemsFailed, 0u);
        EXPECT_EQ(outcome.itemsBack, c.back ? 1u : 0u);
        // Ended, the restore leaves no record: a file there later is anyone's.
        EXPECT_FALSE(Exists(saved.backup + "\\" + kRestoreJournalName));
        WriteFile(saved.file, saved.bytes.substr(0, 10));
        RestoreOutcome again;
        ASSERT_TRUE(RestoreBackup(saved.backup, false, again, why)) << why;
        EXPECT_TRUE(Has(Lines(again), "Kept\tfile " + saved.file + kHint));
        EXPECT_EQ(ReadFile(saved.file), saved.bytes.substr(0, 10));
    }
}

// A restore stopped before it reached what an earlier stopped one recorded adds its own records
// to the earlier ones: each file either began is known to the next.
TEST(RestoreJournal, EachStoppedRestoreAddsToWhatTheOneBeforeRecorded)
{
    ScratchFolder scratch("restore-journal");
    SavedProduct saved(scratch);
    std::string second = saved.product + "\\second.dll";
    for (const char *order : {"first", "second"}) {
        CRestoreJournal stopped(saved.backup);
        stopped.AboutToWrite(ComparablePath(std::string(order) == "first" ? saved.file : second));
    }
    // A record the stop cut off before its line ended names nothing.
    std::string journal = saved.backup + "\\" + kRestoreJournalName;
    std::string cut = ComparablePath(saved.product + "\\third.dll");
    WriteFile(journal, ReadFile(journal) + cut);
    CRestoreJournal next(saved.backup);
    EXPECT_TRUE(next.Unfinished(ComparablePath(saved.file)));
    EXPECT_TRUE(next.Unfinished(ComparablePath(second)));
    EXPECT_FALSE(next.Unfinished(ComparablePath(saved.product + "\\third.dll")));
}

// Reads the record as it stands when restore opens the file to write it.
struct Watch {
    static std::string journal;
    static std::string target;
    static std::string seen;
    static HANDLE WINAPI CreateFile(LPCSTR name, DWORD access, DWORD sharing,
                                    LPSECURITY_ATTRIBUTES security, DWORD disposition,
                                    DWORD flags, HANDLE model)
    {
        if (lstrcmpiA(name, target.c_str()) == 0)
            seen = ReadFile(journal);
        return RealSystemCalls().createFile(name, access, sharing, security, disposition,
                                            flags, model);
    }
    static HANDLE CreateFileIn(HANDLE folder, const wchar_t *name, LPCSTR path, DWORD access,
                               DWORD sharing, DWORD disposition, DWORD flags)
    {
        if (lstrcmpiA(path, target.c_str()) == 0)
            seen = ReadFile(journal);
        return RealSystemCalls().createFileIn(folder, name, path, access, sharing, disposition,
                                              flags);
    }
};
std::string Watch::journal;
std::string Watch::target;
std::string Watch::seen;

TEST(RestoreJournal, AFileARestoreWritesIsRecordedBeforeItsFirstByte)
{
    ScratchFolder scratch("restore-journal");
    SavedProduct saved(scratch);
    std::string journal = saved.backup + "\\" + kRestoreJournalName;
    Watch::journal = journal;
    Watch::target = saved.file;
    Watch::seen = "";
    SystemCalls calls = RealSystemCalls();
    calls.createFile = Watch::CreateFile;
    if (calls.createFileIn != nullptr)
        calls.createFileIn = Watch::CreateFileIn;
    RestoreOutcome outcome;
    std::string why;
    ASSERT_TRUE(RestoreBackup(saved.backup, false, calls, outcome, why)) << why;
    EXPECT_EQ(Watch::seen, ComparablePath(saved.file) + "\n");
    EXPECT_EQ(ReadFile(saved.file), saved.bytes);
    EXPECT_FALSE(Exists(journal));
}

// Whoever could write the record could have any file there that starts like its copy written
// over: a record others may write is refused as the manifest would be.
TEST(RestoreJournal, ARecordOthersCouldHaveWrittenIsRefused)
{
    if (GetPlatformId() != VER_PLATFORM_WIN32_NT)
        GTEST_SKIP() << "the 9x family has no rights to read";
    ScratchFolder scratch("restore-journal");
    SavedProduct saved(scratch);
    std::string journal = saved.backup + "\\" + kRestoreJournalName;
    testsupport::MakeFolder(saved.product);
    {
        CRestoreJournal stopped(saved.backup);
        stopped.AboutToWrite(ComparablePath(saved.file));
    }
    WriteFile(saved.file, saved.bytes.substr(0, 100));
    ASSERT_EQ(backuptest::LetEveryoneWrite(journal), static_cast<DWORD>(ERROR_SUCCESS));

    RestoreOutcome outcome;
    std::string why;
    ASSERT_TRUE(RestoreBackup(saved.backup, false, outcome, why)) << why;
    EXPECT_EQ(Lines(outcome),
              std::vector<std::string>{"Failed\t" + journal +
                                       ": refused: S-1-1-0, who has no administrator rights, "
                                       "could have written it (--trust-backup vouches for the "
                                       "backup)"});
    EXPECT_EQ(ReadFile(saved.file), saved.bytes.substr(0, 100));
}

}  // namespace
