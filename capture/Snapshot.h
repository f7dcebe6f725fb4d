// A snapshot of the state an installer can change, written to one text file.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FileWalk.h"
#include "SnapshotUsers.h"

// A registry tree a snapshot walks: below root, named rootName in the file.
struct SnapshotKeyRoot {
    HKEY root;
    std::string rootName;
    std::string subKey;
    // 0, or KEY_WOW64_64KEY for the 64-bit view.
    REGSAM view;
    // A first-level subkey left out (the 32-bit node seen from the 64-bit view); empty for none.
    std::string skipped;
};

// What a snapshot walks.
struct SnapshotPlan {
    // Folder trees as this program sees them, written without their trailing separator.
    std::vector<std::string> folders;
    // Folder trees walked with the file system redirection off: the native System32.
    std::vector<std::string> nativeFolders;
    // Where files are recorded by content too, in either view.
    HashedFolders hashed;
    std::vector<SnapshotKeyRoot> keys;
    std::vector<SnapshotKeyRoot> nativeKeys;
    std::vector<std::string> shortcutFolders;
    bool processes = true;
    bool restartQueue = true;
    // The other users recorded in the header; their hives are among keys.
    std::vector<SnapshotUser> users;
};

// The system drive, HKLM\SOFTWARE, the services and HKCU, with the 64-bit views where this
// program runs under WOW64, the desktops and start menus, the processes and the restart queue.
SnapshotPlan MachineSnapshotPlan();

// Adds every other user's hive, desktop and start menu to the plan, and the users to its header.
// The profiles must stay open until the snapshot is written.
void AddUsersToPlan(const std::vector<UserProfile> &profiles, SnapshotPlan &plan);

struct SnapshotResult {
    unsigned long long entries = 0;
    unsigned long errors = 0;
};

// Writes the snapshot to out, with progress on the given stream (or none); false when the
// output failed.
bool WriteSnapshot(const SnapshotPlan &plan, FILE *out, FILE *progress, SnapshotResult &result);

// This machine's name as snapshots record it.
std::string SnapshotMachineName();
