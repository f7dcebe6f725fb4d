// The header lines of the other users of a snapshot.
#include "SnapshotUsers.h"

#include "FolderKeywords.h"
#include "SnapshotLines.h"
#include "UserProfiles.h"

// Turns a user's profile into a snapshot header line and reads such a line back. SnapshotUserOf
// picks the folders, UserLine writes them as escaped fields with tabs between, and ParsedUserLine
// undoes it, so a change of field order or escaping has to be made in both.
SnapshotUser SnapshotUserOf(const UserProfile &profile)
{
    SnapshotUser user;
    user.sid = profile.sid;
    user.folder = profile.folder;
    for (const FolderKeyword &row : FolderKeywords()) {
        // A row without a member pointer names no field of the profile, and following a null one
        // would be undefined.
        if (!row.perUser || row.otherUsersFolder == nullptr)
            continue;
        const std::string &folder = profile.*row.otherUsersFolder;
        if (!folder.empty())
            user.keywordFolders.push_back({row.name, folder});
    }
    return user;
}

std::string UserHiveRootName(const std::string &sid)
{
    return "HKU\\" + sid;
}

std::string UserLine(const SnapshotUser &user)
{
    std::string line = "user\t" + EscapedField(user.sid) + "\t" + EscapedField(user.folder);
    for (const auto &keyword : user.keywordFolders)
        line += "\t" + EscapedField(keyword.first + "=" + keyword.second);
    return line;
}

bool ParsedUserLine(const std::string &line, SnapshotUser &user)
{
    std::vector<std::string> fields = SplitFields(line);
    if (fields.size() < 3 || fields[0] != "user" || !UnescapedField(fields[1], user.sid) ||
        !UnescapedField(fields[2], user.folder) || user.sid.empty())
        return false;
    user.keywordFolders.clear();
    for (size_t index = 3; index < fields.size(); ++index) {
        std::string pair;
        if (!UnescapedField(fields[index], pair))
            return false;
        size_t equals = pair.find('=');
        // Only the first equals sign splits: "A=C:\x=y" gives A and C:\x=y, while "=x" and "A="
        // are refused. After a refusal user may be partly filled.
        if (equals == std::string::npos || equals == 0 || equals + 1 == pair.size())
            return false;
        user.keywordFolders.push_back({pair.substr(0, equals), pair.substr(equals + 1)});
    }
    return true;
}
