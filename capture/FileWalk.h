// The walk of a folder tree into a snapshot: every entry with its size, attributes and last
// write time, names sorted, links recorded as links and never entered.
#pragma once

#include <string>

class CSnapshotWriter;

// Walks below folder (written without its trailing separator: "C:" for a drive's root) into
// the section; the folder itself is not an entry.
void WalkFolderTree(const std::string &folder, const char *section, CSnapshotWriter &writer);
