// Users made for a test: the hive file is written from a scratch key of the test's own account
// with RegSaveKeyA, which needs the backup privilege, and loaded with the restore privilege.
#include "UserProfileFixture.h"

#include <shlwapi.h>

#include "TestSupport.h"

namespace testsupport {

namespace {

// Builds a throwaway user in three steps: a profile folder with a hive file, a profile list entry
// under HKEY_LOCAL_MACHINE, and, when asked, the hive loaded under HKEY_USERS by its SID. The
// constructor returns early when a checked step fails and leaves Ready() false, so a test asks
// that first. The destructor still runs then and undoes whatever was made. The two functions at
// the end list HKEY_USERS, so that a test can see which hives are loaded.
const char kProfileList[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
const char kUserShellFolders[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

void EnablePrivilege(const char *name)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return;
    TOKEN_PRIVILEGES privileges = {};
    if (LookupPrivilegeValueA(nullptr, name, &privileges.Privileges[0].Luid)) {
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        AdjustTokenPrivileges(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr);
    }
    CloseHandle(token);
}

void SetString(HKEY key, const char *name, DWORD type, const std::string &text)
{
    // Registry string data counts its terminating null, hence the size plus one.
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE *>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
}

// The hive's content below a scratch key, saved as the file, the scratch key removed again.
bool WriteHive(const HiveContent &content, const std::string &file)
{
    std::string scratch = "Software\\" + UniqueName("UninstallHive");
    HKEY root = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, scratch.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &root, nullptr) != ERROR_SUCCESS)
        return false;
    for (const std::string &entry : content.keys) {
        // Split at the first '=': "Software\App=C:\Dir" makes the key Software\App with Folder set
        // to C:\Dir. Without one, substr takes the whole entry and the key stays empty.
        size_t equals = entry.find('=');
        HKEY key = nullptr;
        if (RegCreateKeyExA(root, entry.substr(0, equals).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            continue;
        if (equals != std::string::npos)
            SetString(key, "Folder", REG_SZ, entry.substr(equals + 1));
        RegCloseKey(key);
    }
    if (!content.userShellFolders.empty()) {
        HKEY folders = nullptr;
        RegCreateKeyExA(root, kUserShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &folders, nullptr);
        for (const auto &value : content.userShellFolders)
            SetString(folders, value.first.c_str(), REG_EXPAND_SZ, value.second);
        RegCloseKey(folders);
    }
    EnablePrivilege("SeBackupPrivilege");
    // RegSaveKeyA refuses a file that already exists, so the hive path must be fresh; the unique
    // profile folder sees to that.
    LONG saved = RegSaveKeyA(root, file.c_str(), nullptr);
    RegCloseKey(root);
    SHDeleteKeyA(HKEY_CURRENT_USER, scratch.c_str());
    return saved == ERROR_SUCCESS;
}

}  // namespace

CTestUser::CTestUser(const HiveContent &content, HiveState state)
{
    static LONG counter = 0;
    // Process id 1234 and the first user give a last part of 12341001. At most five digits of the
    // id are kept, so with a four-digit counter the number still fits the 32 bits of a SID part.
    sid_ = "S-1-5-21-1001-2002-3003-" + std::to_string(GetCurrentProcessId() % 100000) +
           std::to_string(1000 + InterlockedIncrement(&counter));
    char drive[MAX_PATH] = {};
    GetEnvironmentVariableA("SystemDrive", drive, MAX_PATH);
    folder_ = std::string(drive) + "\\users\\" + UniqueName("testuser");
    MakeFolder(folder_);
    std::string hive = folder_ + "\\NTUSER.DAT";
    if (state == kHiveFileJunk)
        WriteFile(hive, "not a registry hive\n");
    else if (state != kHiveFileMissing && !WriteHive(content, hive))
        return;

    HKEY entry = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kProfileList) + "\\" + sid_).c_str(), 0,
                        nullptr, 0, KEY_ALL_ACCESS, nullptr, &entry, nullptr) != ERROR_SUCCESS)
        return;
    // As Windows writes it: expandable, from the system drive.
    SetString(entry, "ProfileImagePath", REG_EXPAND_SZ,
              "%SystemDrive%" + folder_.substr(folder_.find('\\')));
    RegCloseKey(entry);

    // The other states are ready without loading: a hive on disk, a junk file or no file at all is
    // what the test wants to meet.
    if (state == kHiveLoadedByTest) {
        EnablePrivilege("SeRestorePrivilege");
        loaded_ = RegLoadKeyA(HKEY_USERS, sid_.c_str(), hive.c_str()) == ERROR_SUCCESS;
        if (!loaded_)
            return;
    }
    ready_ = true;
}

CTestUser::~CTestUser()
{
    // Unload first: the system holds NTUSER.DAT open while the hive is loaded, and RemoveTree
    // could not delete it.
    if (loaded_)
        RegUnLoadKeyA(HKEY_USERS, sid_.c_str());
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kProfileList) + "\\" + sid_).c_str());
    RemoveTree(folder_);
}

std::vector<std::string> UsersHiveNames()
{
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        char name[256];
        // RegEnumKeyExA overwrites the length with that of the name found, so it is set anew each
        // round. A key name has at most 255 characters, which leaves room for the null.
        DWORD length = sizeof name;
        if (RegEnumKeyExA(HKEY_USERS, index, name, &length, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    return names;
}

bool ToolHiveLeftLoaded()
{
    for (const std::string &name : UsersHiveNames())
        if (name.compare(0, 14, "UninstallTool_") == 0)
            return true;
    return false;
}

}  // namespace testsupport
