// Listing the modules of every process, through the process status library on the NT family
// and through Toolhelp on the 9x family, both looked up by name.
#include "LoadingProcesses.h"

#include <windows.h>

#include "ComparablePaths.h"
#include "ProcessLibraries.h"

namespace {

// Counts of entries, not bytes: the calls below get the count times the entry size, so 1024 ids of
// 4 bytes are passed as 4096.
const DWORD kMaxProcesses = 1024;
const DWORD kMaxModules = 1024;

// A path without a backslash is kept whole: find_last_of then gives npos, and npos + 1 wraps to 0.
// "C:\App\tool.exe" gives "TOOL.EXE".
std::string UpperFileName(const std::string &path)
{
    std::string name = path.substr(path.find_last_of('\\') + 1);
    // A path ending in a backslash leaves no name, and there is nothing to convert.
    if (!name.empty())
        CharUpperBuffA(&name[0], static_cast<DWORD>(name.size()));
    return name;
}

// One process: its program and its modules as full paths.
void AddIfLoading(const std::string &program, const std::vector<std::string> &modules,
                  const std::string &comparablePath, std::vector<LoadingProcess> &loading)
{
    // The match is made on full paths in comparable form, so a library of the same name in another
    // folder does not count.
    bool loads = false;
    for (const std::string &module : modules)
        if (ComparablePath(module) == comparablePath)
            loads = true;
    if (!loads)
        return;
    // All modules are kept, not just the one that matched, and by file name alone.
    LoadingProcess process;
    process.programName = UpperFileName(program);
    for (const std::string &module : modules)
        process.moduleNames.push_back(UpperFileName(module));
    loading.push_back(process);
}

// Goes from process ids to handles to module paths, and hands each process to AddIfLoading. Where
// the library lacks a function or the ids cannot be listed, the result stays empty.
void ListNtFamily(const std::string &comparablePath, std::vector<LoadingProcess> &loading)
{
    CProcessStatusLibrary psapi;
    std::vector<DWORD> ids(kMaxProcesses);
    DWORD returned = 0;
    if (psapi.enumProcesses == nullptr || psapi.enumProcessModules == nullptr ||
        psapi.moduleFileName == nullptr ||
        !psapi.enumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof ids[0]), &returned))
        return;
    std::vector<HMODULE> handles(kMaxModules);
    // The library reports bytes filled, not ids: 400 bytes returned are 100 ids.
    for (DWORD index = 0; index < returned / sizeof ids[0]; ++index) {
        COwnedHandle process(
            OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[index]));
        // A process that has ended since the listing, or that refuses these rights, is passed over
        // and the rest are still looked at.
        if (!process.Valid())
            continue;
        DWORD needed = 0;
        std::vector<std::string> modules;
        if (psapi.enumProcessModules(process.Get(), handles.data(),
                                     static_cast<DWORD>(handles.size() * sizeof handles[0]),
                                     &needed)) {
            // The size needed for the full list can exceed the buffer. With 8-byte handles, 1100
            // modules need 8800 bytes and give a count of 1100, so the loop also stops at the 1024
            // handles there is room for.
            DWORD count = needed / sizeof handles[0];
            for (DWORD module = 0; module < count && module < kMaxModules; ++module) {
                char path[MAX_PATH] = {};
                if (psapi.moduleFileName(process.Get(), handles[module], path, MAX_PATH) != 0)
                    modules.push_back(path);
            }
        }
        // The first module of a process is its program.
        if (!modules.empty())
            AddIfLoading(modules.front(), modules, comparablePath, loading);
    }
}

void ListNineXFamily(const std::string &comparablePath, std::vector<LoadingProcess> &loading)
{
    ToolhelpFunctions toolhelp = LookupToolhelp(GetModuleHandleA("kernel32.dll"));
    if (!toolhelp.Complete())
        return;
    COwnedHandle processes(toolhelp.createSnapshot(TH32CS_SNAPPROCESS, 0));
    if (!processes.Valid())
        return;
    PROCESSENTRY32 process;
    // Toolhelp checks this size and fails the call without it, so it is set before the first call
    // and again before each next one. The module entry below is handled alike.
    process.dwSize = sizeof process;
    for (BOOL more = toolhelp.processFirst(processes.Get(), &process); more;
         process.dwSize = sizeof process, more = toolhelp.processNext(processes.Get(), &process)) {
        COwnedHandle snapshot(toolhelp.createSnapshot(TH32CS_SNAPMODULE, process.th32ProcessID));
        if (!snapshot.Valid())
            continue;
        std::vector<std::string> modules;
        MODULEENTRY32 module;
        module.dwSize = sizeof module;
        for (BOOL moreModules = toolhelp.moduleFirst(snapshot.Get(), &module); moreModules;
             module.dwSize = sizeof module,
                  moreModules = toolhelp.moduleNext(snapshot.Get(), &module)) {
            // Ends the text inside its fixed buffer before a string is built from it; a path that
            // filled the buffer would lose its last character.
            module.szExePath[sizeof module.szExePath - 1] = '\0';
            modules.push_back(module.szExePath);
        }
        process.szExeFile[sizeof process.szExeFile - 1] = '\0';
        // The program's name comes from the process entry here, not from the first module as on
        // the NT family.
        if (!modules.empty())
            AddIfLoading(process.szExeFile, modules, comparablePath, loading);
    }
}

}  // namespace

// An empty result means that no inspected process has the file loaded, or that the processes could
// not be listed; the caller cannot tell these apart.
std::vector<LoadingProcess> ProcessesLoading(const std::string &comparablePath, int platformId)
{
    std::vector<LoadingProcess> loading;
    if (platformId == VER_PLATFORM_WIN32_NT)
        ListNtFamily(comparablePath, loading);
    else
        ListNineXFamily(comparablePath, loading);
    return loading;
}
