// The words for what became of an item, what it was about and why it waits for the restart:
// one table per kind of fact, read by every text that names them (the console's lines and JSON,
// a backup's manifest and restore's lines).
#pragma once

#include "ItemObserver.h"

struct KindWords {
    TargetKind kind;
    // The lines' word: "file", "win.ini entry"; "item" for an op code that names no operation.
    const char *display;
    // The manifest's word; null for what a backup does not list.
    const char *manifest;
    // What the kind's carried-out outcome reads as: "stopped", "started"; null where there is
    // none.
    const char *carriedOut;
};

struct OutcomeWords {
    ItemOutcome outcome;
    // Null for kOutcomeCarriedOut: that is the kind's carriedOut word.
    const char *display;
    const char *manifest;
};

struct RestartWords {
    RestartCause cause;
    // The lines' reason and the manifest's; empty for kRestartNotNeeded.
    const char *display;
    const char *manifest;
};

const KindWords &WordsOf(TargetKind kind);
const OutcomeWords &WordsOf(ItemOutcome outcome);
const RestartWords &WordsOf(RestartCause cause);

// "removed", "at restart", ..., or the kind's word for what was carried out.
const char *OutcomeWord(ItemOutcome outcome, TargetKind kind);
// "removed", "queued for the restart", ..., likewise.
const char *ManifestOutcomeWord(ItemOutcome outcome, TargetKind kind);

// The kind and the outcome a manifest word stands for; false for a word it has none for. A
// carried-out word of any kind reads as kOutcomeCarriedOut.
bool KindOfManifestWord(const char *word, TargetKind &kind);
bool OutcomeOfManifestWord(const char *word, ItemOutcome &outcome);

// "64-bit view", "32-bit view".
const char *ViewWords(RegistryView view);
