// restore: everything a backup holds put back, newest item first, and the restart-time
// deletions of what is back taken out of the queue.
#pragma once

#include <string>
#include <vector>

#include "BackupManifest.h"
#include "RestoreReport.h"
#include "SystemCalls.h"

struct RestoreOutcome {
    Manifest manifest;
    // One line per item, then one per part kept or failed, in the order they happened.
    std::vector<RestoreLine> lines;
    // The queue entries taken out.
    std::vector<std::string> unqueued;
    size_t itemsBack = 0;
    size_t itemsKept = 0;
    size_t itemsFailed = 0;
};

// False, with why, when the folder holds no backup this program can read; else everything is
// tried and the outcome tells how it went.
bool RestoreBackup(const std::string &folder, bool force, RestoreOutcome &outcome,
                   std::string &why);
// The same, changing the system only through the calls.
bool RestoreBackup(const std::string &folder, bool force, const SystemCalls &calls,
                   RestoreOutcome &outcome, std::string &why);
// The same; trustBackup takes the caller's word for a folder, manifest or copy that someone
// without administrator rights could have written, which restore otherwise refuses.
bool RestoreBackup(const std::string &folder, bool force, bool trustBackup,
                   const SystemCalls &calls, RestoreOutcome &outcome, std::string &why);
