// What restore says about each item and each part it skipped or could not put back.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BackupManifest.h"
#include "OwnedHandles.h"
#include "SystemCalls.h"

class CProtectedFolders;
class CRestoreJournal;
class CRestoreWay;

enum RestoreVerdict { kRestored, kInPlace, kKept, kRestoreFailed, kNotUndone };

struct RestoreLine {
    RestoreVerdict verdict;
    // "file C:\...", "value "Name" of HKEY_...\Key".
    std::string what;
    // Why it was kept or failed, or what was put back; may be empty.
    std::string why;
};

// How the parts of one item went.
struct PartCounts {
    size_t restored = 0;
    // Put back already by a later item whose folder tree held it.
    size_t alreadyBack = 0;
    size_t inPlace = 0;
    size_t kept = 0;
    size_t failed = 0;
};

// What restore shares while it goes through the items.
struct RestoreState {
    // Every change restore makes goes through these.
    const SystemCalls *calls = &RealSystemCalls();
    // Where the calls are the held way's: what it refused for a swap. None when not given.
    CRestoreWay *way = nullptr;
    // The item being put back; its file goes into a protected folder only where the run
    // removed it from there.
    const ManifestItem *item = nullptr;
    // The machine's protected folders: a run never removes one as a folder, nor a folder
    // holding one, so restore puts none back as one. None when not given.
    const CProtectedFolders *protectedFolders = nullptr;
    std::string backupFolder;
    bool force = false;
    // Comparable forms of what the restart queue deletes, read before anything was put back.
    std::set<std::string> queued;
    // Comparable forms of what is back or still in place: its restart-time deletions go.
    std::set<std::string> back;
    // Comparable forms of the files restore copied back.
    std::set<std::string> copied;
    // The folders restore made, each with its copy, whose attributes and times it gets last.
    std::vector<std::pair<std::string, std::string>> madeFolders;
    // Comparable forms of folders whose way down was found free of links: asked once, not for
    // every file put back into them.
    std::set<std::string> clearFolders;
    // Folded, the folders seen there or made by this restore: the files of one folder ask once.
    std::set<std::string> presentFolders;
    std::vector<RestoreLine> lines;
    // The digests the manifest records by place (FoldedCase); with hashesRequired a copy or
    // block without a matching one is never written back. A backup made before digests were
    // recorded has none, and is read as it always was.
    const std::map<std::string, std::string> *contents = nullptr;
    bool hashesRequired = false;
    // The caller vouches for the backup: who could write its files is not asked.
    bool trustBackup = false;
    // The key of the last registry section restore wrote, kept open under its root, view,
    // file form and name: each value the run removed is an item of its own, the values of one
    // key come one after another, and opening and closing it for each doubled the registry's
    // round trips.
    std::string heldKeyName;
    COwnedKey heldKey;
    // What an earlier restore, stopped, was writing; and where this one records its own
    // writes. None when not given.
    CRestoreJournal *journal = nullptr;
    // Restoring what the journal names of an item the run never ended: what is there was not
    // removed yet, and stays in place rather than being kept as a newer one.
    bool pendingMode = false;
};


// "Restored", "In place", "Kept", "Failed", "Not undone".
const char *VerdictText(RestoreVerdict verdict);
// The item's verdict from its parts: failed when any failed, else restored when any was put
// back (by this item or a later one), else in place, else kept.
RestoreVerdict VerdictOf(const PartCounts &parts);
// The line's text as printed: the verdict, a tab, what, and ": why" when there is a why.
std::string RestoreLineText(const RestoreLine &line);
