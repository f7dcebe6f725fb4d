// The functions that list processes and their modules: the process status library on the NT
// family, Toolhelp in the kernel on the 9x family. Neither exists on every system they run on,
// so both are looked up by name.
#pragma once

#include <windows.h>

#include <tlhelp32.h>

#include "OwnedHandles.h"

typedef BOOL(WINAPI *EnumProcessesFn)(DWORD *ids, DWORD bytes, DWORD *returned);
typedef BOOL(WINAPI *EnumProcessModulesFn)(HANDLE process, HMODULE *modules, DWORD bytes,
                                           DWORD *needed);
typedef DWORD(WINAPI *ModuleNameFn)(HANDLE process, HMODULE module, LPSTR name, DWORD size);
typedef DWORD(WINAPI *ImageNameFn)(HANDLE process, LPSTR name, DWORD size);
typedef HANDLE(WINAPI *CreateSnapshotFn)(DWORD flags, DWORD processId);
typedef BOOL(WINAPI *ProcessWalkFn)(HANDLE snapshot, PROCESSENTRY32 *entry);
typedef BOOL(WINAPI *ModuleWalkFn)(HANDLE snapshot, MODULEENTRY32 *entry);

// The process status library loaded from the system folder, with its functions; every
// function is NULL when the library is missing.
class CProcessStatusLibrary {
public:
    CProcessStatusLibrary() : library_("PSAPI.DLL")
    {
        if (library_.Get() == nullptr)
            return;
        enumProcesses = LookupFunction<EnumProcessesFn>(library_.Get(), "EnumProcesses");
        enumProcessModules =
            LookupFunction<EnumProcessModulesFn>(library_.Get(), "EnumProcessModules");
        moduleFileName = LookupFunction<ModuleNameFn>(library_.Get(), "GetModuleFileNameExA");
        moduleBaseName = LookupFunction<ModuleNameFn>(library_.Get(), "GetModuleBaseNameA");
        imageFileName = LookupFunction<ImageNameFn>(library_.Get(), "GetProcessImageFileNameA");
    }
    CProcessStatusLibrary(const CProcessStatusLibrary &) = delete;
    CProcessStatusLibrary &operator=(const CProcessStatusLibrary &) = delete;

    EnumProcessesFn enumProcesses = nullptr;
    EnumProcessModulesFn enumProcessModules = nullptr;
    ModuleNameFn moduleFileName = nullptr;  // the module's full path
    ModuleNameFn moduleBaseName = nullptr;  // the module's file name alone
    // The program file as a device path; XP and later. Unlike the module list, it also answers
    // a 32-bit caller about a 64-bit process.
    ImageNameFn imageFileName = nullptr;

private:
    CLoadedLibrary library_;
};

// The Toolhelp walkers of a kernel module.
struct ToolhelpFunctions {
    CreateSnapshotFn createSnapshot;
    ProcessWalkFn processFirst;
    ProcessWalkFn processNext;
    ModuleWalkFn moduleFirst;
    ModuleWalkFn moduleNext;

    bool Complete() const
    {
        return createSnapshot != nullptr && processFirst != nullptr && processNext != nullptr &&
               moduleFirst != nullptr && moduleNext != nullptr;
    }
};

inline ToolhelpFunctions LookupToolhelp(HMODULE kernel)
{
    ToolhelpFunctions toolhelp;
    toolhelp.createSnapshot = LookupFunction<CreateSnapshotFn>(kernel, "CreateToolhelp32Snapshot");
    toolhelp.processFirst = LookupFunction<ProcessWalkFn>(kernel, "Process32First");
    toolhelp.processNext = LookupFunction<ProcessWalkFn>(kernel, "Process32Next");
    toolhelp.moduleFirst = LookupFunction<ModuleWalkFn>(kernel, "Module32First");
    toolhelp.moduleNext = LookupFunction<ModuleWalkFn>(kernel, "Module32Next");
    return toolhelp;
}
