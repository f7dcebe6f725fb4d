// The restart queue is carried out by the native system, which sees none of the aliases of a
// 32-bit process under WOW64: each path is queued under the name the native system gives what
// the process reached through it.
#include "RestartQueuePath.h"

#include <windows.h>

#include <cstring>

#include "AsciiCase.h"
#include "DebugTrace.h"
#include "OwnedHandles.h"
#include "PathText.h"
#include "Wow64.h"

namespace {

typedef UINT(WINAPI *SystemWow64FolderFn)(LPSTR folder, UINT room);

// The subfolders of System32 that Windows never redirects: a 32-bit process reaches the native
// ones through them, under the names the native system knows them by.
const char *const kNeverRedirected[] = {
    "\\catroot\\", "\\catroot2\\", "\\drivers\\etc\\", "\\logfiles\\", "\\spool\\",
};
// Redirected up to Windows Vista and Server 2008, left alone from Windows 7 on.
const char kDriverStore[] = "\\driverstore\\";
const DWORD kFirstVersionWithNativeDriverStore = 0x0601;

// Mapped into every process from the system folder: asking it by name is safe.
HMODULE Kernel()
{
    return GetModuleHandleA("kernel32.dll");
}

// The path as the file calls take it: absolute, "." and ".." resolved, "/" and doubled
// separators made one "\". A "\\?\" path is taken as written, without that prefix.
std::string Resolved(const std::string &path)
{
    if (path.compare(0, 4, "\\\\?\\") == 0)
        return path.substr(4);
    return PathFrom([&path](char *room, DWORD size) {
        return GetFullPathNameA(path.c_str(), size, room, nullptr);
    });
}

// The long form of an existing path, or the path itself where the system gives none.
std::string LongForm(const std::string &path)
{
    std::string form = AskedLongForm(path);
    return form.empty() ? path : form;
}

std::string ShortForm(const std::string &path)
{
    std::string form = PathFrom([&path](char *room, DWORD size) {
        return GetShortPathNameA(path.c_str(), room, size);
    });
    return form.empty() ? path : form;
}

// Where the first parts of the path end ("C:", "windows", "system32": three parts); npos when
// the path has fewer.
size_t PartsEnd(const std::string &path, size_t parts)
{
    size_t end = 0;
    for (size_t part = 0; part < parts; ++part) {
        if (part > 0 && end == path.size())
            return std::string::npos;
        size_t separator = path.find('\\', part == 0 ? 0 : end + 1);
        end = separator == std::string::npos ? path.size() : separator;
    }
    return end;
}

// The same folder, written in its long or its short form, in any case.
bool SameFolder(const std::string &folder, const std::string &system)
{
    std::string longFolder = LongForm(folder);
    const std::string forms[] = {system, LongForm(system), ShortForm(system)};
    for (const std::string &form : forms)
        if (lstrcmpiA(form.c_str(), folder.c_str()) == 0 ||
            lstrcmpiA(form.c_str(), longFolder.c_str()) == 0)
            return true;
    return false;
}

bool RedirectsDriverStore()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version))
        return false;
    return ((version.dwMajorVersion << 8) | version.dwMinorVersion) <
           kFirstVersionWithNativeDriverStore;
}

// below: what follows System32 in a path, "" or "\\...".
bool NeverRedirected(const std::string &below)
{
    std::string lower = AsciiLowered(below) + "\\";
    for (const char *folder : kNeverRedirected)
        if (lower.compare(0, strlen(folder), folder) == 0)
            return true;
    return lower.compare(0, strlen(kDriverStore), kDriverStore) == 0 && !RedirectsDriverStore();
}

// The SysWOW64 name of a path that lies in the System32 a 32-bit process is redirected from;
// empty for every other path.
std::string ThirtyTwoBitName(const std::string &path)
{
    std::string system = PathFrom([](char *room, DWORD size) {
        return GetSystemDirectoryA(room, size);
    });
    std::string full = Resolved(path);
    // Another drive, or a share, holds no System32 of this Windows: nothing there is looked up.
    if (system.size() < 3 || full.size() < 3 ||
        lstrcmpiA(full.substr(0, 3).c_str(), system.substr(0, 3).c_str()) != 0)
        return std::string();
    size_t parts = 1;
    for (char c : system)
        parts += c == '\\' ? 1 : 0;
    size_t end = PartsEnd(full, parts);
    if (end == std::string::npos || !SameFolder(full.substr(0, end), system))
        return std::string();
    std::string below = full.substr(end);
    // A subfolder written in its short form is known by its long one.
    std::string longFull = LongForm(full);
    size_t longEnd = PartsEnd(longFull, parts);
    if (NeverRedirected(below) ||
        (longEnd != std::string::npos && NeverRedirected(longFull.substr(longEnd))))
        return std::string();
    SystemWow64FolderFn wow64Folder =
        LookupFunction<SystemWow64FolderFn>(Kernel(), "GetSystemWow64DirectoryA");
    if (wow64Folder == nullptr)
        return std::string();
    std::string thirtyTwoBit = PathFrom([wow64Folder](char *room, DWORD size) {
        return wow64Folder(room, size);
    });
    return thirtyTwoBit.empty() ? std::string() : thirtyTwoBit + below;
}

// The name the native system gives what the path reaches; empty where it is the path's own.
std::string NativeName(const std::string &path, bool &redirectionOff)
{
    std::string lower = AsciiLowered(path) + "\\";
    size_t alias = lower.find("\\sysnative\\");
    if (alias != std::string::npos) {
        redirectionOff = true;
        std::string native = path;
        native.replace(alias + 1, strlen("sysnative"), "System32");
        return native;
    }
    // With the redirection off this thread already reaches what it names as the native system
    // names it (the native System32 of Windows without the Sysnative alias).
    if (CFileRedirectionOff::OffOnThisThread())
        return std::string();
    return ThirtyTwoBitName(path);
}

}  // namespace

std::string RestartQueuePath(const std::string &path, bool &redirectionOff)
{
    redirectionOff = false;
    if (!RunsUnderWow64())
        return path;
    std::string queued = NativeName(path, redirectionOff);
    if (queued.empty())
        return path;
    DebugTrace("%s is queued for the restart as %s, the name the native system gives it",
               path.c_str(), queued.c_str());
    return queued;
}
