// Where the protected folders come from on the running machine: the keywords, the shell and its
// known folders, the environment, both views of 64-bit Windows, and every listed profile.
#include <objbase.h>
#include <shlobj.h>

#include <cstring>
#include <set>

#include "CanonicalPath.h"
#include "DebugTrace.h"
#include "OwnedHandles.h"
#include "RegistryReader.h"
#include "ProtectedFolders.h"
#include "UninstallOperations.h"
#include "Wow64.h"

namespace {

// The shell folders of this user and of all users: documents and media, application data,
// fonts and templates, the menus and desktops, the profile, Windows and its system folders,
// and Program Files with its Common Files in the view this process is shown.
const int kShellFolders[] = {
    CSIDL_PROFILE, CSIDL_PERSONAL, CSIDL_MYPICTURES, CSIDL_MYMUSIC, CSIDL_MYVIDEO,
    CSIDL_FAVORITES, CSIDL_COMMON_FAVORITES,
    CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA,
    CSIDL_COMMON_DOCUMENTS, CSIDL_COMMON_MUSIC, CSIDL_COMMON_PICTURES, CSIDL_COMMON_VIDEO,
    CSIDL_FONTS, CSIDL_TEMPLATES, CSIDL_COMMON_TEMPLATES,
    CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU, CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS,
    CSIDL_STARTUP, CSIDL_COMMON_STARTUP,
    CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_SENDTO, CSIDL_RECENT,
    CSIDL_NETHOOD, CSIDL_PRINTHOOD,
    CSIDL_INTERNET_CACHE, CSIDL_COOKIES, CSIDL_HISTORY, CSIDL_ADMINTOOLS,
    CSIDL_COMMON_ADMINTOOLS, CSIDL_RESOURCES,
    CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86,
    CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON,
    CSIDL_PROGRAM_FILES_COMMONX86,
};

// Folders the environment names; on 64-bit Windows the W6432 ones are the native views a
// 32-bit process is otherwise not shown.
const char *const kFolderVariables[] = {
    "ProgramFiles",   "ProgramFiles(x86)", "ProgramW6432",  "CommonProgramFiles",
    "CommonProgramFiles(x86)", "CommonProgramW6432", "SystemRoot", "windir",
    "ALLUSERSPROFILE", "ProgramData",     "PUBLIC",        "USERPROFILE",
    "APPDATA",        "LOCALAPPDATA",
};

// The Program Files values of the machine's CurrentVersion key, asked of its 64-bit view.
const char *const kNativeProgramValues[] = {
    "ProgramFilesDir", "CommonFilesDir", "ProgramFilesDir (x86)", "CommonFilesDir (x86)",
    "ProgramW6432Dir", "CommonW6432Dir",
};

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
// The NT family's profile list, and that of the 9x family with user profiles switched on.
const char *const kProfileListKeys[] = {
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ProfileList",
};
// Values of the profile list: the profiles root and the shared profiles, some of them (on XP)
// only a name below the profiles root.
const char *const kProfileListValues[] = {"AllUsersProfile", "DefaultUserProfile", "Default",
                                          "Public", "ProgramData"};

// The known folders of Vista and later that have no CSIDL: downloads, contacts, links, saved
// games, searches, the low-integrity application data, the public folders, per-user programs,
// 3D objects, screenshots, the camera roll, OneDrive and playlists. Not the profiles root:
// the profile list names it, and Wine writes a value into the machine's CurrentVersion key
// the first time that one is asked for.
const GUID kKnownFolders[] = {
    {0x374DE290, 0x123F, 0x4565, {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}},
    {0x56784854, 0xC6CB, 0x462B, {0x81, 0x69, 0x88, 0xE3, 0x50, 0xAC, 0xB8, 0x82}},
    {0xBFB9D5E0, 0xC6A9, 0x404C, {0xB2, 0xB2, 0xAE, 0x6D, 0xB6, 0xAF, 0x49, 0x68}},
    {0x4C5C32FF, 0xBB9D, 0x43B0, {0xB5, 0xB4, 0x2D, 0x72, 0xE5, 0x4E, 0xAA, 0xA4}},
    {0x7D1D3A04, 0xDEBB, 0x4115, {0x95, 0xCF, 0x2F, 0x29, 0xDA, 0x29, 0x20, 0xDA}},
    {0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}},
    {0xDFDF76A2, 0xC82A, 0x4D63, {0x90, 0x6A, 0x56, 0x44, 0xAC, 0x45, 0x73, 0x85}},
    {0x3D644C9B, 0x1FB8, 0x4F30, {0x9B, 0x45, 0xF6, 0x70, 0x23, 0x5F, 0x79, 0xC0}},
    {0x5CD7AEE2, 0x2219, 0x4A67, {0xB8, 0x5D, 0x6C, 0x9C, 0xE1, 0x56, 0x60, 0xCB}},
    {0x31C0DD25, 0x9439, 0x4F12, {0xBF, 0x41, 0x7F, 0xF4, 0xED, 0xA3, 0x87, 0x22}},
    {0xB7BEDE81, 0xDF94, 0x4682, {0xA7, 0xD8, 0x57, 0xA5, 0x26, 0x20, 0xB8, 0x6F}},
    {0xAB5FB87B, 0x7CE2, 0x4F83, {0x91, 0x5D, 0x55, 0x08, 0x46, 0xC9, 0x53, 0x7B}},
    {0xA52BBA46, 0xE9E1, 0x435F, {0xB3, 0xD9, 0x28, 0xDA, 0xA6, 0x48, 0xC0, 0xF6}},
    {0xDE92C1C7, 0x837F, 0x4F69, {0xA3, 0xBB, 0x86, 0xE6, 0x31, 0x20, 0x4A, 0x23}},
};
const DWORD kValueRoom = 1024;

typedef HRESULT(WINAPI *GetFolderPathFn)(HWND owner, int csidl, HANDLE token, DWORD flags,
                                         LPSTR path);
typedef HRESULT(WINAPI *GetKnownFolderPathFn)(const GUID &folder, DWORD flags, HANDLE token,
                                              PWSTR *path);
typedef UINT(WINAPI *GetWow64FolderFn)(LPSTR path, UINT size);

// A text value with its variables expanded; empty when there is none or the key is not open.
std::string ExpandedText(const COwnedKey &key, const char *name)
{
    std::string value;
    DWORD type = 0;
    if (!key.Valid() || ReadValueText(key.Get(), name, kValueRoom, type, value) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::string();
    if (type == REG_SZ)
        return value;
    char expanded[kValueRoom];
    DWORD length = ExpandEnvironmentStringsA(value.c_str(), expanded, kValueRoom);
    return length > 0 && length <= kValueRoom ? std::string(expanded) : std::string();
}

// shellAnswered gets the shell folders a keyword's row asked the shell for, with its answer.
void AddKeywordFolders(CUninstallOperations &operations, std::vector<std::string> &folders,
                       std::set<int> &shellAnswered)
{
    bool programFilesKnown = false;
    for (const FolderKeyword &keyword : FolderKeywords()) {
        std::string folder;
        if (!keyword.isProtected ||
            operations.GetSpecialFolder(keyword.name, folder) != kResultDone || folder.empty())
            continue;
        programFilesKnown =
            programFilesKnown || strcmp(keyword.name, kProgramFilesKeyword) == 0;
        folders.push_back(folder);
        if (keyword.source == kFromShell)
            shellAnswered.insert(keyword.csidl);
    }
    // An installation folder then falls back to the usual Program Files (SetAppPath), which
    // must be as safe as the one the system names.
    if (!programFilesKnown)
        folders.push_back(kFallbackProgramFiles);
}

// Each question of the shell reads the registry again: one a keyword asked is not repeated.
void AddShellFolders(const std::set<int> &shellAnswered, std::vector<std::string> &folders)
{
    CLoadedLibrary library("SHFolder.dll");
    GetFolderPathFn getFolderPath =
        library.Get() != nullptr
            ? LookupFunction<GetFolderPathFn>(library.Get(), "SHGetFolderPathA")
            : nullptr;
    if (getFolderPath == nullptr)
        return;
    for (int csidl : kShellFolders) {
        if (shellAnswered.count(csidl) != 0)
            continue;
        char path[MAX_PATH + 1] = {};
        HRESULT result = getFolderPath(nullptr, csidl, nullptr, 0, path);
        path[MAX_PATH] = '\0';
        if (result == S_OK && path[0] != '\0')
            folders.push_back(path);
    }
}

// Looked up by name: only Vista and later have the call.
void AddKnownFolders(std::vector<std::string> &folders)
{
    CLoadedLibrary library("shell32.dll");
    GetKnownFolderPathFn getKnownFolderPath =
        library.Get() != nullptr
            ? LookupFunction<GetKnownFolderPathFn>(library.Get(), "SHGetKnownFolderPath")
            : nullptr;
    if (getKnownFolderPath == nullptr)
        return;
    for (const GUID &known : kKnownFolders) {
        PWSTR wide = nullptr;
        if (SUCCEEDED(getKnownFolderPath(known, 0, nullptr, &wide)) && wide != nullptr) {
            char path[MAX_PATH];
            if (WideCharToMultiByte(CP_ACP, 0, wide, -1, path, MAX_PATH, nullptr, nullptr) > 0)
                folders.push_back(path);
        }
        CoTaskMemFree(wide);
    }
}

void AddEnvironmentFolders(std::vector<std::string> &folders)
{
    for (const char *variable : kFolderVariables) {
        char value[kValueRoom];
        DWORD length = GetEnvironmentVariableA(variable, value, kValueRoom);
        if (length > 0 && length < kValueRoom)
            folders.push_back(std::string(value, length));
    }
}

void AddSystemFolders(bool wow64, std::vector<std::string> &folders)
{
    char path[MAX_PATH];
    UINT length = GetWindowsDirectoryA(path, MAX_PATH);
    std::string windows = length > 0 && length < MAX_PATH ? std::string(path, length) : "";
    if (!windows.empty())
        folders.push_back(windows);
    length = GetSystemDirectoryA(path, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        folders.push_back(std::string(path, length));
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    GetWow64FolderFn getWow64Folder =
        kernel != nullptr ? LookupFunction<GetWow64FolderFn>(kernel, "GetSystemWow64DirectoryA")
                          : nullptr;
    if (getWow64Folder != nullptr) {
        length = getWow64Folder(path, MAX_PATH);
        if (length > 0 && length < MAX_PATH)
            folders.push_back(std::string(path, length));
    }
    // A 32-bit process reaches the native system folder only by this name.
    if (wow64 && !windows.empty())
        folders.push_back(JoinPath(windows, "Sysnative"));
}

void AddNativeProgramFolders(std::vector<std::string> &folders)
{
    COwnedKey key;
    OpenRegistryKey(HKEY_LOCAL_MACHINE, kCurrentVersionKey, KEY_READ | KEY_WOW64_64KEY, key);
    for (const char *value : kNativeProgramValues) {
        std::string folder = ExpandedText(key, value);
        if (!folder.empty())
            folders.push_back(folder);
    }
}

void AddProfiles(REGSAM view, std::vector<std::string> &folders,
                 std::vector<std::string> &profiles)
{
    for (const char *listKey : kProfileListKeys) {
        COwnedKey list;
        if (OpenRegistryKey(HKEY_LOCAL_MACHINE, listKey, KEY_READ | view, list) != ERROR_SUCCESS)
            continue;
        std::string root = ExpandedText(list, "ProfilesDirectory");
        if (!root.empty())
            folders.push_back(root);
        for (const char *name : kProfileListValues) {
            std::string folder = ExpandedText(list, name);
            if (folder.empty())
                continue;
            bool bareName = folder.find_first_of("\\/:") == std::string::npos;
            if (bareName && !root.empty())
                folders.push_back(JoinPath(root, folder));
            else if (!bareName)
                folders.push_back(folder);
        }
        std::string name;
        for (DWORD index = 0; SubKeyNameAt(list.Get(), index, name) == ERROR_SUCCESS; ++index) {
            COwnedKey profile;
            OpenRegistryKey(list.Get(), name.c_str(), KEY_READ | view, profile);
            std::string folder = ExpandedText(profile, "ProfileImagePath");
            if (!folder.empty()) {
                folders.push_back(folder);
                profiles.push_back(folder);
            }
        }
    }
}

// Every profile has the folders the running account's has in its own profile, at the same
// place below it: another user's Documents or AppData is as much that user's as ours is ours.
void AddEveryProfilesFolders(const std::vector<std::string> &profiles,
                             std::vector<std::string> &folders)
{
    char value[kValueRoom];
    DWORD length = GetEnvironmentVariableA("USERPROFILE", value, kValueRoom);
    std::string own;
    if (length == 0 || length >= kValueRoom ||
        CanonicalPath(std::string(value, length), own) != kPathFull)
        return;
    std::vector<std::string> below;
    for (const std::string &folder : folders) {
        std::string canonical;
        if (CanonicalPath(folder, canonical) == kPathFull && canonical.size() > own.size() &&
            IsPathAtOrBelow(canonical, own))
            below.push_back(canonical.substr(own.size() + 1));
    }
    for (const std::string &profile : profiles) {
        std::string canonical;
        if (CanonicalPath(profile, canonical) != kPathFull || IsPathAtOrBelow(canonical, own))
            continue;
        for (const std::string &relative : below)
            folders.push_back(canonical + "\\" + relative);
    }
}

// The folders of all users and of the machine the shell names.
const int kMachineShellFolders[] = {0x23, 0x2e, 0x19, 0x16, 0x17, 0x24, 0x25, 0x29,
                                    0x26, 0x2a, 0x2b, 0x2c};

}  // namespace

std::vector<std::string> LookUpMachineFolders()
{
    CTraceSilence quiet;
    std::vector<std::string> folders;
    std::vector<std::string> profiles;
    CLoadedLibrary library("SHFolder.dll");
    GetFolderPathFn getFolderPath =
        library.Get() != nullptr
            ? LookupFunction<GetFolderPathFn>(library.Get(), "SHGetFolderPathA")
            : nullptr;
    for (int csidl : kMachineShellFolders) {
        char path[MAX_PATH + 1] = {};
        if (getFolderPath != nullptr && getFolderPath(nullptr, csidl, nullptr, 0, path) == S_OK &&
            path[0] != '\0')
            folders.push_back(path);
    }
    bool wow64 = RunsUnderWow64();
    AddEnvironmentFolders(folders);
    AddSystemFolders(wow64, folders);
    AddProfiles(0, folders, profiles);
    if (wow64) {
        AddNativeProgramFolders(folders);
        AddProfiles(KEY_WOW64_64KEY, folders, profiles);
    }
    return folders;
}

std::vector<std::string> LookUpSystemWideFolders()
{
    std::vector<std::string> machine = LookUpMachineFolders();
    // Every profile is the machine's to protect, and each is also one user's own place; the
    // profiles root is no shared folder either, only where the profiles lie.
    std::vector<std::string> listed;
    std::vector<std::string> personal;
    std::vector<std::string> roots;
    for (REGSAM view : {REGSAM(0), REGSAM(KEY_WOW64_64KEY)})
        AddProfiles(view, listed, personal);
    for (const char *listKey : kProfileListKeys) {
        COwnedKey list;
        if (OpenRegistryKey(HKEY_LOCAL_MACHINE, listKey, KEY_READ, list) == ERROR_SUCCESS)
            roots.push_back(ExpandedText(list, "ProfilesDirectory"));
    }
    char running[kValueRoom];
    DWORD length = GetEnvironmentVariableA("USERPROFILE", running, kValueRoom);
    if (length > 0 && length < kValueRoom)
        personal.push_back(std::string(running, length));
    std::vector<std::string> canonicalPersonal;
    for (const std::string &folder : personal) {
        std::string canonical;
        if (CanonicalPath(folder, canonical) == kPathFull)
            canonicalPersonal.push_back(canonical);
    }
    std::vector<std::string> shared;
    for (const std::string &folder : machine) {
        std::string canonical;
        if (CanonicalPath(folder, canonical) != kPathFull)
            continue;
        bool own = false;
        for (const std::string &root : roots) {
            std::string canonicalRoot;
            own = own || (CanonicalPath(root, canonicalRoot) == kPathFull &&
                          lstrcmpiA(canonical.c_str(), canonicalRoot.c_str()) == 0);
        }
        for (const std::string &profile : canonicalPersonal)
            own = own || IsPathAtOrBelow(canonical, profile);
        if (!own)
            shared.push_back(folder);
    }
    return shared;
}

std::vector<std::string> LookUpProtectedFolders(CUninstallOperations &operations)
{
    // The lookups are a means here, not operations of the script: keep them out of the log so
    // the log shows the removal exactly as it happened.
    CTraceSilence quiet;
    std::vector<std::string> folders;
    bool wow64 = RunsUnderWow64();
    std::vector<std::string> profiles;
    std::set<int> shellAnswered;
    AddKeywordFolders(operations, folders, shellAnswered);
    AddShellFolders(shellAnswered, folders);
    AddKnownFolders(folders);
    AddEnvironmentFolders(folders);
    AddSystemFolders(wow64, folders);
    AddProfiles(0, folders, profiles);
    if (wow64) {
        AddNativeProgramFolders(folders);
        AddProfiles(KEY_WOW64_64KEY, folders, profiles);
    }
    AddEveryProfilesFolders(profiles, folders);
    return folders;
}
