// Where the protected folders come from on the running machine: the keywords, the shell, the
// environment, both views of 64-bit Windows, and the list of profiles.
#include <objbase.h>
#include <shlobj.h>

#include <cstring>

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

const GUID kDownloadsFolder = {0x374DE290, 0x123F, 0x4565,
                               {0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B}};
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

void AddKeywordFolders(CUninstallOperations &operations, std::vector<std::string> &folders)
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
    }
    // An installation folder then falls back to the usual Program Files (SetAppPath), which
    // must be as safe as the one the system names.
    if (!programFilesKnown)
        folders.push_back(kFallbackProgramFiles);
}

void AddShellFolders(std::vector<std::string> &folders)
{
    CLoadedLibrary library("SHFolder.dll");
    GetFolderPathFn getFolderPath =
        library.Get() != nullptr
            ? LookupFunction<GetFolderPathFn>(library.Get(), "SHGetFolderPathA")
            : nullptr;
    if (getFolderPath == nullptr)
        return;
    for (int csidl : kShellFolders) {
        char path[MAX_PATH + 1] = {};
        HRESULT result = getFolderPath(nullptr, csidl, nullptr, 0, path);
        path[MAX_PATH] = '\0';
        if (result == S_OK && path[0] != '\0')
            folders.push_back(path);
    }
}

// Downloads has no CSIDL: only the known-folder call of Vista and later names it.
void AddDownloads(std::vector<std::string> &folders)
{
    CLoadedLibrary library("shell32.dll");
    GetKnownFolderPathFn getKnownFolderPath =
        library.Get() != nullptr
            ? LookupFunction<GetKnownFolderPathFn>(library.Get(), "SHGetKnownFolderPath")
            : nullptr;
    if (getKnownFolderPath == nullptr)
        return;
    PWSTR wide = nullptr;
    if (SUCCEEDED(getKnownFolderPath(kDownloadsFolder, 0, nullptr, &wide)) && wide != nullptr) {
        char path[MAX_PATH];
        if (WideCharToMultiByte(CP_ACP, 0, wide, -1, path, MAX_PATH, nullptr, nullptr) > 0)
            folders.push_back(path);
    }
    CoTaskMemFree(wide);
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

void AddProfiles(REGSAM view, std::vector<std::string> &folders)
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
            if (!folder.empty())
                folders.push_back(folder);
        }
    }
}

}  // namespace

std::vector<std::string> LookUpProtectedFolders(CUninstallOperations &operations)
{
    // The lookups are a means here, not operations of the script: keep them out of the log so
    // the log shows the removal exactly as it happened.
    CTraceSilence quiet;
    std::vector<std::string> folders;
    bool wow64 = RunsUnderWow64();
    AddKeywordFolders(operations, folders);
    AddShellFolders(folders);
    AddDownloads(folders);
    AddEnvironmentFolders(folders);
    AddSystemFolders(wow64, folders);
    AddProfiles(0, folders);
    if (wow64) {
        AddNativeProgramFolders(folders);
        AddProfiles(KEY_WOW64_64KEY, folders);
    }
    return folders;
}
