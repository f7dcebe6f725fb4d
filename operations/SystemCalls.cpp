// The real Win32 calls behind the system-changing table.
#include "SystemCalls.h"

#include <shlwapi.h>

#include "OpenEntryCalls.h"
#include "OwnedHandles.h"
#include "RegistryViewDeletion.h"
#include "WininitFile.h"

namespace {

// The counts come from the registry's own record of the key, so nothing is enumerated and deeper
// levels are not included. When the open fails, its error is returned and both counts stay as the
// caller left them.
LONG CountKeyContent(HKEY root, const char *subKey, REGSAM view, DWORD *subKeys, DWORD *values)
{
    COwnedKey key;
    LONG opened = RegOpenKeyExA(root, subKey, 0, KEY_QUERY_VALUE | view, key.Receive());
    if (opened != ERROR_SUCCESS)
        return opened;
    return RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, subKeys, nullptr, nullptr,
                            values, nullptr, nullptr, nullptr, nullptr);
}

typedef DWORD(WINAPI *FinalPathFn)(HANDLE file, LPSTR path, DWORD size, DWORD flags);

// Windows Vista and later; kernel32 is in every process, so nothing is loaded to ask.
FinalPathFn FindFinalPathCall()
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    return kernel != nullptr ? LookupFunction<FinalPathFn>(kernel, "GetFinalPathNameByHandleA")
                             : nullptr;
}

}  // namespace

const SystemCalls &RealSystemCalls()
{
    // Filled at the first call and then kept, so the reference handed out stays valid for later
    // callers.
    static const SystemCalls calls = [] {
        // Entries meet their fields by position, so one added or moved here must move with its
        // field in SystemCalls. The six nulls in a row cover openEntry to getFinalPathNameW; the
        // last is createFileIn.
        SystemCalls real = {
            DeleteFileA,  RemoveDirectoryA,    SetFileAttributesA, MoveFileExA,
            EditWininitAddDelete, SHDeleteKeyA, DeleteKeyTreeInView, RegDeleteValueA,
            TerminateProcess, CreateProcessA, WritePrivateProfileStringA, FindFirstFileA,
            FindNextFileA, CountKeyContent, FindFinalPathCall(),
            CreateDirectoryA, CreateFileA, WriteFile, SetFileTime, SetEndOfFile, RegCreateKeyExA,
            RegSetValueExA,
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
            RegSetValueExW, RegCreateKeyExW, nullptr,
        };
        AddOpenEntryCalls(real);
        return real;
    }();
    return calls;
}
