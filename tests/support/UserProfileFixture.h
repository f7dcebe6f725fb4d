// Another user of the machine, made by a test: a profile folder, an entry in the registry's
// profile list and a hive file, and optionally that hive loaded under HKU\<sid> as for a user
// who is logged on. Everything goes again at destruction. Tests that make such users hold the
// "profiles" lock: a run for every user sees every profile of the prefix.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// What the user's hive holds when it is made: keys (each may end in "=VALUE" to give the key a
// value "Folder" with that text) and the shell folder values below its Explorer key.
struct HiveContent {
    std::vector<std::string> keys;
    // Name and REG_EXPAND_SZ data of "User Shell Folders" values ("Desktop", "Start Menu", ...).
    std::vector<std::pair<std::string, std::string>> userShellFolders;
};

class CTestUser {
public:
    enum HiveState { kHiveLoadedByTest, kHiveOnDiskOnly, kHiveFileJunk, kHiveFileMissing };

    CTestUser(const HiveContent &content, HiveState state);
    ~CTestUser();
    CTestUser(const CTestUser &) = delete;
    CTestUser &operator=(const CTestUser &) = delete;

    const std::string &Sid() const { return sid_; }
    const std::string &Folder() const { return folder_; }
    // The loaded hive's path below HKEY_USERS (only for kHiveLoadedByTest).
    std::string HivePath(const std::string &below) const { return sid_ + "\\" + below; }
    bool Ready() const { return ready_; }

private:
    std::string sid_;
    std::string folder_;
    bool loaded_ = false;
    bool ready_ = false;
};

// The names below HKEY_USERS.
std::vector<std::string> UsersHiveNames();

// Whether a hive the tool loads for another user ("UninstallTool_...") is still loaded.
bool ToolHiveLeftLoaded();

}  // namespace testsupport
