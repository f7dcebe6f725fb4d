// Starting the delivered console program with its output captured in files.
#include "ConsoleProgram.h"

#include <cstdlib>

#include "TestSupport.h"

namespace consoletest {

namespace {

// An inheritable file handle for the child's standard output or error.
class COutputFile {
public:
    explicit COutputFile(const std::string &path) : path_(path)
    {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        handle_ = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    ~COutputFile() { Close(); }
    COutputFile(const COutputFile &) = delete;
    COutputFile &operator=(const COutputFile &) = delete;
    HANDLE Get() const { return handle_; }
    // Setting the handle back lets this run more than once: Text() closes it, and the destructor
    // then finds nothing left to close. A file that could not be created is skipped the same way.
    void Close()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    std::string Text()
    {
        // This side's write handle goes first: while it is open, a reader that does not share
        // writing would be refused.
        Close();
        return testsupport::ReadFile(path_);
    }

private:
    std::string path_;
    HANDLE handle_;
};

std::string WithoutCarriageReturns(const std::string &text)
{
    std::string result;
    for (char c : text)
        if (c != '\r')
            result += c;
    return result;
}

}  // namespace

std::vector<std::string> ConsoleResult::OutLines() const
{
    return testsupport::SplitLines(out);
}

// The folder comes from the environment as a host path and is reached through Z:, Wine's drive for
// the host's root: /build/bin gives Z:\build\bin\UninstallConsole.exe. With the variable unset the
// result is Z:\UninstallConsole.exe.
std::string DeliveredConsole()
{
    const char *folder = getenv("UNINSTALL_DELIVERED_BIN_DIR");
    std::string path = "Z:";
    path += folder != nullptr ? folder : "";
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path + "\\UninstallConsole.exe";
}

namespace {

typedef BOOL(WINAPI *CreateRestrictedTokenFn)(HANDLE, DWORD, DWORD, PSID_AND_ATTRIBUTES, DWORD,
                                              PLUID_AND_ATTRIBUTES, DWORD, PSID_AND_ATTRIBUTES,
                                              PHANDLE);

// This process's token with the Administrators group for denying only; NULL when the system
// cannot make one.
HANDLE UnelevatedToken()
{
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &own))
        return nullptr;
    // Looked up at run time, so a system without the function leads to a NULL token and not to a
    // program that cannot load. OpenProcessToken has already brought the library in.
    CreateRestrictedTokenFn createRestricted = reinterpret_cast<CreateRestrictedTokenFn>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("advapi32.dll"),
                                                "CreateRestrictedToken")));
    SID_IDENTIFIER_AUTHORITY ntAuthority = {SECURITY_NT_AUTHORITY};
    PSID administrators = nullptr;
    HANDLE restricted = nullptr;
    if (createRestricted != nullptr &&
        AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                 DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators)) {
        SID_AND_ATTRIBUTES denyOnly = {administrators, 0};
        // One SID to disable, no privilege to delete and no restricting SID: the new token differs
        // from this process's in the Administrators group alone.
        if (!createRestricted(own, 0, 1, &denyOnly, 0, nullptr, 0, nullptr, &restricted))
            restricted = nullptr;
        FreeSid(administrators);
    }
    CloseHandle(own);
    return restricted;
}

// token NULL: this process's own.
ConsoleResult Run(const std::vector<std::string> &arguments, DWORD timeoutMs,
                  const std::string &program, HANDLE token)
{
    // Declared before the two files and so destroyed after them: both handles are closed by the
    // time the folder object goes, on the early return too.
    testsupport::ScratchFolder outputs("console-output");
    COutputFile out(outputs / "out.txt");
    COutputFile err(outputs / "err.txt");
    // Each part gets its own quotes, so that a path with spaces stays one argument: check and C:\a
    // b.xml are added as "check" "C:\a b.xml".
    std::string line = "\"" + (program.empty() ? DeliveredConsole() : program) + "\"";
    for (const std::string &argument : arguments)
        line += " \"" + argument + "\"";

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out.Get();
    startup.hStdError = err.Get();
    PROCESS_INFORMATION process = {};
    ConsoleResult result;
    // Both calls pass TRUE for inheriting handles; without it the output files' handles would mean
    // nothing in the child. The command line goes in as a writable buffer, hence &line[0].
    BOOL started = token != nullptr
                       ? CreateProcessAsUserA(token, nullptr, &line[0], nullptr, nullptr, TRUE, 0,
                                              nullptr, nullptr, &startup, &process)
                       : CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    if (!started) {
        // Differs from the 0xFFFFFFFE of a program stopped at the time limit, so a test can tell
        // the two apart.
        result.exitCode = 0xFFFFFFFF;
        result.err = "cannot start " + line;
        return result;
    }
    if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 0xFFFFFFFE);
        // Termination is asynchronous: without this wait the exit code could still read as that of
        // a running process, and the output files could still be in use.
        WaitForSingleObject(process.hProcess, 5000);
    }
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The program writes in text mode; the tests compare the texts without carriage returns.
    result.out = WithoutCarriageReturns(out.Text());
    result.err = WithoutCarriageReturns(err.Text());
    return result;
}

}  // namespace

ConsoleResult RunConsole(const std::vector<std::string> &arguments, DWORD timeoutMs,
                         const std::string &program)
{
    return Run(arguments, timeoutMs, program, nullptr);
}

ConsoleResult RunConsoleUnelevated(const std::vector<std::string> &arguments,
                                   const std::string &program)
{
    HANDLE token = UnelevatedToken();
    // Run takes a NULL token as this process's own, so going on would start the program with the
    // very rights this function is there to take away.
    if (token == nullptr) {
        ConsoleResult result;
        result.exitCode = 0xFFFFFFFF;
        result.err = "no restricted token";
        return result;
    }
    ConsoleResult result = Run(arguments, 120000, program, token);
    CloseHandle(token);
    return result;
}

namespace {
const char kAppDefaults[] = "Software\\Wine\\AppDefaults\\";
}

// Wine finds these settings by the program's file name, so the unique name keeps this one to the
// copy. name_ must stay declared before path_ and setting_, which are built from it.
CNineXConsole::CNineXConsole(const std::string &folder)
    : name_(testsupport::UniqueName("Console98") + ".exe"),
      path_(folder + "\\" + name_),
      setting_(HKEY_CURRENT_USER, kAppDefaults + name_)
{
    CopyFileA(DeliveredConsole().c_str(), path_.c_str(), FALSE);
    setting_.SetString("Version", "win98");
}

CNineXConsole::~CNineXConsole()
{
    DeleteFileA(path_.c_str());
}

CRunningProgram::CRunningProgram(const std::string &programFolder,
                                 const std::string &libraryFolder)
    : program_(programFolder + "\\" + testsupport::UniqueName("CvHost") + ".exe"),
      library_(libraryFolder + "\\" + testsupport::UniqueName("CvHook") + ".dll")
{
    std::string bin = testsupport::TestBinFolder();
    CopyFileA((bin + "\\SleepyProcess.exe").c_str(), program_.c_str(), FALSE);
    CopyFileA((bin + "\\SleepyLibrary.dll").c_str(), library_.c_str(), FALSE);
    std::string ready = testsupport::UniqueName("CvHostReady");
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
    std::string line = "\"" + program_ + "\" " + ready + " \"" + library_ + "\"";
    PROCESS_INFORMATION process = {};
    if (testsupport::StartProcess(line, process)) {
        CloseHandle(process.hThread);
        process_ = process.hProcess;
        HANDLE both[] = {event, process_};
        // The first of the two to be signaled decides. The event gives WAIT_OBJECT_0; a program
        // that ends early gives WAIT_OBJECT_0 + 1 and ten seconds of neither a timeout, and both
        // leave started_ false.
        started_ = WaitForMultipleObjects(2, both, FALSE, 10000) == WAIT_OBJECT_0;
    }
    CloseHandle(event);
}

CRunningProgram::~CRunningProgram()
{
    // NULL when the program could not be started. The wait lets the process let go of its program
    // and library files before the folders' owner removes them; the copies are not deleted here.
    if (process_ != nullptr) {
        TerminateProcess(process_, 0);
        WaitForSingleObject(process_, 5000);
        CloseHandle(process_);
    }
}

}  // namespace consoletest
