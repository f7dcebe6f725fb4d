// Helpers shared by the tests that run under Wine.
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>

#include "DebugTrace.h"

namespace testsupport {

std::string UniqueName(const std::string &prefix)
{
    static LONG counter = 0;
    char text[64];
    // The process id keeps programs running side by side apart, the counter the calls within one.
    // In process 1234 the first call with "log" gives "log_1234_1".
    snprintf(text, sizeof text, "_%lu_%ld", GetCurrentProcessId(), InterlockedIncrement(&counter));
    return prefix + text;
}

ScratchFolder::ScratchFolder(const std::string &prefix)
{
    char temp[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, temp);
    // A length of MAX_PATH or more means the buffer was too small and holds no usable path, so the
    // drive root is used instead.
    std::string base = (length > 0 && length < MAX_PATH) ? std::string(temp, length) : "C:\\";
    if (base[base.size() - 1] != '\\')
        base += '\\';
    path_ = base + UniqueName(prefix);
    MakeFolder(path_);
}

ScratchFolder::~ScratchFolder()
{
    RemoveTree(path_);
}

ScopedVariable::ScopedVariable(const char *name, const char *value) : name_(name)
{
    char old[4096];
    DWORD length = GetEnvironmentVariableA(name, old, sizeof old);
    // A variable that was unset or empty counts as having no value, and the destructor then
    // removes it by passing null.
    hadValue_ = length > 0 && length < sizeof old;
    if (hadValue_)
        old_.assign(old, length);
    SetEnvironmentVariableA(name, value);
}

ScopedVariable::~ScopedVariable()
{
    SetEnvironmentVariableA(name_.c_str(), hadValue_ ? old_.c_str() : nullptr);
}

void RemoveTree(const std::string &path)
{
    WIN32_FIND_DATAA entry;
    HANDLE listing = FindFirstFileA((path + "\\*").c_str(), &entry);
    if (listing != INVALID_HANDLE_VALUE) {
        do {
            std::string name = entry.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string child = path + "\\" + name;
            // A read-only file would refuse deletion. The kind of entry is still read from the
            // listing, which this change does not touch.
            SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            bool link = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            // A linked folder is removed as a link and never entered; recursing into it would
            // delete the contents of its target, which may lie outside the tree.
            if (folder && !link)
                RemoveTree(child);
            else if (folder)
                RemoveDirectoryA(child.c_str());
            else
                DeleteFileA(child.c_str());
        } while (FindNextFileA(listing, &entry));
        // The search handle keeps the folder in use, so it is closed before the folder itself is
        // removed.
        FindClose(listing);
    }
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(path.c_str());
}

namespace {

// How long a host program started from Wine gets to show its effect; its process handle does
// not tell when it ends.
const DWORD kHostProgramMilliseconds = 5000;

// Runs a host program (ln, rm) with a folder of the prefix as its working folder, so the paths
// it is given can stay relative, and waits until the path exists or is gone as wanted.
bool RunHostProgram(const std::string &workingFolder, const std::string &program,
                    const std::string &commandLine, const std::string &path, bool wanted)
{
    PROCESS_INFORMATION process = {};
    // Wine maps drive Z: to the root of the host's file system, so "/bin/ln" is started as
    // "Z:/bin/ln".
    if (!StartProcess(commandLine, process, 0, ("Z:" + program).c_str(), workingFolder.c_str()))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The state is checked before each sleep, so a quick program costs little time; otherwise it
    // gives up after 250 sleeps of 20 ms. The last check decides the result.
    for (DWORD waited = 0; Exists(path) != wanted && waited < kHostProgramMilliseconds;
         waited += 20)
        Sleep(20);
    return Exists(path) == wanted;
}

}  // namespace

CHostLink::CHostLink(const std::string &folder, const std::string &name, const std::string &target)
    : folder_(folder), name_(name), path_(folder + "\\" + name)
{
    // The target is stored as given, so a relative one is resolved from the link's own folder. It
    // goes unquoted into the command line and must not contain blanks, while the name may.
    made_ = RunHostProgram(folder_, "/bin/ln", "/bin/ln -s " + target + " \"" + name_ + "\"",
                           path_, true);
}

CHostLink::~CHostLink()
{
    // The host's rm takes away the link itself and leaves its target alone.
    if (GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES)
        RunHostProgram(folder_, "/bin/rm", "/bin/rm \"" + name_ + "\"", path_, false);
}

std::string UpToDriveRoot(const std::string &folder)
{
    std::string up;
    // Counts the separators that have something after them: "C:\a\b" has two and gives "../../",
    // while "C:\" gives nothing. A trailing separator adds no level.
    for (size_t at = folder.find('\\'); at != std::string::npos && at + 1 < folder.size();
         at = folder.find('\\', at + 1))
        up += "../";
    return up;
}

std::vector<std::string> SplitLines(const std::string &text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    // Text ending in a line break yields no extra empty line, but blank lines in between are kept:
    // "a\r\n\nb\n" gives "a", "" and "b".
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line[line.size() - 1] == '\r')
            line.erase(line.size() - 1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool Exists(const std::string &path)
{
    // True for files and folders alike; any failure to read the attributes counts as not there.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeFolder(const std::string &path)
{
    CreateDirectoryA(path.c_str(), nullptr);
}

// The initialisers save the logger's settings before the body overwrites them. Nested captures
// work as long as the inner one is destroyed first, as scopes do.
TraceCapture::TraceCapture() : previousEnabled_(logEnabled), previousPath_(logFilePath)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    file_ = std::string(temp) + UniqueName("trace") + ".log";
    DeleteFileA(file_.c_str());
    snprintf(logFilePath, sizeof logFilePath, "%s", file_.c_str());
    // Switched on only once the path is in place, so that no line of the test lands in the earlier
    // log file.
    logEnabled = 1;
}

TraceCapture::~TraceCapture()
{
    logEnabled = previousEnabled_;
    snprintf(logFilePath, sizeof logFilePath, "%s", previousPath_.c_str());
    DeleteFileA(file_.c_str());
}

std::vector<std::string> TraceCapture::Lines() const
{
    std::vector<std::string> lines;
    // The file is read anew on each call, so lines logged since the last call are included. Only
    // the first "] " is cut at, so a later one stays in the message; a line without it is kept
    // whole.
    for (const std::string &line : SplitLines(ReadFile(file_))) {
        // "hh:mm:ss.mmm [pid] message": the message starts after "] ".
        size_t mark = line.find("] ");
        lines.push_back(mark == std::string::npos ? line : line.substr(mark + 2));
    }
    return lines;
}

bool TraceCapture::Contains(const std::string &line) const
{
    for (const std::string &each : Lines())
        if (each == line)
            return true;
    return false;
}

bool StartProcess(const std::string &commandLine, PROCESS_INFORMATION &process, DWORD flags,
                  const char *application, const char *workingFolder)
{
    // The system may write into the command line it is given.
    std::string line = commandLine;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(application, &line[0], nullptr, nullptr, FALSE, flags, nullptr,
                        workingFolder, &startup, &started))
        return false;
    // The caller's structure is filled only on success; both handles in it are then the caller's
    // to close.
    process = started;
    return true;
}

std::string TestBinFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    size_t slash = folder.find_last_of('\\');
    // The folder comes without a trailing separator, so callers add their own.
    return slash == std::string::npos ? folder : folder.substr(0, slash);
}

std::string SourceFolder()
{
    // A Unix path "/src/app" becomes "Z:\src\app"; with the variable unset the result is just
    // "Z:".
    const char *unixPath = getenv("UNINSTALL_SOURCE_DIR");
    std::string path = "Z:";
    path += unixPath != nullptr ? unixPath : "";
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

const char kSwapFolder[] = "C:\\link-swap";

bool SwapFromHost(const std::string &folder, const std::string &target)
{
    std::string done = std::string(kSwapFolder) + "\\done";
    // An answer left from an earlier swap would otherwise be taken for this one's.
    DeleteFileA(done.c_str());
    std::string request = std::string(kSwapFolder) + "\\request";
    // Written under another name and then renamed, so whoever watches for the request never sees
    // it half written. The rename fails if an earlier request is still there, and so does the
    // call.
    WriteFile(request + ".new", folder + "\n" + target + "\n");
    if (!MoveFileA((request + ".new").c_str(), request.c_str()))
        return false;
    // Waits for about ten seconds at least, counting only the requested sleep time; the short step
    // lets the test go on soon after the swap.
    for (int waited = 0; waited < 10000; waited += 2) {
        if (Exists(done))
            return true;
        Sleep(2);
    }
    return false;
}

}  // namespace testsupport
