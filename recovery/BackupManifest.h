// manifest.txt of a backup: one line per item of the run, in run order, with what it was,
// where it was saved and what the run then did with it; restore reads it back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ItemObserver.h"

extern const char kManifestName[];
// The first line, by which restore knows a backup folder.
extern const char kManifestTitle[];

// What a line is about: the kind of target and, for a key or a value, whether it was saved
// from the 64-bit view. The kinds and outcomes are the operations' own, with their words.
struct ManifestKind {
    TargetKind target;
    bool view64;
};

inline bool operator==(const ManifestKind &first, const ManifestKind &second)
{
    return first.target == second.target && first.view64 == second.view64;
}

inline bool operator!=(const ManifestKind &first, const ManifestKind &second)
{
    return !(first == second);
}

constexpr ManifestKind kManifestFile = {kTargetFile, false};
constexpr ManifestKind kManifestShortcut = {kTargetShortcut, false};
constexpr ManifestKind kManifestFolder = {kTargetFolder, false};
constexpr ManifestKind kManifestLink = {kTargetLink, false};
constexpr ManifestKind kManifestKey = {kTargetKey, false};
constexpr ManifestKind kManifestValue = {kTargetValue, false};
constexpr ManifestKind kManifestKey64 = {kTargetKey, true};
constexpr ManifestKind kManifestValue64 = {kTargetValue, true};
constexpr ManifestKind kManifestProcess = {kTargetProcess, false};
constexpr ManifestKind kManifestTool = {kTargetTool, false};
constexpr ManifestKind kManifestIniEntry = {kTargetIniEntry, false};

// The outcomes by the names restore reads them with; a process stopped and a tool started are
// both carried out, told apart by their kind.
typedef ItemOutcome ManifestOutcome;
constexpr ItemOutcome kManifestRemoved = kOutcomeRemoved;
constexpr ItemOutcome kManifestQueued = kOutcomeAtRestart;
constexpr ItemOutcome kManifestNotFound = kOutcomeNotFound;
constexpr ItemOutcome kManifestRefused = kOutcomeRefused;
constexpr ItemOutcome kManifestFailed = kOutcomeFailed;
constexpr ItemOutcome kManifestStopped = kOutcomeCarriedOut;
constexpr ItemOutcome kManifestStarted = kOutcomeCarriedOut;
constexpr ItemOutcome kManifestKept = kOutcomeKept;  // an if_empty target that held something

struct ManifestItem {
    unsigned long number = 0;
    ManifestKind kind = kManifestFile;
    // The path, key, process name or command line.
    std::string target;
    // The value's name for a value, "[section] key" for an ini entry; else empty.
    std::string detail;
    // Where below the backup folder it was saved; empty when nothing was.
    std::string saved;
    ManifestOutcome outcome = kManifestRemoved;
    // Why it was refused or failed; empty otherwise.
    std::string reason;
};

// The line of one item, without its line end.
std::string ManifestLine(const ManifestItem &item);
// One line back; false for a line that is no item (the header, the totals).
bool ReadManifestLine(const std::string &line, ManifestItem &item);

// The header: the title, then "script", "made" and "platform" lines.
std::string ManifestHeader(const std::string &scriptPath, const std::string &madeAt,
                           int platformId);

// journal.txt: a line for each save, written before the removal it precedes (and flushed to the
// disk in groups), so a run killed in the middle of an item leaves word of what it may already
// have removed.
extern const char kJournalName[];

struct JournalEntry {
    // What was saved, as an item of its own: its kind, its path or key (and value), and where
    // it went; number is the item it belongs to.
    ManifestItem item;
    // The SHA-256 of the copy or block; empty for a folder.
    std::string hash;
};

std::string JournalLine(const JournalEntry &entry);
// The entries of the journal's text; a last line without its end, cut off as the run was
// killed, is no entry.
std::vector<JournalEntry> ReadJournal(const std::string &text);

// A "content" line: the digest of what the backup holds at a place (a copy below files\, or a
// registry file's block as BlockPlace names it).
std::string ContentLine(const std::string &place, const std::string &hex);

// The last line: the digest of every byte of the manifest before it.
std::string SealLine(const std::string &manifestBytes);

struct Manifest {
    std::string scriptPath;
    std::string madeAt;
    int platformId = 0;
    std::vector<ManifestItem> items;
    // The digests by place, the place in FoldedCase.
    std::map<std::string, std::string> contents;
    // Ended with its seal line; sealBroken when that line does not match what came before or
    // anything follows it.
    bool sealed = false;
    bool sealBroken = false;
};

// The whole file; false with why when it is not a backup's manifest.
bool ReadManifest(const std::string &text, Manifest &manifest, std::string &error);

// "removed", "failed: why", ...: how the outcome reads in the manifest and in restore's lines.
std::string OutcomeText(ManifestOutcome outcome, TargetKind kind, const std::string &reason);
// "file", "value (64-bit view)", ...
std::string KindText(ManifestKind kind);
