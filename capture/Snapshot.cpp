// The snapshot's header, its sections in their fixed order, and the plan of a whole machine.
#include "Snapshot.h"

#include <algorithm>

#include "FileWalk.h"
#include "OwnedHandles.h"
#include "PathText.h"
#include "RegistryReader.h"
#include "RegistryWalk.h"
#include "SnapshotLines.h"
#include "SnapshotWriter.h"
#include "SystemState.h"
#include "UserProfiles.h"
#include "WindowsVersion.h"
#include "Wow64.h"

namespace {

// Decides what a snapshot covers and then writes it. MachineSnapshotPlan fills a plan from the
// running system, AddUsersToPlan can widen it, and WriteSnapshot hands each part to its walk
// through one CSnapshotWriter, which also supplies the counts of the result. A plan may list its
// folders and keys in any order, because the roots are sorted just before they are walked, by the
// same comparison the reader later checks the entries with.
void SortFolders(std::vector<std::string> &folders)
{
    std::sort(folders.begin(), folders.end(), [](const std::string &left, const std::string &right) {
        return ComparePaths(left, right) < 0;
    });
}

// Takes the roots by value because it sorts them: HKLM\SOFTWARE stands before HKCU in the plan but
// is walked after it. Sorting the roots is enough only while none lies inside another; a nested
// root would have its keys written twice and out of order, unless the outer walk skips it.
void WriteKeys(std::vector<SnapshotKeyRoot> keys, const char *section, CSnapshotWriter &writer)
{
    auto fullName = [](const SnapshotKeyRoot &key) {
        return key.subKey.empty() ? key.rootName : key.rootName + "\\" + key.subKey;
    };
    std::sort(keys.begin(), keys.end(),
              [&fullName](const SnapshotKeyRoot &left, const SnapshotKeyRoot &right) {
                  return ComparePaths(fullName(left), fullName(right)) < 0;
              });
    for (const SnapshotKeyRoot &key : keys)
        WalkKeyTree(key.root, key.rootName, key.subKey, key.view, section, key.skipped, writer);
}

std::string TimeLine()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    SYSTEMTIME utc;
    FileTimeToSystemTime(&now, &utc);
    char line[96];
    // Both forms come from one clock reading, so they name the same moment. Each half of the
    // FILETIME is padded to eight digits, which gives the 16 that CSnapshotReader::Open insists
    // on.
    snprintf(line, sizeof line, "time\t%08lX%08lX\t%04u-%02u-%02u %02u:%02u:%02u UTC",
             static_cast<unsigned long>(now.dwHighDateTime),
             static_cast<unsigned long>(now.dwLowDateTime), utc.wYear, utc.wMonth, utc.wDay,
             utc.wHour, utc.wMinute, utc.wSecond);
    return line;
}

// The folders installs replace shared files in: the Windows folder's own files, the system
// folder's and its drivers', and the common files trees of both views.
HashedFolders SharedFilesFolders(const std::string &windows)
{
    HashedFolders hashed;
    hashed.files.push_back(windows);
    char system[MAX_PATH] = "";
    UINT length = GetSystemDirectoryA(system, MAX_PATH);
    // The call returns 0 on failure and the size it needs when the buffer is too small, so only a
    // length between the two means that system holds a path.
    if (length > 0 && length < MAX_PATH) {
        hashed.files.push_back(system);
        hashed.files.push_back(std::string(system) + "\\drivers");
    }
    COwnedKey key;
    if (OpenRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                        KEY_QUERY_VALUE, key) == ERROR_SUCCESS)
        for (const char *value : {"CommonFilesDir", "CommonW6432Dir"}) {
            std::string folder;
            // A value that is missing or empty adds no tree, and the other one is still tried.
            if (ReadStringValue(key.Get(), value, MAX_PATH, folder) && !folder.empty())
                hashed.trees.push_back(WithoutTrailingSeparators(folder));
        }
    return hashed;
}

}  // namespace

std::string SnapshotMachineName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD size = sizeof name;
    // A failed call still yields a name, so the header keeps its "machine" line, which the reader
    // requires.
    if (!GetComputerNameA(name, &size))
        return "unknown";
    return name;
}

SnapshotPlan MachineSnapshotPlan()
{
    SnapshotPlan plan;
    char windows[MAX_PATH] = "";
    UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    // Only a path with a drive letter gives a root to walk: "C:\WINDOWS" gives "C:". Otherwise the
    // plan has no folder trees and no hashed folders, and goes on with the registry.
    if (length >= 2 && length < MAX_PATH && windows[1] == ':') {
        plan.folders.push_back(std::string(windows, 2));
        plan.hashed = SharedFilesFolders(windows);
        // Under WOW64 the system shows this program the 32-bit folder in place of System32, so the
        // walk of the drive misses the native one.
        if (RunsUnderWow64())
            plan.nativeFolders.push_back(std::string(windows) + "\\System32");
    }
    plan.keys.push_back({HKEY_LOCAL_MACHINE, "HKLM", "SOFTWARE", 0, ""});
    plan.keys.push_back(
        {HKEY_LOCAL_MACHINE, "HKLM", "SYSTEM\\CurrentControlSet\\Services", 0, ""});
    plan.keys.push_back({HKEY_CURRENT_USER, "HKCU", "", 0, ""});
    // The first SOFTWARE root already shows the 32-bit view under WOW64, so the 64-bit walk leaves
    // out Wow6432Node to avoid recording those keys again.
    if (RunsUnderWow64())
        plan.nativeKeys.push_back(
            {HKEY_LOCAL_MACHINE, "HKLM", "SOFTWARE", KEY_WOW64_64KEY, "Wow6432Node"});
    plan.shortcutFolders = ShortcutFolders();
    return plan;
}

void AddUsersToPlan(const std::vector<UserProfile> &profiles, SnapshotPlan &plan)
{
    for (const UserProfile &profile : profiles) {
        // The plan borrows the hive's handle, and the walk uses it as its root key.
        plan.keys.push_back({profile.hive, UserHiveRootName(profile.sid), "", 0, ""});
        for (const std::string *folder : {&profile.desktop, &profile.startMenu})
            if (!folder->empty())
                plan.shortcutFolders.push_back(*folder);
        plan.users.push_back(SnapshotUserOf(profile));
    }
}

bool WriteSnapshot(const SnapshotPlan &plan, FILE *out, FILE *progress, SnapshotResult &result)
{
    CSnapshotWriter writer(out, progress);
    // Open reads these lines in this order: format, machine, time, system, then any number of
    // users. A change here needs the same change there.
    writer.Raw(kSnapshotFormatLine);
    writer.Raw("machine\t" + EscapedField(SnapshotMachineName()));
    writer.Raw(TimeLine());
    writer.Raw(std::string("system\t") + (IsNtFamily() ? "nt" : "9x") + "\t" +
               (RunsUnderWow64() ? "wow64" : "native"));
    for (const SnapshotUser &user : plan.users)
        writer.Raw(UserLine(user));

    // The plan is const, so a copy is sorted. From here on the sections must follow the order of
    // kSnapshotSections, or the reader reports entries out of order.
    std::vector<std::string> folders = plan.folders;
    SortFolders(folders);
    for (const std::string &folder : folders)
        WalkFolderTree(folder, "file", plan.hashed, writer);
    std::vector<std::string> nativeFolders = plan.nativeFolders;
    SortFolders(nativeFolders);
    if (!nativeFolders.empty()) {
        // Lives only for this block, after the ordinary folders are done. If redirection stays on,
        // the walk would record the 32-bit files as native ones, so a single error stands in for
        // the whole section.
        CFileRedirectionOff redirectionOff;
        if (!redirectionOff.Active())
            writer.Error("file64", nativeFolders.front(), ERROR_ACCESS_DENIED);
        else
            for (const std::string &folder : nativeFolders)
                WalkFolderTree(folder, "file64", plan.hashed, writer);
    }
    WriteKeys(plan.keys, "reg", writer);
    WriteKeys(plan.nativeKeys, "reg64", writer);
    if (!plan.shortcutFolders.empty())
        WriteShortcuts(plan.shortcutFolders, writer);
    if (plan.processes)
        WriteProcesses(writer);
    if (plan.restartQueue)
        WriteRestartQueue(writer);

    bool written = writer.Finish();
    // The counts are filled in even when Finish reports a failure.
    result.entries = writer.Entries();
    result.errors = writer.Errors();
    return written;
}
