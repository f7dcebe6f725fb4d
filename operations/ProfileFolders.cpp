// Another user's shell folders, read from the hive the run holds open for that user.
#include "ProfileFolders.h"

#include <cstring>

#include "AsciiCase.h"
#include "CanonicalPath.h"
#include "ProtectedFolders.h"
#include "RegistryReader.h"
#include "UninstallOperations.h"
#include "UserProfiles.h"

namespace {

const char kUserShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kProfileVariable[] = "%userprofile%";
const DWORD kValueRoom = 1024;
const DWORD kFirstVersionWithAppData = 6;
// The keywords whose folder is each user's own, read from that user's shell folders.
const char *const kPerUserKeywords[] = {"desktop_folder", "start_menu", "start_menu_programs"};

std::string ReadFolderValue(HKEY hive, const char *keyPath, const char *valueName)
{
    COwnedKey key;
    std::string value;
    if (OpenRegistryKey(hive, keyPath, KEY_QUERY_VALUE, key) != ERROR_SUCCESS ||
        !ReadStringValue(key.Get(), valueName, kValueRoom, value))
        return std::string();
    return value;
}

// The first of the two lists that names the folder, expanded for the profile.
std::string ShellFolder(const UserProfile &profile, const char *valueName)
{
    std::string folder = ReadFolderValue(profile.hive, kUserShellFolders, valueName);
    if (folder.empty())
        folder = ReadFolderValue(profile.hive, kShellFolders, valueName);
    return folder.empty() ? folder : ExpandForProfile(folder, profile.folder);
}

bool HasAppDataLayout()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwMajorVersion >= kFirstVersionWithAppData;
}

}  // namespace

std::string ExpandForProfile(const std::string &text, const std::string &profileFolder)
{
    std::string replaced = text;
    std::string lower = AsciiLowered(text);
    size_t length = strlen(kProfileVariable);
    for (size_t at = lower.rfind(kProfileVariable); at != std::string::npos;
         at = at == 0 ? std::string::npos : lower.rfind(kProfileVariable, at - 1))
        replaced.replace(at, length, profileFolder);
    char expanded[kValueRoom];
    DWORD needed = ExpandEnvironmentStringsA(replaced.c_str(), expanded, kValueRoom);
    if (needed == 0 || needed > kValueRoom)
        return replaced;
    return expanded;
}

void ReadProfileFolders(UserProfile &profile)
{
    std::string startMenuDefault =
        profile.folder + (HasAppDataLayout() ? "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"
                                             : "\\Start Menu");
    profile.desktop = ShellFolder(profile, "Desktop");
    if (profile.desktop.empty())
        profile.desktop = profile.folder + "\\Desktop";
    profile.startMenu = ShellFolder(profile, "Start Menu");
    if (profile.startMenu.empty())
        profile.startMenu = startMenuDefault;
    profile.programs = ShellFolder(profile, "Programs");
    if (profile.programs.empty())
        profile.programs = profile.startMenu + "\\Programs";
    // No default: a profile that never had these folders has nothing of the product in them.
    profile.appData = ShellFolder(profile, "AppData");
    profile.localAppData = ShellFolder(profile, "Local AppData");
}

bool IsUserShellKeyword(const std::string &keyword)
{
    for (const char *candidate : kPerUserKeywords)
        if (LowersTo(keyword, candidate))
            return true;
    return false;
}

PathRefusal PerUserFolderRefusal(CUninstallOperations &operations, const std::string &keyword,
                                 const std::string &folder)
{
    // Asked for every item with a keyword: the others are settled before the profile is read.
    if (!IsUserShellKeyword(keyword))
        return PathRefusal();
    const UserProfile *user = operations.userProfile;
    std::string profile;
    if (user != nullptr) {
        profile = user->folder;
    } else {
        char value[kValueRoom];
        DWORD length = GetEnvironmentVariableA("USERPROFILE", value, kValueRoom);
        if (length > 0 && length < kValueRoom)
            profile.assign(value, length);
    }
    std::string ownProfile;
    std::string canonical;
    // Without profiles (the 9x family) the Windows folder holds the one user's folders; a
    // folder of no full form the folder rules refuse by themselves.
    if (CanonicalPath(profile, ownProfile) != kPathFull ||
        CanonicalPath(folder, canonical) != kPathFull)
        return PathRefusal();
    if (canonical.size() > ownProfile.size() && IsPathAtOrBelow(canonical, ownProfile))
        return PathRefusal();
    PathRefusal refusal;
    refusal.reason = "the folder " + folder + " the user's shell folders name for " + keyword +
                     " lies outside the profile " + ownProfile +
                     ", and a folder a policy redirects must lie outside every profile and "
                     "every folder of the machine, while this one";
    if (IsRootPath(canonical)) {
        refusal.reason += " is the root of a drive or share";
        return refusal;
    }
    for (const std::string &machine : LookUpMachineFolders()) {
        std::string other;
        if (CanonicalPath(machine, other) != kPathFull)
            continue;
        if (IsPathAtOrBelow(canonical, other) || IsPathAtOrBelow(other, canonical)) {
            refusal.reason += " meets";
            refusal.met = other;
            return refusal;
        }
    }
    return PathRefusal();
}
