// Library loading restricted to the system folder.
#include "SystemLibrary.h"

#include <cstring>

namespace {
typedef BOOL(WINAPI *SetDefaultDllDirectoriesFn)(DWORD);
typedef BOOL(WINAPI *SetDllDirectoryFn)(LPCSTR);

// Set once the whole process searches the system folder only.
bool systemFolderOnly = false;
}  // namespace

void RestrictLibrarySearch()
{
    // kernel32 is always mapped from the system folder, so asking it by name is safe.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr)
        return;
    SetDefaultDllDirectoriesFn setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void *>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        systemFolderOnly = true;
        return;
    }
    SetDllDirectoryFn setDirectory = reinterpret_cast<SetDllDirectoryFn>(
        reinterpret_cast<void *>(GetProcAddress(kernel, "SetDllDirectoryA")));
    if (setDirectory != nullptr)
        setDirectory("");
}

HMODULE LoadSystemLibrary(const char *fileName)
{
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    size_t nameLength = strlen(fileName);
    if (length == 0 || length >= MAX_PATH || length + 1 + nameLength >= MAX_PATH)
        return nullptr;
    if (path[length - 1] != '\\')
        path[length++] = '\\';
    memcpy(path + length, fileName, nameLength + 1);
    if (systemFolderOnly)
        return LoadLibraryA(path);
    // Without the restriction the libraries this one imports would be looked for in the
    // program's folder first; the altered order looks in the library's own folder instead.
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
