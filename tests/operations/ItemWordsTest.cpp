// The words of every target kind and outcome: each manifest word reads back as what wrote it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ItemWords.h"

namespace {

// Any kind may lack a manifest word, but one that has it must give it to no other kind and get
// itself back from KindOfManifestWord. The walk by index relies on kind values running from 0
// without gaps.
TEST(ItemWords, EveryManifestKindWordReadsBackAsItsKind)
{
    std::set<std::string> seen;
    for (int index = 0; index < kTargetKindCount; ++index) {
        TargetKind kind = static_cast<TargetKind>(index);
        const KindWords &words = WordsOf(kind);
        ASSERT_NE(words.display, nullptr);
        // Skipped only after the display check: a kind without a manifest word still needs one to
        // show.
        if (words.manifest == nullptr)
            continue;
        // insert gives false in second for a word already seen, so two kinds sharing a word fail
        // here.
        EXPECT_TRUE(seen.insert(words.manifest).second) << words.manifest;
        TargetKind read = kTargetNothing;
        ASSERT_TRUE(KindOfManifestWord(words.manifest, read)) << words.manifest;
        EXPECT_EQ(read, kind);
    }
    TargetKind read = kTargetFile;
    EXPECT_FALSE(KindOfManifestWord("item", read));
    EXPECT_FALSE(KindOfManifestWord("win.ini entry", read));
}

TEST(ItemWords, EveryOutcomeWordReadsBackAsItsOutcome)
{
    const TargetKind kinds[] = {kTargetFile, kTargetProcess, kTargetTool};
    for (int index = 0; index < kOutcomeCount; ++index) {
        ItemOutcome outcome = static_cast<ItemOutcome>(index);
        for (TargetKind kind : kinds) {
            ASSERT_NE(OutcomeWord(outcome, kind), nullptr);
            const char *word = ManifestOutcomeWord(outcome, kind);
            ASSERT_NE(word, nullptr);
            // kOutcomeCount is no outcome of the loop, so a reader that returns true without
            // setting read fails the comparison below.
            ItemOutcome read = kOutcomeCount;
            ASSERT_TRUE(OutcomeOfManifestWord(word, read)) << word;
            EXPECT_EQ(read, outcome) << word;
        }
    }
    // The word depends on the kind as well as the outcome, which is why the loop above tries
    // several kinds.
    EXPECT_STREQ(OutcomeWord(kOutcomeCarriedOut, kTargetProcess), "stopped");
    EXPECT_STREQ(OutcomeWord(kOutcomeCarriedOut, kTargetTool), "started");
    ItemOutcome read = kOutcomeRemoved;
    EXPECT_FALSE(OutcomeOfManifestWord("at restart", read));
}

}  // namespace
