// The rule that keeps process termination away from the processes Windows cannot run without.
#include "SystemProcesses.h"

#include <cstring>

#include "CanonicalPath.h"
#include "OwnedHandles.h"
#include "ProcessLibraries.h"

namespace {

// Ending any of these halts or logs off the machine (on Windows 7 and earlier even services
// and wininit); a program of that name found elsewhere is refused as well, since the system
// may run it from a folder of its own choosing.
const char *const kCoreProcesses[] = {
    "CSRSS.EXE", "WININIT.EXE", "WINLOGON.EXE", "SMSS.EXE", "SERVICES.EXE", "LSASS.EXE",
};

// The process information class that answers whether the system breaks when the process ends.
const ULONG kProcessBreakOnTermination = 29;
typedef LONG(WINAPI *QueryInformationProcessFn)(HANDLE process, ULONG infoClass, void *info,
                                                ULONG length, ULONG *returned);

bool IsMarkedCritical(HANDLE process)
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (ntdll == nullptr)
        return false;
    QueryInformationProcessFn query =
        LookupFunction<QueryInformationProcessFn>(ntdll, "NtQueryInformationProcess");
    ULONG breakOnTermination = 0;
    return query != nullptr &&
           query(process, kProcessBreakOnTermination, &breakOnTermination,
                 sizeof breakOnTermination, nullptr) == 0 &&
           breakOnTermination != 0;
}

// A short name in the program's path must not hide that it lies in the Windows folder.
bool LiesIn(const std::string &path, const std::string &folder)
{
    std::string canonical;
    if (CanonicalPath(path, canonical) != kPathFull)
        return false;
    return IsPathAtOrBelow(canonical, folder) || IsPathAtOrBelow(LongFormOf(canonical), folder);
}

}  // namespace

bool IsCoreProcessName(const std::string &programFile)
{
    for (const char *core : kCoreProcesses)
        if (_stricmp(programFile.c_str(), core) == 0)
            return true;
    return false;
}

PathRefusal SystemProcessRefusal(const ProcessFacts &facts, const std::string &windowsFolder)
{
    if (IsCoreProcessName(facts.programFile))
        return PathRefusal{"it is one of Windows' core processes", ""};
    if (facts.critical)
        return PathRefusal{"the system marks it critical", ""};
    if (facts.imagePath.empty())
        return PathRefusal{"where its program lies cannot be told", ""};
    std::string image;
    if (CanonicalPath(facts.imagePath, image) != kPathFull)
        return PathRefusal{"where its program lies cannot be told", ""};
    if (!windowsFolder.empty() && LiesIn(image, windowsFolder))
        return PathRefusal{"its program lies in the Windows folder", windowsFolder};
    return PathRefusal();
}

std::string CanonicalWindowsFolder()
{
    typedef UINT(WINAPI * WindowsFolderFn)(LPSTR, UINT);
    // On a terminal server GetWindowsDirectory names a folder of the user's own.
    WindowsFolderFn shared = LookupFunction<WindowsFolderFn>(GetModuleHandleA("kernel32.dll"),
                                                             "GetSystemWindowsDirectoryA");
    char folder[MAX_PATH] = {};
    UINT length = shared != nullptr ? shared(folder, MAX_PATH) : GetWindowsDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    std::string canonical;
    if (CanonicalPath(std::string(folder, length), canonical) != kPathFull)
        return std::string();
    return LongFormOf(canonical);
}

std::string DrivePathOfDevicePath(const std::string &devicePath)
{
    char drive[3] = {'A', ':', '\0'};
    for (; drive[0] <= 'Z'; ++drive[0]) {
        char target[MAX_PATH] = {};
        DWORD length = QueryDosDeviceA(drive, target, MAX_PATH);
        if (length == 0)
            continue;
        // The first of the names the drive stands for.
        size_t device = strnlen(target, MAX_PATH);
        if (device == 0 || device >= devicePath.size() || devicePath[device] != '\\' ||
            _strnicmp(devicePath.c_str(), target, device) != 0)
            continue;
        return std::string(drive) + devicePath.substr(device);
    }
    return std::string();
}

void ReadProcessPlace(const CProcessStatusLibrary &psapi, HANDLE process, HMODULE firstModule,
                      ProcessFacts &facts)
{
    facts.critical = IsMarkedCritical(process);
    char path[MAX_PATH] = {};
    if (firstModule != nullptr && psapi.moduleFileName != nullptr) {
        DWORD length = psapi.moduleFileName(process, firstModule, path, MAX_PATH);
        if (length > 0 && length < MAX_PATH) {
            facts.imagePath.assign(path, length);
            return;
        }
    }
    if (psapi.imageFileName == nullptr)
        return;
    DWORD length = psapi.imageFileName(process, path, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        facts.imagePath = DrivePathOfDevicePath(std::string(path, length));
}
