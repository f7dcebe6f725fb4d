// The other users of the machine, for the per-user items of a run made for every user: each
// profile's registry hive and its desktop and start menu folders.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ProfileHive.h"

// One user's profile as the per-user items act on it. Its hive is owned by CUserProfiles.
struct UserProfile {
    std::string sid;
    std::string folder;
    // HKEY_CURRENT_USER of that user: the hive's root under HKEY_USERS, owned by its
    // CProfileHive.
    HKEY hive = nullptr;
    // The hive's name under HKEY_USERS: the SID when the user is logged on, else the
    // temporary name it was loaded under for the run.
    std::string hiveName;
    bool loadedForTheRun = false;
    std::string desktop;
    std::string startMenu;
    std::string programs;
    // Empty where the hive names no such folder: the keyword then stays unresolved for them.
    std::string appData;
    std::string localAppData;
};

// Every profile of the registry's profile list except the system account's, the local and
// network services' and the current account's own (whose items act as they always did). A hive
// that is not loaded is loaded under a temporary key with the backup and restore privileges,
// and unloaded again when the object ends, whatever happened in between.
class CUserProfiles {
public:
    CUserProfiles();
    ~CUserProfiles();
    CUserProfiles(const CUserProfiles &) = delete;
    CUserProfiles &operator=(const CUserProfiles &) = delete;

    // Reads the list and opens or loads each hive; profiles whose hive cannot be had are
    // logged and left out. The number of profiles kept.
    size_t Open();
    const std::vector<UserProfile> &Profiles() const { return profiles_; }

private:
    bool OpenHive(UserProfile &profile, const std::string &hiveFile);

    std::vector<UserProfile> profiles_;
    // The hives of the profiles kept, in the same order.
    std::vector<CProfileHive> hives_;
    bool privilegesEnabled_;
};

// Unloads the hives an earlier run of this program loaded under HKEY_USERS and left there,
// killed before it could unload them: those whose loading process runs no more. The number
// unloaded.
size_t UnloadAbandonedHives();

// The SID of the account this process runs as, as text ("S-1-5-21-..."); empty when the
// system cannot tell (the 9x family).
std::string CurrentAccountSid();
// True when this process runs as the system account (S-1-5-18), as deployment systems start it.
bool RunsAsSystemAccount();
