// The console's side of a run for every user: the other users' profiles, held open for the
// whole run, and the note for a run as the system account that was not asked for every user.
#pragma once

#include <string>

#include "UserProfiles.h"

class CUninstallEngine;

class CAllUsersRun {
public:
    // With allUsers the profiles are opened (hives loaded where needed) and handed to the
    // engine; they are closed, and hives loaded for the run unloaded, with this object.
    CAllUsersRun(CUninstallEngine &engine, bool allUsers);
    ~CAllUsersRun();
    CAllUsersRun(const CAllUsersRun &) = delete;
    CAllUsersRun &operator=(const CAllUsersRun &) = delete;

    const std::vector<UserProfile> &Profiles() const { return profiles_.Profiles(); }

    // After the run: one line when the program runs as the system account without --all-users
    // and met items of a user's own, which then reached only the system account's own profile.
    // Empty otherwise.
    std::string SystemAccountNote() const;

private:
    CUninstallEngine &engine_;
    CUserProfiles profiles_;
    bool allUsers_;
};
