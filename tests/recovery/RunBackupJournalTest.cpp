// The backup's journal: every save's line readable from outside before the removal it precedes
// (what a killed run leaves), and flushes to the disk grouped by lines and by time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BackupManifest.h"
#include "RunBackup.h"
#include "RunBackupJournal.h"
#include "TestSupport.h"
#include "WholeFile.h"

namespace {

using testsupport::ScratchFolder;
using testsupport::WriteFile;

struct FlushCase {
    const char *label;
    // The tick count the schedule began at.
    unsigned long start;
    // Lines written, each at the time given (ms after the start).
    std::vector<unsigned long> lines;
    // Whether the last line makes a flush due.
    bool due;
};

class JournalFlushes_ : public ::testing::TestWithParam<FlushCase> {};

TEST_P(JournalFlushes_, FlushesOnlyAWholeGroupOrAfterTheTime)
{
    const FlushCase &flush = GetParam();
    CJournalFlushes schedule(flush.start);
    bool due = false;
    for (size_t index = 0; index < flush.lines.size(); ++index) {
        due = schedule.Written(flush.start + flush.lines[index]);
        if (index + 1 < flush.lines.size()) {
            ASSERT_FALSE(due) << "line " << index;
        }
    }
    EXPECT_EQ(due, flush.due);
    EXPECT_TRUE(schedule.Waiting());
}

std::vector<unsigned long> Lines(size_t count, unsigned long lastAt)
{
    std::vector<unsigned long> lines(count, 0);
    lines.back() = lastAt;
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JournalFlushes_,
    ::testing::Values(
        FlushCase{"OneLineAtOnce", 1000, {0}, false},
        FlushCase{"ALineJustBeforeTheTime", 1000, {0, CJournalFlushes::kMostMs - 1}, false},
        FlushCase{"ALineAtTheTime", 1000, {0, CJournalFlushes::kMostMs}, true},
        FlushCase{"OneLineShortOfAGroup", 1000, Lines(CJournalFlushes::kMostLines - 1, 10),
                  false},
        FlushCase{"AWholeGroup", 1000, Lines(CJournalFlushes::kMostLines, 10), true},
        // The tick count wraps after 49.7 days: the time since the flush is still told right.
        FlushCase{"ShortlyAfterTheTickCountWrapped", 0xFFFFFF00ul, {0, 0x110}, false},
        FlushCase{"LongAfterTheTickCountWrapped", 0xFFFFFF00ul, {0, 0x300}, true}),
    [](const ::testing::TestParamInfo<FlushCase> &each) { return each.param.label; });

TEST(JournalFlushes, AFlushStartsTheNextGroupAndTheTimeAnew)
{
    CJournalFlushes schedule(0);
    EXPECT_FALSE(schedule.Due(CJournalFlushes::kMostMs));
    EXPECT_TRUE(schedule.Written(CJournalFlushes::kMostMs));
    schedule.Flushed(CJournalFlushes::kMostMs);
    EXPECT_FALSE(schedule.Waiting());
    EXPECT_FALSE(schedule.Due(3 * CJournalFlushes::kMostMs));
    for (unsigned line = 1; line < CJournalFlushes::kMostLines; ++line)
        ASSERT_FALSE(schedule.Written(CJournalFlushes::kMostMs + 1)) << line;
    EXPECT_TRUE(schedule.Due(2 * CJournalFlushes::kMostMs));
}

// A killed run's writes stay with the system: what journal.txt holds when a save returns is
// what restore finds after a kill, so the line must be there before the removal, flushed or not.
TEST(RunBackupJournal, EverySavesLineIsThereBeforeItsRemoval)
{
    ScratchFolder scratch("backup-journal");
    CRunBackup backup;
    std::string why;
    ASSERT_TRUE(backup.Open(scratch / "backup", "config.xml", why)) << why;
    const size_t files = CJournalFlushes::kMostLines + 3;
    std::string product = scratch / "product";
    CreateDirectoryA(product.c_str(), nullptr);
    for (size_t index = 0; index < files; ++index) {
        std::string path = product + "\\f" + std::to_string(index) + ".dat";
        WriteFile(path, "bytes " + std::to_string(index));
        SaveAnswer answer = backup.SaveFile(path);
        ASSERT_TRUE(answer.proceed) << answer.reason;
        std::string journal;
        ASSERT_TRUE(ReadWholeFile(scratch / "backup\\journal.txt", journal));
        std::vector<JournalEntry> entries = ReadJournal(journal);
        ASSERT_EQ(entries.size(), index + 1);
        EXPECT_EQ(entries.back().item.target, path);
        EXPECT_EQ(entries.back().hash.size(), 64u);
        ASSERT_TRUE(DeleteFileA(path.c_str()));
    }
    backup.EndItem(kManifestFolder, product, "", kOutcomeRemoved, "");
    backup.Finish();
    // Sealed, the manifest holds it all and the journal goes.
    EXPECT_FALSE(testsupport::Exists(scratch / "backup\\journal.txt"));
}

}  // namespace
