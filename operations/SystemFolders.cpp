// The names of the system's own folders below the Windows folder and Program Files, and the
// owner that marks them on Vista and later.
#include "SystemFolders.h"

#include <windows.h>

#include <cstring>

#include "CanonicalPath.h"
#include "OwnedHandles.h"
#include "RegistryReader.h"
#include "Wow64.h"

namespace {

// Below the Windows folder: the system and its side-by-side store, drivers, fonts, set-up
// information, servicing, logs, temporary files and caches, and what the shell kept there
// on the 9x family and NT 4 (the menus, the desktop and the profiles).
const char *const kWindowsNames[] = {
    "System32", "SysWOW64", "Sysnative", "System", "WinSxS", "Temp", "Fonts", "inf", "Help",
    "Media", "Cursors", "assembly", "Microsoft.NET", "servicing", "Installer", "Prefetch", "Logs",
    "Panther", "Resources", "Boot", "Globalization", "IME", "PolicyDefinitions", "Registration",
    "security", "ShellNew", "SoftwareDistribution", "Tasks", "twain_32", "Web",
    "Downloaded Program Files", "Offline Web Pages", "PCHEALTH", "repair", "Command", "Config",
    "Debug", "Driver Cache", "AppPatch", "addins", "Branding", "CSC", "diagnostics", "ehome",
    "L2Schemas", "LiveKernelReports", "ModemLogs", "Performance", "PLA", "Provisioning",
    "rescache", "schemas", "SystemApps", "SystemResources", "TAPI", "tracing", "Vss", "WaaS",
    "Speech", "Containers", "Sysbckup", "Options", "Start Menu", "Desktop", "Favorites", "SendTo",
    "Recent", "NetHood", "PrintHood", "Profiles", "Application Data", "All Users", "History",
    "Temporary Internet Files", "Cookies", "Spool", "msagent", "Microsoft.NET\\Framework",
    "Microsoft.NET\\Framework64", "WinSxS\\Manifests", "Help\\Windows", "Resources\\Themes",
    "Web\\Wallpaper", "inf\\other",
};

// Below each system folder (System32, its 32-bit twin, the 9x family's System).
const char *const kSystemNames[] = {
    "drivers", "drivers\\etc", "drivers\\UMDF", "DriverStore", "DriverStore\\FileRepository",
    "config", "config\\systemprofile", "spool", "spool\\drivers", "spool\\drivers\\w32x86",
    "spool\\drivers\\w32x86\\3", "spool\\drivers\\x64", "spool\\drivers\\x64\\3",
    "spool\\PRINTERS", "spool\\prtprocs", "wbem", "wbem\\Repository", "catroot", "catroot2",
    "Tasks", "LogFiles", "GroupPolicy", "GroupPolicyUsers", "WindowsPowerShell", "oobe",
    "dllcache", "Microsoft", "en-US", "ras", "Setup", "Com", "inetsrv", "Sysprep", "winevt",
    "winevt\\Logs", "IME", "Restore", "iosubsys", "vmm32", "ShellExt",
    "catroot\\{F750E6C3-38EE-11D1-85E5-00C04FC295EE}", "mui", "wins", "dhcp", "icsxml", "npp",
    "migration", "downlevel", "Speech", "WinMetadata",
};

// Below each Program Files folder: what Windows itself installs there.
const char *const kProgramNames[] = {
    "Common Files", "Internet Explorer", "Windows Defender", "Windows Mail",
    "Windows Media Player", "Windows NT", "Windows Photo Viewer", "Windows Portable Devices",
    "Windows Sidebar", "Windows Journal", "Windows Security", "WindowsApps", "WindowsPowerShell",
    "Microsoft.NET", "Reference Assemblies", "MSBuild", "Uninstall Information",
    "Windows Multimedia Platform", "Windows Defender Advanced Threat Protection",
    "ModifiableWindowsApps", "Movie Maker", "Outlook Express", "NetMeeting", "Online Services",
    "Messenger", "ComPlus Applications", "Windows Update", "Windows NT\\Accessories",
    "Windows Mail\\Stationery",
};

// Below each Common Files folder: the system's shared components.
const char *const kCommonNames[] = {
    "System", "System\\ado", "System\\msadc", "System\\Ole DB", "Microsoft Shared",
    "Microsoft Shared\\ink", "Microsoft Shared\\MSInfo", "Services", "SpeechEngines",
    "Speech Engines",
};

// The TrustedInstaller service's SID, S-1-5-80-956008885-3418522649-1831038044-1853292631-
// 2271478464: the owner of what Windows installs from Vista on.
const DWORD kTrustedInstaller[] = {80, 956008885, 3418522649u, 1831038044, 1853292631,
                                   2271478464u};
// Compared with the major version: 5 (Windows XP) falls below it, 6 (Vista) and 10 pass.
const DWORD kFirstVersionWithTrustedInstaller = 6;

typedef DWORD(WINAPI *GetNamedSecurityInfoFn)(LPCSTR name, int type, SECURITY_INFORMATION what,
                                              PSID *owner, PSID *group, PACL *dacl, PACL *sacl,
                                              PSECURITY_DESCRIPTOR *descriptor);
const int kFileObject = 1;  // SE_FILE_OBJECT

// The length is taken from the array's type, so passing a plain pointer fails to compile instead
// of giving a wrong count.
template <typename T, size_t N>
size_t Count(const T (&)[N])
{
    return N;
}

// The call returns 0 for an unset variable, the length without the final null on success, and the
// size it needs when the buffer is too small. A value of 300 characters returns 301, which is not
// below MAX_PATH (260), so the unfilled buffer is not read and the result is empty.
std::string Variable(const char *name)
{
    char value[MAX_PATH];
    DWORD length = GetEnvironmentVariableA(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(value, length) : std::string();
}

// A key that cannot be opened and a value that cannot be read both give an empty string, which Add
// skips.
std::string CurrentVersionValue(const char *name)
{
    COwnedKey key;
    std::string value;
    if (OpenRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                        KEY_QUERY_VALUE, key) != ERROR_SUCCESS ||
        !ReadStringValue(key.Get(), name, MAX_PATH, value))
        return std::string();
    return value;
}

typedef UINT(WINAPI *FolderFn)(LPSTR path, UINT size);

// Follows the same length rule as Variable. A null function counts as length 0, so a system
// without the call simply yields no folder.
std::string FolderFrom(FolderFn get)
{
    char path[MAX_PATH];
    UINT length = get != nullptr ? get(path, MAX_PATH) : 0;
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

}  // namespace

// Gathers the roots that Met searches. Sources may be missing or name the same folder twice, since
// Add drops empty strings and folders already known; no source has to be checked here.
CSystemFolders::CSystemFolders()
{
    std::string windows = FolderFrom(GetWindowsDirectoryA);
    Add(windows, kWindowsNames, Count(kWindowsNames));
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    FolderFn wow64System =
        kernel != nullptr ? LookupFunction<FolderFn>(kernel, "GetSystemWow64DirectoryA") : nullptr;
    // Sysnative is the name under which a 32-bit process on 64-bit Windows reaches the real
    // System32, so it is added just for that case. The test for an empty Windows folder keeps a
    // bare "\Sysnative" from becoming a root.
    for (const std::string &system :
         {FolderFrom(GetSystemDirectoryA), FolderFrom(wow64System),
          RunsUnderWow64() && !windows.empty() ? windows + "\\Sysnative" : std::string()})
        Add(system, kSystemNames, Count(kSystemNames));
    // The variables a process sees depend on its bitness and on the system, so several are asked,
    // and the registry value still serves where the environment lacks them.
    for (const std::string &programs :
         {Variable("ProgramFiles"), Variable("ProgramFiles(x86)"), Variable("ProgramW6432"),
          CurrentVersionValue("ProgramFilesDir")})
        Add(programs, kProgramNames, Count(kProgramNames));
    for (const std::string &common :
         {Variable("CommonProgramFiles"), Variable("CommonProgramFiles(x86)"),
          Variable("CommonProgramW6432"), CurrentVersionValue("CommonFilesDir")})
        Add(common, kCommonNames, Count(kCommonNames));
}

// Keeps the names pointer itself, not a copy, so the array must outlive this object; the tables
// above are static. Folded copies are made once here, index for index with names, so that Met can
// compare in folded form and still show the original spelling.
void CSystemFolders::Add(const std::string &folder, const char *const *names, size_t count)
{
    std::string canonical;
    if (folder.empty() || CanonicalPath(folder, canonical) != kPathFull)
        return;
    std::vector<std::string> foldedNames;
    for (size_t i = 0; i < count; ++i)
        foldedNames.push_back(FoldedCase(names[i]));
    // A folder is entered under its canonical and its short form, so a path spelled either way is
    // met. Where both fold to the same text, the second is dropped as known.
    for (const std::string &form : {canonical, ShortFormOf(canonical)}) {
        std::string folded = FoldedCase(form);
        bool known = false;
        for (const Root &root : roots_)
            known = known || root.folded == folded;
        // The canonical path is stored as the text to show even when the entry matches the short
        // form. For a folder added twice, the first name list stays.
        if (!known)
            roots_.push_back({folded, canonical, names, foldedNames});
    }
}

// Returns the listed folder that the path is or contains, in its listed spelling, or an empty
// string. A folder inside a listed one does not match by itself: below the Windows folder, "web"
// and "web\wallpaper" are met, "web\wallpaper\mine" is not.
std::string CSystemFolders::Met(const std::string &canonical) const
{
    std::string folded = FoldedCase(canonical);
    for (const Root &root : roots_) {
        // A path equal to the root is skipped too, which guarantees that there is text after the
        // separator for the substr below.
        if (folded.size() <= root.folded.size() || !IsFoldedPathAtOrBelow(folded, root.folded))
            continue;
        // The extra 1 steps over the backslash: with the root "c:\windows" (10 characters),
        // "c:\windows\fonts" is cut at 11 and leaves "fonts".
        std::string below = folded.substr(root.folded.size() + 1);
        for (size_t i = 0; i < root.foldedNames.size(); ++i) {
            // The length test comes first so that the index below.size() lies inside name.
            // Requiring a backslash there stops partial names: "we" begins "web", but the next
            // character is "b", so it holds nothing.
            const std::string &name = root.foldedNames[i];
            // The folder itself, or one that holds it.
            bool holds = name.size() > below.size() && name.compare(0, below.size(), below) == 0 &&
                         name[below.size()] == '\\';
            if (name == below || holds)
                return root.shown + "\\" + root.names[i];
        }
    }
    return std::string();
}

// Any step that fails, from the version query to reading the owner, answers false, so false can
// also mean that the owner could not be learned.
bool OwnedByTrustedInstaller(const std::string &path)
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT ||
        version.dwMajorVersion < kFirstVersionWithTrustedInstaller)
        return false;
    // The function is looked up at run time, so the program does not need it in order to start on
    // systems that lack it.
    HMODULE advapi = GetModuleHandleA("advapi32.dll");
    GetNamedSecurityInfoFn getSecurity =
        advapi != nullptr ? LookupFunction<GetNamedSecurityInfoFn>(advapi, "GetNamedSecurityInfoA")
                          : nullptr;
    if (getSecurity == nullptr)
        return false;
    // The owner points into the descriptor's memory, so the descriptor must be freed after the
    // last comparison, not before.
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (getSecurity(path.c_str(), kFileObject, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                    nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const SID *sid = static_cast<const SID *>(owner);
    const BYTE ntAuthority[6] = {0, 0, 0, 0, 0, 5};
    // The count is checked before the loop reads the sub-authorities, which keeps it within the
    // SID. The authority is stored highest byte first, so the 5 of "S-1-5" is the last of six
    // bytes.
    bool trusted = sid != nullptr && sid->Revision == 1 &&
                   sid->SubAuthorityCount == Count(kTrustedInstaller) &&
                   memcmp(sid->IdentifierAuthority.Value, ntAuthority, 6) == 0;
    for (size_t i = 0; trusted && i < Count(kTrustedInstaller); ++i)
        trusted = sid->SubAuthority[i] == kTrustedInstaller[i];
    LocalFree(descriptor);
    return trusted;
}
