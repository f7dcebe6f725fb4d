// Where another user's desktop and start menu are: from that user's own hive, expanded against
// that user's profile folder; and whether a user's folder may be used at all.
#pragma once

#include <windows.h>

#include <string>

#include "PathGuard.h"

class CUninstallOperations;
struct UserProfile;

// Fills the profile's desktop, start menu and start menu programs folders from the hive's
// "User Shell Folders" (expanded: %USERPROFILE% is the profile's folder), else its "Shell
// Folders", else the default layout below the profile folder for this Windows version.
void ReadProfileFolders(UserProfile &profile);

// %USERPROFILE% replaced by the profile folder (in any case), then the other variables as this
// process has them.
std::string ExpandForProfile(const std::string &text, const std::string &profileFolder);

// True for the per-user keywords whose folder the user's shell folders name (desktop_folder,
// start_menu, start_menu_programs), in any case.
bool IsUserShellKeyword(const std::string &keyword);

// Why the folder a per-user keyword (desktop_folder, start_menu, start_menu_programs) stands
// for may not be used for the user the items act for (the running account while
// operations.userProfile is null); nothing when it may, and for every other keyword. A user's
// folder must lie in that user's profile, or where a policy redirects every user's folders: a
// folder outside every profile and outside, and holding none of, the machine's own folders.
PathRefusal PerUserFolderRefusal(CUninstallOperations &operations, const std::string &keyword,
                                 const std::string &folder);
