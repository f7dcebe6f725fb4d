// Opening every user's profile for the run, and the note that points a deployment at --all-users.
#include "AllUsersRun.h"

#include "UninstallEngine.h"

CAllUsersRun::CAllUsersRun(CUninstallEngine &engine, bool allUsers)
    : engine_(engine), allUsers_(allUsers)
{
    if (!allUsers_)
        return;
    profiles_.Open();
    engine_.otherUsers = &profiles_.Profiles();
}

CAllUsersRun::~CAllUsersRun()
{
    engine_.otherUsers = nullptr;
}

std::string CAllUsersRun::SystemAccountNote() const
{
    if (allUsers_ || !engine_.userScopedItemsMet || !RunsAsSystemAccount())
        return std::string();
    return "Note: this ran as the system account, so HKCU and the user's desktop and start menu "
           "were the system account's own; --all-users acts on every user's as well.";
}
