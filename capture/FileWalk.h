// The walk of a folder tree into a snapshot: every entry with its size, attributes and last
// write time, names sorted, links recorded as links and never entered.
#pragma once

#include <string>
#include <vector>

class CSnapshotWriter;

// The folders whose files are recorded with a mark of their content as well: those an install
// replaces shared files in, where a replacement may keep the size and the write time (an
// installer commonly gives a file the time it was built at). The mark is the file's change
// time where the file system keeps one (the NT family's), else the digest of its bytes. Only
// these folders' files are opened, so the walk costs what the listing costs everywhere else.
struct HashedFolders {
    // The files directly in each.
    std::vector<std::string> files;
    // The files of the whole tree below each.
    std::vector<std::string> trees;
};

// Walks below folder (written without its trailing separator: "C:" for a drive's root) into
// the section; the folder itself is not an entry.
void WalkFolderTree(const std::string &folder, const char *section, const HashedFolders &hashed,
                    CSnapshotWriter &writer);

// The mark of a file whose content could not be read: it tells nothing, either way.
extern const char kUnreadContent[];
