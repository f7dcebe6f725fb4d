// The parts of a snapshot that are not a tree walk: the shortcuts of the desktops and start
// menus with their targets, the running processes with their programs, and the restart queue.
#pragma once

#include <string>
#include <vector>

class CSnapshotWriter;

// The desktops and start menus of the account and of all users; a folder the system does not
// name is left out.
std::vector<std::string> ShortcutFolders();

// Every shortcut file below the folders, with its target ("" when it names none).
void WriteShortcuts(const std::vector<std::string> &folders, CSnapshotWriter &writer);
// Every running process by its program's full path (its file name where the path cannot be
// learned), one line for each process.
void WriteProcesses(CSnapshotWriter &writer);
// Every pending rename or deletion of the restart queue, source and target.
void WriteRestartQueue(CSnapshotWriter &writer);
