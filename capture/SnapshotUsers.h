// The other users a snapshot taken for every user records in its header: each profile's SID,
// its folder and that user's own folder of every per-user keyword, so that a draft names what
// appeared in another user's profile with the keyword a run for every user resolves for them.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct UserProfile;

struct SnapshotUser {
    std::string sid;
    std::string folder;
    // Keyword and folder, for the keywords whose folder the user's hive names.
    std::vector<std::pair<std::string, std::string>> keywordFolders;
};

// The profile as a snapshot records it.
SnapshotUser SnapshotUserOf(const UserProfile &profile);

// Where another user's hive is walked: HKU and the SID, which stays the same from one snapshot
// to the next where the name a hive was loaded under does not.
std::string UserHiveRootName(const std::string &sid);

// The header line of one user, and the user back from such a line (false when malformed).
std::string UserLine(const SnapshotUser &user);
bool ParsedUserLine(const std::string &line, SnapshotUser &user);
