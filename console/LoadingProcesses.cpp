// Listing the modules of every process, through the process status library on the NT family
// and through Toolhelp on the 9x family, both looked up by name.
#include "LoadingProcesses.h"

#include <windows.h>

#include <tlhelp32.h>

#include "ComparablePaths.h"
#include "SystemLibrary.h"

namespace {

// Sizes of the buffers handed to the process status library. Longer lists are cut off at these
// counts, not fetched again with more room.
const DWORD kMaxProcesses = 1024;
const DWORD kMaxModules = 1024;

typedef BOOL(WINAPI *EnumProcessesFn)(DWORD *ids, DWORD bytes, DWORD *returned);
typedef BOOL(WINAPI *EnumProcessModulesFn)(HANDLE process, HMODULE *modules, DWORD bytes,
                                           DWORD *needed);
typedef DWORD(WINAPI *GetModuleFileNameExFn)(HANDLE process, HMODULE module, LPSTR name,
                                             DWORD size);
typedef HANDLE(WINAPI *CreateSnapshotFn)(DWORD flags, DWORD processId);
typedef BOOL(WINAPI *ProcessWalkFn)(HANDLE snapshot, PROCESSENTRY32 *entry);
typedef BOOL(WINAPI *ModuleWalkFn)(HANDLE snapshot, MODULEENTRY32 *entry);

template <typename Function>
Function Lookup(HMODULE library, const char *name)
{
    // GetProcAddress gives null for a name the library does not export, so the callers test each
    // pointer before the first call through it.
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}

std::string UpperFileName(const std::string &path)
{
    // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
    // kept. "C:\Tools\app.exe" becomes "APP.EXE".
    std::string name = path.substr(path.find_last_of('\\') + 1);
    if (!name.empty())
        CharUpperBuffA(&name[0], static_cast<DWORD>(name.size()));
    return name;
}

// One process: its program and its modules as full paths.
void AddIfLoading(const std::string &program, const std::vector<std::string> &modules,
                  const std::string &comparablePath, std::vector<LoadingProcess> &loading)
{
    // Only the module paths are converted here, so comparablePath must already be in the form
    // ComparablePath gives; a raw path could miss its match.
    bool loads = false;
    for (const std::string &module : modules)
        if (ComparablePath(module) == comparablePath)
            loads = true;
    if (!loads)
        return;
    // A match on one module records the file names of all the process's modules, not just the
    // matching one.
    LoadingProcess process;
    process.programName = UpperFileName(program);
    for (const std::string &module : modules)
        process.moduleNames.push_back(UpperFileName(module));
    loading.push_back(process);
}

void ListNtFamily(const std::string &comparablePath, std::vector<LoadingProcess> &loading)
{
    // If the library cannot be loaded, loading is left as it came.
    HMODULE psapi = LoadSystemLibrary("PSAPI.DLL");
    if (psapi == nullptr)
        return;
    EnumProcessesFn enumProcesses = Lookup<EnumProcessesFn>(psapi, "EnumProcesses");
    EnumProcessModulesFn enumModules = Lookup<EnumProcessModulesFn>(psapi, "EnumProcessModules");
    GetModuleFileNameExFn moduleFile = Lookup<GetModuleFileNameExFn>(psapi, "GetModuleFileNameExA");
    std::vector<DWORD> ids(kMaxProcesses);
    DWORD returned = 0;
    // The size goes in, and the result comes back, in bytes: 1024 ids offer 4096 bytes, and a
    // returned value of 400 means 100 processes.
    if (enumProcesses != nullptr && enumModules != nullptr && moduleFile != nullptr &&
        enumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof ids[0]), &returned)) {
        std::vector<HMODULE> handles(kMaxModules);
        for (DWORD index = 0; index < returned / sizeof ids[0]; ++index) {
            // Both rights are needed to read another process's module list. A process that cannot
            // be opened is skipped and the listing goes on.
            HANDLE process =
                OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[index]);
            if (process == nullptr)
                continue;
            DWORD needed = 0;
            std::vector<std::string> modules;
            if (enumModules(process, handles.data(),
                            static_cast<DWORD>(handles.size() * sizeof handles[0]), &needed)) {
                // needed is the size of the full list, even when that exceeds the buffer. With
                // four-byte handles, 4400 bytes give a count of 1100, of which only the first 1024
                // handles were filled in; the second bound in the loop keeps to those.
                DWORD count = needed / sizeof handles[0];
                for (DWORD module = 0; module < count && module < kMaxModules; ++module) {
                    char path[MAX_PATH] = {};
                    if (moduleFile(process, handles[module], path, MAX_PATH) != 0)
                        modules.push_back(path);
                }
            }
            // The paths are already copied into strings, so the handle can go before they are
            // compared.
            CloseHandle(process);
            // The first module of a process is its program.
            if (!modules.empty())
                AddIfLoading(modules.front(), modules, comparablePath, loading);
        }
    }
    // The looked-up functions live in this library, so it is released only after the last call
    // through them.
    FreeLibrary(psapi);
}

void ListNineXFamily(const std::string &comparablePath, std::vector<LoadingProcess> &loading)
{
    // This handle adds no reference to the library, so unlike the one for PSAPI.DLL it must not be
    // freed.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    CreateSnapshotFn createSnapshot = Lookup<CreateSnapshotFn>(kernel, "CreateToolhelp32Snapshot");
    ProcessWalkFn processFirst = Lookup<ProcessWalkFn>(kernel, "Process32First");
    ProcessWalkFn processNext = Lookup<ProcessWalkFn>(kernel, "Process32Next");
    ModuleWalkFn moduleFirst = Lookup<ModuleWalkFn>(kernel, "Module32First");
    ModuleWalkFn moduleNext = Lookup<ModuleWalkFn>(kernel, "Module32Next");
    if (createSnapshot == nullptr || processFirst == nullptr || processNext == nullptr ||
        moduleFirst == nullptr || moduleNext == nullptr)
        return;
    // A failed snapshot is INVALID_HANDLE_VALUE, not null, so a null test would let it through.
    HANDLE processes = createSnapshot(TH32CS_SNAPPROCESS, 0);
    if (processes == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32 process;
    // Toolhelp checks dwSize and fails the call if it is not set. The loop sets it again before
    // each step, and a continue in the body still passes through that step.
    process.dwSize = sizeof process;
    for (BOOL more = processFirst(processes, &process); more;
         process.dwSize = sizeof process, more = processNext(processes, &process)) {
        // A process whose modules cannot be captured is skipped without ending the walk.
        HANDLE snapshot = createSnapshot(TH32CS_SNAPMODULE, process.th32ProcessID);
        if (snapshot == INVALID_HANDLE_VALUE)
            continue;
        std::vector<std::string> modules;
        MODULEENTRY32 module;
        module.dwSize = sizeof module;
        for (BOOL moreModules = moduleFirst(snapshot, &module); moreModules;
             module.dwSize = sizeof module, moreModules = moduleNext(snapshot, &module)) {
            // Forces an end to the text, so that a name filling the whole buffer cannot be read
            // past it.
            module.szExePath[sizeof module.szExePath - 1] = '\0';
            modules.push_back(module.szExePath);
        }
        CloseHandle(snapshot);
        process.szExeFile[sizeof process.szExeFile - 1] = '\0';
        // The program name comes from the process entry here, not from the first module as on the
        // NT family. UpperFileName accepts it with or without a folder.
        if (!modules.empty())
            AddIfLoading(process.szExeFile, modules, comparablePath, loading);
    }
    CloseHandle(processes);
}

}  // namespace

// Every platform other than NT takes the Toolhelp way. An empty result means that no process
// matched or that the lists could not be read; the caller is not told which.
std::vector<LoadingProcess> ProcessesLoading(const std::string &comparablePath, int platformId)
{
    std::vector<LoadingProcess> loading;
    if (platformId == VER_PLATFORM_WIN32_NT)
        ListNtFamily(comparablePath, loading);
    else
        ListNineXFamily(comparablePath, loading);
    return loading;
}
