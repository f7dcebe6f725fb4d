// Another user's shell folders, read from the hive the run holds open for that user.
#include "ProfileFolders.h"

#include <cstring>

#include "AsciiCase.h"
#include "RegistryReader.h"
#include "UserProfiles.h"

namespace {

const char kUserShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const char kShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kProfileVariable[] = "%userprofile%";
const DWORD kValueRoom = 1024;
const DWORD kFirstVersionWithAppData = 6;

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
}
