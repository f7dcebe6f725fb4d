// The word tables of the item outcomes, target kinds and restart causes. Each row names its
// enumerator, so the compiler holds every table to its enum: one row for each, in order.
#include "ItemWords.h"

#include <cstring>

namespace {

// The enum value is the row's index, so a new kind needs its row at the same position. The last
// row also answers for values outside the table.
constexpr KindWords kKindWords[] = {
    {kTargetFile, "file", "file", nullptr},
    {kTargetFolder, "folder", "folder", nullptr},
    {kTargetLink, "link", "link", nullptr},
    {kTargetShortcut, "shortcut", "shortcut", nullptr},
    {kTargetKey, "key", "key", nullptr},
    {kTargetValue, "value", "value", nullptr},
    {kTargetProcess, "process", "process", "stopped"},
    {kTargetTool, "tool", "tool", "started"},
    {kTargetIniEntry, "win.ini entry", "ini entry", nullptr},
    {kTargetNothing, "item", nullptr, nullptr},
};

// The carried-out row has no words because they depend on the kind; OutcomeWord and
// ManifestOutcomeWord handle that outcome before they look here.
constexpr OutcomeWords kOutcomeWords[] = {
    {kOutcomeRemoved, "removed", "removed"},
    {kOutcomeAtRestart, "at restart", "queued for the restart"},
    {kOutcomeNotFound, "not found", "not found"},
    {kOutcomeRefused, "refused", "refused"},
    {kOutcomeFailed, "failed", "failed"},
    {kOutcomeCarriedOut, nullptr, nullptr},
    {kOutcomeKept, "kept", "kept"},
};

constexpr RestartWords kRestartWords[] = {
    {kRestartNotNeeded, "", ""},
    {kRestartInUse, "in use", "in use"},
    {kRestartByName, "named for the restart", "its name asks for the restart"},
    {kRestartForContent, "still holds what waits for the restart",
     "it holds what waits for the restart"},
    {kRestartForService, "a service: it stays registered until the restart",
     "a service stays registered until the restart"},
};

// Compares each row's enumerator with its index, one row per recursion, and stops at count before
// reading past the end. With the file and folder rows swapped, index 0 would hold kTargetFolder
// and the build would fail.
template <typename Row, typename Enum, size_t count>
constexpr bool InEnumOrder(const Row (&rows)[count], Enum Row::*key, size_t index = 0)
{
    return index == count ||
           (rows[index].*key == static_cast<Enum>(index) && InEnumOrder(rows, key, index + 1));
}

// The size needs its own check: a table missing its last rows would still pass InEnumOrder.
static_assert(sizeof kKindWords / sizeof *kKindWords == kTargetKindCount,
              "one row for each target kind");
static_assert(InEnumOrder(kKindWords, &KindWords::kind), "target kinds in enum order");
static_assert(sizeof kOutcomeWords / sizeof *kOutcomeWords == kOutcomeCount,
              "one row for each outcome");
static_assert(InEnumOrder(kOutcomeWords, &OutcomeWords::outcome), "outcomes in enum order");
static_assert(sizeof kRestartWords / sizeof *kRestartWords == kRestartCauseCount,
              "one row for each restart cause");
static_assert(InEnumOrder(kRestartWords, &RestartWords::cause), "restart causes in enum order");

// An enumerator outside its table (a value cast from elsewhere) reads as the table's last row,
// as the switches these tables replace fell through to their last word.
template <typename Row, typename Enum, size_t count>
const Row &RowOf(const Row (&rows)[count], Enum value)
{
    // A negative value turns into a huge index and so also lands on the last row. kOutcomeCount
    // itself is 7, one past the last index, 6, and reads as "kept".
    size_t index = static_cast<size_t>(value);
    return rows[index < count ? index : count - 1];
}

}  // namespace

const KindWords &WordsOf(TargetKind kind)
{
    return RowOf(kKindWords, kind);
}

const OutcomeWords &WordsOf(ItemOutcome outcome)
{
    return RowOf(kOutcomeWords, outcome);
}

const RestartWords &WordsOf(RestartCause cause)
{
    return RowOf(kRestartWords, cause);
}

const char *OutcomeWord(ItemOutcome outcome, TargetKind kind)
{
    if (outcome != kOutcomeCarriedOut)
        return WordsOf(outcome).display;
    // Kinds without a carried-out word of their own get the process's "stopped", so the result is
    // never null.
    return kind == kTargetTool ? WordsOf(kTargetTool).carriedOut
                               : WordsOf(kTargetProcess).carriedOut;
}

// Differs from OutcomeWord where the table does: kOutcomeAtRestart gives "queued for the restart"
// here and "at restart" there. Carried-out words are the same in both.
const char *ManifestOutcomeWord(ItemOutcome outcome, TargetKind kind)
{
    if (outcome != kOutcomeCarriedOut)
        return WordsOf(outcome).manifest;
    return OutcomeWord(outcome, kind);
}

bool KindOfManifestWord(const char *word, TargetKind &kind)
{
    for (const KindWords &row : kKindWords) {
        // The match is exact and case-sensitive, and kind is left as it was when nothing matches.
        // "ini entry" is found, while the display word "win.ini entry" is not. The null check
        // keeps strcmp off the kTargetNothing row.
        if (row.manifest != nullptr && strcmp(row.manifest, word) == 0) {
            kind = row.kind;
            return true;
        }
    }
    return false;
}

bool OutcomeOfManifestWord(const char *word, ItemOutcome &outcome)
{
    for (const OutcomeWords &row : kOutcomeWords) {
        if (row.manifest != nullptr && strcmp(row.manifest, word) == 0) {
            outcome = row.outcome;
            return true;
        }
    }
    // Carried-out words stand only in the kinds' table, so they need a second pass: "stopped"
    // matches no outcome row, then the process row, and gives kOutcomeCarriedOut. The caller does
    // not learn which kind matched.
    for (const KindWords &row : kKindWords) {
        if (row.carriedOut != nullptr && strcmp(row.carriedOut, word) == 0) {
            outcome = kOutcomeCarriedOut;
            return true;
        }
    }
    return false;
}

const char *ViewWords(RegistryView view)
{
    // Any view other than kRegistryView64 reads as the 32-bit one.
    return view == kRegistryView64 ? "64-bit view" : "32-bit view";
}
