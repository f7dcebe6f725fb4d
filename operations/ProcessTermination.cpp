// Process termination: the first running process with the given module name is stopped.
#include "UninstallOperations.h"

#include <cstring>

#include "DebugTrace.h"
#include "PathGuard.h"
#include "ProcessLibraries.h"
#include "SystemProcesses.h"
#include "TokenPrivilege.h"

namespace {

const DWORD kMaxProcessIds = 1000;
const DWORD kQueryAndRead = PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;  // 0x410
const DWORD kProcessEntrySize = 296;
const DWORD kModuleEntrySize = 548;
static_assert(sizeof(PROCESSENTRY32) == kProcessEntrySize, "Toolhelp process record");
static_assert(sizeof(MODULEENTRY32) == kModuleEntrySize, "Toolhelp module record");

std::string Uppered(const char *text)
{
    std::string uppered = text;
    if (!uppered.empty())
        CharUpperBuffA(&uppered[0], static_cast<DWORD>(uppered.size()));
    return uppered;
}

// Stopping itself would end the run half-way, with nothing to say so: the tool passes over its
// own process and goes on with the next one of that name.
bool IsOwnProcess(DWORD processId, const std::string &name)
{
    if (processId != GetCurrentProcessId())
        return false;
    DebugTrace("Not stopping %s (process %lu): it is this tool's own process", name.c_str(),
               static_cast<unsigned long>(processId));
    return true;
}

// Stopping one of the system's own processes can halt the machine: such a process is passed
// over like the tool's own, and the search goes on with the next one of that name.
bool IsSystemProcess(DWORD processId, const ProcessFacts &facts,
                     const std::string &windowsFolder, PathRefusal &refusal)
{
    PathRefusal system = SystemProcessRefusal(facts, windowsFolder);
    if (!system.Refused())
        return false;
    DebugTrace("Not stopping %s (process %lu): %s", facts.programFile.c_str(),
               static_cast<unsigned long>(processId), system.Text().c_str());
    refusal = system;
    return true;
}

// Every process of the name the item gave was passed over: a guard rail kept it, which a run
// reports like any other refusal.
int PassedOverOnly(CUninstallOperations &operations, const char *name, const PathRefusal &refusal)
{
    ReportRefusal(operations.reporting, kTargetProcess, name, refusal);
    return 0;
}

const PathRefusal kOwnProcess = {"it is this tool's own process", ""};

// Opens the process for termination and stops it with exit code 0: 1 when it was stopped.
// name is the module name as the item gives it, for the report.
int Terminate(CUninstallOperations &operations, DWORD processId, const char *name)
{
    COwnedHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
    if (process.Valid() && operations.systemCalls.terminateProcess(process.Get(), 0)) {
        operations.reporting.ProcessStopped(name, processId);
        return 1;
    }
    // Found and still running: the files it holds stay for the restart.
    operations.reporting.Entry(kTargetProcess, name, kOutcomeFailed, GetLastError());
    return 0;
}

// Without a list of the processes, whether the program runs cannot be told.
int ListUnreadable(CUninstallOperations &operations, const char *name)
{
    if (operations.reporting.Watched()) {
        EntryReport entry;
        entry.kind = kTargetProcess;
        entry.path = name;
        entry.outcome = kOutcomeFailed;
        entry.error = GetLastError();
        entry.reason = "the list of running processes cannot be read";
        operations.reporting.Entry(entry);
    }
    return 0;
}

// Without the debug privilege the processes of other users cannot be opened to read their
// names. Whether it could be enabled is not checked: the search goes on with what we have.
void EnableDebugPrivilege()
{
    CTokenPrivilege debug("SeDebugPrivilege");
    if (!debug.Found())
        return;
    DebugTrace("Preparing to ajust privileges");
    debug.Enable();
}

// The process's program file name in upper case (empty when it cannot be read) and, when it is
// the one wanted, where the program lies and whether the system marks the process critical.
ProcessFacts ReadFacts(const CProcessStatusLibrary &psapi, DWORD processId,
                       const std::string &wanted)
{
    ProcessFacts facts;
    char name[MAX_PATH] = {};
    COwnedHandle process(OpenProcess(kQueryAndRead, FALSE, processId));
    if (!process.Valid())
        return facts;
    HMODULE first = nullptr;
    DWORD needed = 0;
    if (psapi.enumProcessModules(process.Get(), &first, sizeof first, &needed)) {
        psapi.moduleBaseName(process.Get(), first, name, MAX_PATH);
        name[MAX_PATH - 1] = '\0';
        facts.programFile = Uppered(name);
    } else {
        // A 32-bit process cannot read the module list of a 64-bit one; the image name it can
        // have, as a device path whose last part is the program file.
        first = nullptr;
        if (psapi.imageFileName == nullptr ||
            psapi.imageFileName(process.Get(), name, MAX_PATH) == 0)
            return facts;
        name[MAX_PATH - 1] = '\0';
        const char *file = strrchr(name, '\\');
        facts.programFile = Uppered(file != nullptr ? file + 1 : name);
    }
    if (!facts.programFile.empty() && facts.programFile == wanted)
        ReadProcessPlace(psapi, process.Get(), first, facts);
    return facts;
}

// The NT family: the process status library lists the processes and names their program files.
int KillByProgramFile(CUninstallOperations &operations, const char *name,
                      const std::string &wanted)
{
    CProcessStatusLibrary psapi;
    if (psapi.enumProcesses == nullptr || psapi.enumProcessModules == nullptr ||
        psapi.moduleBaseName == nullptr)
        return ListUnreadable(operations, name);

    DWORD ids[kMaxProcessIds];
    DWORD returned = 0;
    if (!psapi.enumProcesses(ids, sizeof ids, &returned)) {
        DWORD error = GetLastError();
        DebugTrace("Enum Processes failed");
        SetLastError(error);
        return ListUnreadable(operations, name);
    }
    EnableDebugPrivilege();

    DWORD count = returned / sizeof ids[0];
    if (count > kMaxProcessIds)
        count = kMaxProcessIds;
    const std::string windowsFolder = CanonicalWindowsFolder();
    PathRefusal passedOver;
    for (DWORD index = 0; index < count; ++index) {
        ProcessFacts facts = ReadFacts(psapi, ids[index], wanted);
        if (facts.programFile.empty() || facts.programFile != wanted)
            continue;
        if (IsOwnProcess(ids[index], facts.programFile)) {
            passedOver = kOwnProcess;
            continue;
        }
        if (IsSystemProcess(ids[index], facts, windowsFolder, passedOver))
            continue;
        return Terminate(operations, ids[index], name);
    }
    return passedOver.Refused() ? PassedOverOnly(operations, name, passedOver) : 0;
}

// On the 9x family the first module Toolhelp lists for a process is its program, by full path.
ProcessFacts ProgramOf(const MODULEENTRY32 &program)
{
    ProcessFacts facts;
    facts.imagePath.assign(program.szExePath, strnlen(program.szExePath, sizeof program.szExePath));
    size_t file = facts.imagePath.find_last_of('\\');
    facts.programFile = Uppered(facts.imagePath.substr(file == std::string::npos ? 0 : file + 1).c_str());
    return facts;
}

// The 9x family: Toolhelp lists the processes and every module each one has loaded.
int KillByAnyModule(CUninstallOperations &operations, const char *name,
                    const std::string &wanted)
{
    CLoadedLibrary kernel("Kernel32.DLL");
    if (kernel.Get() == nullptr)
        return ListUnreadable(operations, name);
    ToolhelpFunctions toolhelp = LookupToolhelp(kernel.Get());
    if (!toolhelp.Complete())
        return ListUnreadable(operations, name);

    COwnedHandle processes(toolhelp.createSnapshot(TH32CS_SNAPPROCESS, 0));
    if (!processes.Valid())
        return ListUnreadable(operations, name);
    PROCESSENTRY32 process;
    process.dwSize = kProcessEntrySize;
    const std::string windowsFolder = CanonicalWindowsFolder();
    PathRefusal passedOver;
    for (BOOL more = toolhelp.processFirst(processes.Get(), &process); more;
         process.dwSize = kProcessEntrySize,
              more = toolhelp.processNext(processes.Get(), &process)) {
        // A process that ends, or is still starting, while the list is walked has no module
        // list to give; it cannot be the one asked for, so the search goes on past it.
        COwnedHandle modules(toolhelp.createSnapshot(TH32CS_SNAPMODULE, process.th32ProcessID));
        if (!modules.Valid())
            continue;
        MODULEENTRY32 module;
        module.dwSize = kModuleEntrySize;
        MODULEENTRY32 program;
        program.szExePath[0] = '\0';
        for (BOOL moreModules = toolhelp.moduleFirst(modules.Get(), &module); moreModules;
             module.dwSize = kModuleEntrySize,
                  moreModules = toolhelp.moduleNext(modules.Get(), &module)) {
            module.szModule[sizeof module.szModule - 1] = '\0';
            if (program.szExePath[0] == '\0')
                program = module;
            if (Uppered(module.szModule) != wanted)
                continue;
            if (IsOwnProcess(process.th32ProcessID, wanted)) {
                passedOver = kOwnProcess;
                break;
            }
            if (IsSystemProcess(process.th32ProcessID, ProgramOf(program), windowsFolder,
                                passedOver))
                break;
            return Terminate(operations, process.th32ProcessID, name);
        }
    }
    return passedOver.Refused() ? PassedOverOnly(operations, name, passedOver) : 0;
}

}  // namespace

int CUninstallOperations::KillProcess(const char *moduleName)
{
    std::string wanted = Uppered(moduleName);
    if (GetPlatformId() == VER_PLATFORM_WIN32_NT)
        return KillByProgramFile(*this, moduleName, wanted);
    return KillByAnyModule(*this, moduleName, wanted);
}
