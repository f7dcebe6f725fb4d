// manifest.txt of a backup: one line per item of the run, in run order, with what it was,
// where it was saved and what the run then did with it; restore reads it back.
#pragma once

#include <string>
#include <vector>

extern const char kManifestName[];
// The first line, by which restore knows a backup folder.
extern const char kManifestTitle[];

enum ManifestKind {
    kManifestFile,
    kManifestShortcut,
    kManifestFolder,
    kManifestLink,
    kManifestKey,
    kManifestValue,
    kManifestKey64,
    kManifestValue64,
    kManifestProcess,
    kManifestTool,
    kManifestIniEntry,
};

enum ManifestOutcome {
    kManifestRemoved,
    kManifestQueued,
    kManifestNotFound,
    kManifestRefused,
    kManifestFailed,
    kManifestStopped,
    kManifestStarted,
    kManifestKept,  // an if_empty target that held something: nothing was done
};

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

struct Manifest {
    std::string scriptPath;
    std::string madeAt;
    int platformId = 0;
    std::vector<ManifestItem> items;
};

// The whole file; false with why when it is not a backup's manifest.
bool ReadManifest(const std::string &text, Manifest &manifest, std::string &error);

// "removed", "failed: why", ...: how the outcome reads in the manifest and in restore's lines.
std::string OutcomeText(ManifestOutcome outcome, const std::string &reason);
const char *KindText(ManifestKind kind);
