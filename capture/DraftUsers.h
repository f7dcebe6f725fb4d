// What a draft does with the other users of snapshots taken for every user: their hives read as
// the HKCU a run for every user acts on for each of them, their folders named by the per-user
// keywords, and the check that a user's item names nothing any recorded user had before the
// install, since a run for every user would remove it for all of them.
#pragma once

#include <string>
#include <vector>

#include "Draft.h"
#include "DraftPaths.h"
#include "SnapshotUsers.h"

class CDraftUsers {
public:
    // ownKeywords are the running account's keyword folders.
    CDraftUsers(const std::vector<SnapshotUser> &users,
                const std::vector<KeywordFolder> &ownKeywords);

    bool Any() const { return !users_.empty(); }

    // A key path of a recorded user's hive ("HKU\<SID>\...") as HKCU, with that SID; any other
    // path as it is, with no SID.
    std::string KeyPath(const std::string &path, std::string &sid) const;
    // The other users' own folders of the per-user keywords, to name their paths by.
    void AddKeywords(std::vector<KeywordFolder> &keywords) const;
    // The user whose profile holds the path, or empty.
    std::string SidOfPath(const std::string &path) const;

    // Items that act for every user in a run for every user.
    static bool IsUsersItem(const DraftItem &item);
    // One item of each kind and name: the same addition in several profiles is one item.
    static void MergeDuplicates(std::vector<DraftItem> &items);

    // Reads BEFORE once more and takes out every user's item that names what one of the
    // recorded users, or the running account, had there; false with error when it cannot be read.
    bool LeaveOutWhatExistedBefore(const std::string &before, DraftResult &result,
                                   std::string &error) const;

private:
    std::vector<SnapshotUser> users_;
    // Every recorded account's per-user keyword folders, the running account's first.
    std::vector<KeywordFolder> userFolders_;
};
