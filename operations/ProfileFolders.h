// Where another user's desktop and start menu are: from that user's own hive, expanded against
// that user's profile folder.
#pragma once

#include <windows.h>

#include <string>

struct UserProfile;

// Fills the profile's desktop, start menu and start menu programs folders from the hive's
// "User Shell Folders" (expanded: %USERPROFILE% is the profile's folder), else its "Shell
// Folders", else the default layout below the profile folder for this Windows version.
void ReadProfileFolders(UserProfile &profile);

// %USERPROFILE% replaced by the profile folder (in any case), then the other variables as this
// process has them.
std::string ExpandForProfile(const std::string &text, const std::string &profileFolder);
