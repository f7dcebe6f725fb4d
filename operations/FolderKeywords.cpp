// Folder keywords of the script turned into the folders of the running machine.
#include <cstring>
#include <vector>

#include "DebugTrace.h"
#include "FolderKeywords.h"
#include "NativeFolders.h"
#include "RegistryReader.h"
#include "SystemLibrary.h"
#include "UninstallOperations.h"
#include "Wow64.h"

namespace {

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const DWORD kValueBufferSize = 999;
// Passed as the buffer size, so it counts the terminating zero: the longest value accepted has 998
// characters.
const DWORD kVariableRoom = 999;
// These match VER_PLATFORM_WIN32_NT (2) and VER_PLATFORM_WIN32_WINDOWS (1), the values platformId
// is compared with elsewhere.
const int kNtFamily = 2;
const int kNineXFamily = 1;

typedef HRESULT(WINAPI *GetFolderPathFn)(HWND owner, int csidl, HANDLE token, DWORD flags,
                                         LPSTR path);

// Loaded once and kept until the process ends; a failed load is tried again next time.
HMODULE shellFolderLibrary = nullptr;

int FromRegistry(const FolderKeyword &entry, const char *keyword, std::string &folder)
{
    COwnedKey key;
    LONG opened = OpenRegistryKey(HKEY_LOCAL_MACHINE, kCurrentVersionKey, KEY_QUERY_VALUE, key);
    if (opened != ERROR_SUCCESS) {
        DebugTrace("<<-- GetSpecialFolder(%s) ERROR open %d", keyword, static_cast<int>(opened));
        return kResultFolderUnavailable;
    }
    // Whatever the type; a value stored without its terminating zero is taken as its bytes.
    DWORD type = 0;
    LONG queried = ReadValueText(key.Get(), entry.valueName, kValueBufferSize, type, folder);
    key.Close();
    if (queried != ERROR_SUCCESS) {
        DebugTrace("<<-- GetSpecialFolder(%s) ERROR query %d", keyword, static_cast<int>(queried));
        return kResultFolderUnavailable;
    }
    return kResultDone;
}

// Gives null when either the library or its export is missing, so callers need one check for both.
// The pointer stays valid because the library is not freed after loading.
GetFolderPathFn FindGetFolderPath()
{
    if (shellFolderLibrary == nullptr)
        shellFolderLibrary = LoadSystemLibrary("SHFolder.dll");
    if (shellFolderLibrary == nullptr)
        return nullptr;
    return reinterpret_cast<GetFolderPathFn>(
        reinterpret_cast<void *>(GetProcAddress(shellFolderLibrary, "SHGetFolderPathA")));
}

// Settles the cases that need no shell call first: a folder this Windows family lacks, then
// another user's folder taken from the profile. What remains is asked of the shell for the running
// user.
int FromShell(const FolderKeyword &entry, const char *keyword, int platformId,
              const UserProfile *user, std::string &folder)
{
    // The label goes straight into a %s, so a row marked ntOnly must carry a commonFolderLabel.
    if (entry.ntOnly && platformId != kNtFamily) {
        DebugTrace("Get %s run on other OS than NT", entry.commonFolderLabel);
        return kResultShellFolderUnavailable;
    }
    // Folders shared by all users skip this branch and come from the shell even when a profile is
    // set. An empty profile entry is a failure with no fallback, since the shell would answer with
    // the running user's folder instead.
    if (user != nullptr && entry.perUser) {
        folder = user->*entry.otherUsersFolder;
        return folder.empty() ? kResultShellFolderUnavailable : kResultDone;
    }
    GetFolderPathFn getFolderPath = FindGetFolderPath();
    if (getFolderPath == nullptr) {
        DebugTrace("Did not find the shfolder.dll");
        return kResultShellFolderUnavailable;
    }
    char path[MAX_PATH + 1] = {};
    // The null token means the running user, and without a create flag a missing folder is not
    // made. That case comes back as S_FALSE, a success code that FAILED alone would let through.
    HRESULT result = getFolderPath(nullptr, entry.csidl, nullptr, 0, path);
    // The shell documents S_FALSE, E_FAIL and E_INVALIDARG; other shells report a missing
    // folder with other error codes and leave the buffer untouched, so every failure counts.
    if (result == S_FALSE || FAILED(result)) {
        // A row without a label, such as desktop_folder, fails without a log line but with the
        // same result code.
        if (entry.failureLabel != nullptr)
            DebugTrace("<<-- GetSpecialFolder(%s) ERROR %s %d", keyword, entry.failureLabel,
                       static_cast<int>(result));
        return kResultShellFolderUnavailable;
    }
    path[MAX_PATH] = '\0';
    folder = path;
    return kResultDone;
}

// Builds the path in up to three parts. With C:\WINDOWS as the variable's value, kDriversFolder
// gives C:\WINDOWS\SYSTEM32\drivers on the NT family and C:\WINDOWS\SYSTEM\drivers on the 9x
// family.
int FromEnvironment(const FolderKeyword &entry, const char *keyword, int platformId,
                    std::string &folder)
{
    const char *variable = nullptr;
    const char *systemName = nullptr;
    if (platformId == kNtFamily) {
        variable = "systemroot";
        systemName = "SYSTEM32";
    } else if (platformId == kNineXFamily) {
        variable = "windir";
        systemName = "SYSTEM";
    } else {
        DebugTrace("Unrecognized OS!!!");
        return kResultUnknownPlatform;
    }
    char value[kVariableRoom + 1];
    DWORD length = GetEnvironmentVariableA(variable, value, kVariableRoom);
    // A value that does not fit comes back as the room it would need: as good as not set.
    if (length == 0 || length >= kVariableRoom) {
        DebugTrace("<<-- GetSpecialFolder(%s) ERROR %s %d", keyword, entry.failureLabel, 0);
        return kResultFolderUnavailable;
    }
    folder.assign(value, length);
    // The value is known not to be empty here, so its last character can be read. The test avoids
    // a doubled separator when Windows sits in a root such as C:\.
    if (entry.below != kNoSubfolder) {
        if (folder[folder.size() - 1] != '\\')
            folder += '\\';
        folder += systemName;
    }
    // The system folder was already appended above, as kDriversFolder also differs from
    // kNoSubfolder.
    if (entry.below == kDriversFolder)
        folder += "\\drivers";
    return kResultDone;
}

}  // namespace

// Only the load matters here, so the result is dropped; after a failure the next lookup tries
// again.
void PreloadShellFolderLibrary()
{
    FindGetFolderPath();
}

// On any failure path is left empty and the result code tells why. The optional flag is true only
// for a native folder that must be reached with file redirection off.
int CUninstallOperations::GetSpecialFolder(const char *keyword, std::string &path,
                                           bool *needsRedirectionOff)
{
    const char *asPassed = keyword != nullptr ? keyword : "";
    DebugTrace("-->> GetSpecialFolder(%s)", asPassed);
    path.clear();
    if (needsRedirectionOff != nullptr)
        *needsRedirectionOff = false;
    const FolderKeyword *entry = FindFolderKeyword(asPassed);
    if (entry == nullptr)
        return kResultUnknownCode;
    if (entry->source == kFromNative && !RunsUnderWow64()) {
        // One view of everything: the 64-bit keyword names what its twin names.
        DebugTrace("%s stands for %s on this Windows", entry->name, entry->twin);
        // Each twin in the table names a registry or environment row, so one lookup is enough and
        // it finds a row. For example, program_files64 becomes program_files and is then read from
        // ProgramFilesDir.
        entry = FindFolderKeyword(entry->twin);
    }

    // The helpers fill this local, so a partial result never reaches the caller's path.
    std::string folder;
    int result = kResultDone;
    switch (entry->source) {
    case kFromRegistry:
        result = FromRegistry(*entry, asPassed, folder);
        break;
    case kFromShell:
        result = FromShell(*entry, asPassed, platformId, userProfile, folder);
        break;
    case kFromEnvironment:
        result = FromEnvironment(*entry, asPassed, platformId, folder);
        break;
    case kFromNative: {
        bool redirectionOff = false;
        result = NativeFolder(*entry, folder, redirectionOff);
        if (result == kResultDone && needsRedirectionOff != nullptr)
            *needsRedirectionOff = redirectionOff;
        break;
    }
    case kFromAppPath:
        if (appPath.empty())
            return kResultAppPathEmpty;
        path = appPath;
        return kResultDone;
    }
    if (result != kResultDone)
        return result;
    path = folder;
    if (entry->source == kFromEnvironment)
        DebugTrace("Returned windir=%s", path.c_str());
    else
        DebugTrace("Returned %s", path.c_str());
    return kResultDone;
}
