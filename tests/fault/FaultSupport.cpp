// The shared pieces of the fault tests.
#include "FaultSupport.h"

namespace faulttest {

namespace {

const DWORD kReadyMilliseconds = 15000;
const DWORD kExitMilliseconds = 5000;
const UINT kStoppedByTheTest = 99;

}  // namespace

// False covers four cases: no event, no process, a process that ended before signalling, and one
// that was not ready within 15 seconds. In the last two the handle is kept, so ExitCode can still
// be asked and Stop still has work to do.
bool CHelperProcess::Start(const std::string &program, const std::string &arguments)
{
    Stop();
    eventName_ = testsupport::UniqueName("fault_ready");
    // Made before the program starts, so the name exists when the program looks for it. Manual
    // reset keeps it set once signalled, and it begins unset.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, eventName_.c_str());
    if (ready == nullptr)
        return false;
    // The program's path is quoted here because it may hold spaces; arguments go in as given, so
    // callers quote their own.
    std::string command = "\"" + program + "\" ";
    if (!arguments.empty())
        command += arguments + " ";
    command += eventName_;
    PROCESS_INFORMATION started = {};
    bool ok = false;
    if (testsupport::StartProcess(command, started, CREATE_NO_WINDOW, program.c_str())) {
        CloseHandle(started.hThread);
        process_ = started.hProcess;
        id_ = started.dwProcessId;
        // The event stands first, so WAIT_OBJECT_0 means ready, while the process ending first
        // gives WAIT_OBJECT_0 + 1 and counts as failure at once, without waiting out the limit.
        HANDLE waited[2] = {ready, process_};
        ok = WaitForMultipleObjects(2, waited, FALSE, kReadyMilliseconds) == WAIT_OBJECT_0;
    }
    CloseHandle(ready);
    return ok;
}

bool CHelperProcess::Running() const
{
    // A wait of zero only polls: a timeout means the process has not ended.
    return process_ != nullptr && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

DWORD CHelperProcess::ExitCode(DWORD waitMilliseconds) const
{
    // Stays the answer when there is no process, which includes any time after Stop, or when the
    // wait runs out.
    DWORD code = STILL_ACTIVE;
    if (process_ != nullptr && WaitForSingleObject(process_, waitMilliseconds) == WAIT_OBJECT_0)
        GetExitCodeProcess(process_, &code);
    return code;
}

bool CHelperProcess::Stop()
{
    if (process_ == nullptr)
        return true;
    if (Running())
        TerminateProcess(process_, kStoppedByTheTest);
    // TerminateProcess returns before the process is really gone, so wait for its end; until then
    // the files it held may still be in use.
    bool ended = WaitForSingleObject(process_, kExitMilliseconds) == WAIT_OBJECT_0;
    CloseHandle(process_);
    process_ = nullptr;
    return ended;
}

CNamedProgram::CNamedProgram(const std::string &program, const std::string &name)
    : folder_("fault program"), path_(folder_ / name)
{
    CopyFileA((testsupport::TestBinFolder() + "\\" + program).c_str(), path_.c_str(), FALSE);
}

CDecoys::~CDecoys() = default;

void CDecoys::File(const std::string &path, DWORD attributes)
{
    // The path is part of the content, so one decoy copied over another shows up as changed.
    std::string bytes = "decoy " + path;
    testsupport::WriteFile(path, bytes);
    SetFileAttributesA(path.c_str(), attributes);
    // Records the attributes as the system reports them, not as requested, so Damage compares like
    // with like.
    files_.push_back({path, false, GetFileAttributesA(path.c_str()), bytes});
}

void CDecoys::Folder(const std::string &path)
{
    testsupport::MakeFolder(path);
    files_.push_back({path, true, GetFileAttributesA(path.c_str()), std::string()});
}

void CDecoys::Value(const std::string &subKey, const std::string &name)
{
    std::unique_ptr<testsupport::ScratchKey> key(
        new testsupport::ScratchKey(HKEY_CURRENT_USER, subKey));
    if (!key->Created())
        return;
    key->SetString(name, "decoy");
    values_.push_back({std::move(key), name});
}

std::vector<std::string> CDecoys::Damage() const
{
    std::vector<std::string> damage;
    for (const Entry &entry : files_) {
        DWORD attributes = GetFileAttributesA(entry.path.c_str());
        // Tested first: a decoy that was never made must not pass as untouched just because it is
        // missing both times.
        if (entry.attributes == INVALID_FILE_ATTRIBUTES)
            damage.push_back("never made: " + entry.path);
        else if (attributes == INVALID_FILE_ATTRIBUTES)
            damage.push_back("gone: " + entry.path);
        else if (attributes != entry.attributes)
            damage.push_back("attributes changed: " + entry.path);
        else if (!entry.folder) {
            // Read through a handle that shares everything, whatever the attributes.
            if (testsupport::ReadFile(entry.path) != entry.bytes)
                damage.push_back("content changed: " + entry.path);
        }
    }
    for (const RegistryEntry &value : values_)
        if (!value.key->HasValue(value.name))
            damage.push_back("value gone: " + value.key->SubKey() + " " + value.name);
    return damage;
}

void MakeFolders(const std::string &path)
{
    // The search starts at index 3 to skip the root's separator: for C:\a\b it finds the one at 4
    // and makes C:\a, and the last call makes C:\a\b. Folders that already exist just make the
    // call fail, which is ignored.
    for (size_t separator = path.find('\\', 3); separator != std::string::npos;
         separator = path.find('\\', separator + 1))
        CreateDirectoryA(path.substr(0, separator).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

std::vector<enginetest::StatusRow> AllOkRows()
{
    return enginetest::VersionRows("Fault product", 0, enginetest::AllPhases(1));
}

}  // namespace faulttest
