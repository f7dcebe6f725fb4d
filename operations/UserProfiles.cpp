// The profile list, the hives of its users, and the account this process runs as.
#include "UserProfiles.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "DebugTrace.h"
#include "OwnedHandles.h"
#include "PathText.h"
#include "ProfileFolders.h"
#include "RegistryReader.h"
#include "TokenPrivilege.h"

namespace {

const char kProfileList[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
// The system account, the local service and the network service: no person's items live there.
const char *const kServiceAccounts[] = {"S-1-5-18", "S-1-5-19", "S-1-5-20"};
const DWORD kPathRoom = 1024;

typedef BOOL(WINAPI *GetTokenInformationFn)(HANDLE token, TOKEN_INFORMATION_CLASS kind,
                                            LPVOID information, DWORD size, PDWORD needed);

bool EqualsIgnoringCase(const std::string &a, const char *b)
{
    return lstrcmpiA(a.c_str(), b) == 0;
}

std::string ProfileFolderOf(HKEY list, const char *sid)
{
    COwnedKey key;
    std::string value;
    if (OpenRegistryKey(list, sid, KEY_QUERY_VALUE, key) != ERROR_SUCCESS ||
        !ReadStringValue(key.Get(), "ProfileImagePath", kPathRoom, value))
        return std::string();
    char expanded[kPathRoom];
    DWORD needed = ExpandEnvironmentStringsA(value.c_str(), expanded, kPathRoom);
    return WithoutTrailingSeparators(needed > 0 && needed <= kPathRoom ? expanded : value);
}

// The SID as its text form: revision, authority, then each subauthority.
std::string SidText(const SID *sid)
{
    const SID_IDENTIFIER_AUTHORITY &authority = sid->IdentifierAuthority;
    unsigned long long value = 0;
    for (BYTE part : authority.Value)
        value = (value << 8) | part;
    std::string result = "S-" + std::to_string(sid->Revision) + "-" + std::to_string(value);
    for (BYTE index = 0; index < sid->SubAuthorityCount; ++index)
        result += "-" + std::to_string(sid->SubAuthority[index]);
    return result;
}

// Wine leaves an empty key of that name behind when a load fails (a file that is no hive);
// Windows does not. Nothing of the attempt may stay under HKEY_USERS.
void RemoveFailedLoad(const std::string &name)
{
    {
        COwnedKey left;
        if (RegOpenKeyExA(HKEY_USERS, name.c_str(), 0, KEY_READ, left.Receive()) != ERROR_SUCCESS)
            return;
    }
    if (RegUnLoadKeyA(HKEY_USERS, name.c_str()) != ERROR_SUCCESS)
        RegDeleteKeyA(HKEY_USERS, name.c_str());
}

const char kHivePrefix[] = "UninstallTool_";

// The process id in a name this program loads a hive under, "UninstallTool_<pid>_<n>"; 0 for
// any other name.
DWORD LoaderOf(const std::string &name)
{
    const size_t prefix = sizeof kHivePrefix - 1;
    if (name.compare(0, prefix, kHivePrefix) != 0)
        return 0;
    size_t separator = name.find('_', prefix);
    std::string digits = name.substr(prefix, separator == std::string::npos
                                                 ? std::string::npos
                                                 : separator - prefix);
    if (digits.empty() || digits.size() > 10 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<DWORD>(strtoul(digits.c_str(), nullptr, 10));
}

// True while a process of that id runs: its hives are its own to unload.
bool IsRunning(DWORD id)
{
    COwnedHandle process(OpenProcess(SYNCHRONIZE, FALSE, id));
    if (!process.Valid())
        return GetLastError() == ERROR_ACCESS_DENIED;
    return WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

}  // namespace

size_t UnloadAbandonedHives()
{
    std::vector<std::string> abandoned;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        if (RegEnumKeyExA(HKEY_USERS, index, name, &length, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS)
            break;
        DWORD loader = LoaderOf(std::string(name, length));
        if (loader != 0 && loader != GetCurrentProcessId() && !IsRunning(loader))
            abandoned.push_back(std::string(name, length));
    }
    if (abandoned.empty())
        return 0;
    CTokenPrivilege restore("SeRestorePrivilege");
    restore.Enable();
    size_t unloaded = 0;
    for (const std::string &name : abandoned) {
        LONG result = RegUnLoadKeyA(HKEY_USERS, name.c_str());
        if (result == ERROR_SUCCESS) {
            DebugTrace("Unloaded the hive HKU\\%s an earlier run left loaded", name.c_str());
            ++unloaded;
        } else {
            DebugTrace("Could not unload the hive HKU\\%s an earlier run left loaded: error %d",
                       name.c_str(), static_cast<int>(result));
        }
    }
    return unloaded;
}

std::string CurrentAccountSid()
{
    HMODULE advapi = GetModuleHandleA("advapi32.dll");
    GetTokenInformationFn getInformation =
        advapi != nullptr
            ? LookupFunction<GetTokenInformationFn>(advapi, "GetTokenInformation")
            : nullptr;
    HANDLE token = nullptr;
    if (getInformation == nullptr || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::string();
    COwnedHandle owned(token);
    // A TOKEN_USER with a SID of at most 15 subauthorities, aligned for the structure.
    union {
        TOKEN_USER user;
        BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } information;
    DWORD needed = 0;
    if (!getInformation(token, TokenUser, &information, sizeof information, &needed))
        return std::string();
    return SidText(static_cast<const SID *>(information.user.User.Sid));
}

bool RunsAsSystemAccount()
{
    return CurrentAccountSid() == kServiceAccounts[0];
}

CUserProfiles::CUserProfiles() : privilegesEnabled_(false) {}

CUserProfiles::~CUserProfiles()
{
    for (CProfileHive &hive : hives_)
        hive.Close();
}

size_t CUserProfiles::Open()
{
    // A run killed while it held other users' hives left them loaded: until they go, each of
    // those users would get a temporary profile.
    UnloadAbandonedHives();
    COwnedKey list;
    if (OpenRegistryKey(HKEY_LOCAL_MACHINE, kProfileList, KEY_READ, list) != ERROR_SUCCESS) {
        DebugTrace("No profile list: only the current account's items act");
        return 0;
    }
    std::string self = CurrentAccountSid();
    std::string name;
    for (DWORD index = 0; SubKeyNameAt(list.Get(), index, name) == ERROR_SUCCESS; ++index) {
        const char *sid = name.c_str();
        bool skipped = EqualsIgnoringCase(self, sid);
        for (const char *service : kServiceAccounts)
            skipped = skipped || EqualsIgnoringCase(sid, service);
        if (skipped)
            continue;
        UserProfile profile;
        profile.sid = sid;
        profile.folder = ProfileFolderOf(list.Get(), sid);
        if (profile.folder.empty()) {
            DebugTrace("Profile %s has no folder: left out", sid);
            continue;
        }
        if (!OpenHive(profile, profile.folder + "\\NTUSER.DAT"))
            continue;
        ReadProfileFolders(profile);
        DebugTrace("Profile %s: %s, hive HKU\\%s%s", sid, profile.folder.c_str(),
                   profile.hiveName.c_str(),
                   profile.loadedForTheRun ? " (loaded for the run)" : "");
        profiles_.push_back(profile);
    }
    return profiles_.size();
}

bool CUserProfiles::OpenHive(UserProfile &profile, const std::string &hiveFile)
{
    // A user who is logged on has the hive loaded under the SID already.
    COwnedKey root;
    if (OpenRegistryKey(HKEY_USERS, profile.sid.c_str(), KEY_ALL_ACCESS, root) == ERROR_SUCCESS) {
        profile.hiveName = profile.sid;
        profile.hive = root.Get();
        hives_.emplace_back(std::move(root), "", profile.sid);
        return true;
    }
    profile.hive = nullptr;
    if (!privilegesEnabled_) {
        // Enabled for the rest of the process: the hives are unloaded at its end as well.
        bool backup = CTokenPrivilege("SeBackupPrivilege").Enable();
        bool restore = CTokenPrivilege("SeRestorePrivilege").Enable();
        privilegesEnabled_ = backup && restore;
        if (!privilegesEnabled_)
            DebugTrace("The backup and restore privileges could not be enabled");
    }
    // Unique to this process and this load, so that no two loads ever meet under one name.
    static unsigned loads = 0;
    std::string name = "UninstallTool_" + std::to_string(GetCurrentProcessId()) + "_" +
                       std::to_string(++loads);
    LONG loaded = RegLoadKeyA(HKEY_USERS, name.c_str(), hiveFile.c_str());
    if (loaded != ERROR_SUCCESS) {
        DebugTrace("Could not load the hive %s of %s: error %d; left out", hiveFile.c_str(),
                   profile.sid.c_str(), static_cast<int>(loaded));
        RemoveFailedLoad(name);
        return false;
    }
    OpenRegistryKey(HKEY_USERS, name.c_str(), KEY_ALL_ACCESS, root);
    CProfileHive hive(std::move(root), name, profile.sid);
    if (hive.Root() == nullptr) {
        hive.Close();
        DebugTrace("Could not open the hive loaded for %s; left out", profile.sid.c_str());
        return false;
    }
    profile.hiveName = name;
    profile.loadedForTheRun = true;
    profile.hive = hive.Root();
    hives_.push_back(std::move(hive));
    return true;
}
