// Restart-time removal seen from outside: the queues, the session restart, held files.
#include "RestartQueue.h"

#include "TestSupport.h"

namespace restartqueue {

namespace {

const char kSessionManagerKey[] = "System\\CurrentControlSet\\Control\\Session Manager";
// Bounds the wait in RestartSession, so that a restart that hangs fails the test instead of
// blocking it.
const DWORD kRestartWaitMilliseconds = 60000;

}  // namespace

// Gives the queued deletions in queue order and leaves out renames. A missing key or value gives
// an empty list.
std::vector<std::string> PendingDeletes()
{
    std::vector<std::string> paths;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE, &key) != 0)
        return paths;
    DWORD size = 0;
    DWORD type = 0;
    std::string data;
    // Asked without a buffer, the call only reports the size; the second call fetches the data.
    if (RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type, nullptr, &size) ==
            0 &&
        size > 0) {
        data.assign(size, '\0');
        RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, &type,
                         reinterpret_cast<BYTE *>(&data[0]), &size);
        data.resize(size);
    }
    RegCloseKey(key);
    // Pairs of source and target; an empty target means "delete".
    std::vector<std::string> strings;
    size_t start = 0;
    // Empty strings must be kept, since they mark deletions. One queued path followed by three
    // nulls splits into the path and two empty strings: the first two form a pair, and the odd
    // last one is dropped by the loop below.
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        if (end == std::string::npos)
            end = data.size();
        strings.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
        if (!strings[i + 1].empty() || strings[i].empty())
            continue;
        std::string path = strings[i];
        // The queue holds NT paths; without this prefix they compare equal to ordinary ones.
        if (path.compare(0, 4, "\\??\\") == 0)
            path.erase(0, 4);
        paths.push_back(path);
    }
    return paths;
}

std::string WininitPath()
{
    char windows[MAX_PATH];
    UINT length = GetWindowsDirectoryA(windows, MAX_PATH);
    std::string path(windows, length);
    // A Windows folder that is a drive root already ends in a backslash.
    if (path.empty() || path[path.size() - 1] != '\\')
        path += '\\';
    return path + "wininit.ini";
}

std::vector<std::string> WininitDeletes()
{
    std::vector<std::string> paths;
    for (const std::string &line : testsupport::SplitLines(testsupport::ReadFile(WininitPath())))
        if (line.compare(0, 4, "NUL=") == 0)
            paths.push_back(line.substr(4));
    return paths;
}

std::vector<std::string> QueuedDeletes()
{
    OSVERSIONINFOA version = {};
    // GetVersionExA fails unless the size is set beforehand.
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? WininitDeletes()
                                                              : PendingDeletes();
}

std::string ShortPath(const std::string &path)
{
    char shortPath[MAX_PATH];
    DWORD length = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
    // Zero means failure, and a length of MAX_PATH or more that the buffer was too small; either
    // way the path comes back unchanged.
    if (length == 0 || length >= MAX_PATH)
        return path;
    return std::string(shortPath, length);
}

bool RestartSession()
{
    PROCESS_INFORMATION process = {};
    if (!testsupport::StartProcess("wineboot.exe -r", process))
        return false;
    // True means only that the process ended in time; its exit code is not looked at.
    DWORD waited = WaitForSingleObject(process.hProcess, kRestartWaitMilliseconds);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return waited == WAIT_OBJECT_0;
}

CWininitBackup::CWininitBackup()
{
    std::string ini = WininitPath();
    // Swaps the last three letters, "ini", for "bak".
    std::string bak = ini.substr(0, ini.size() - 3) + "bak";
    for (const std::string &path : {ini, bak})
        saved_.push_back({path, testsupport::Exists(path), testsupport::ReadFile(path)});
}

CWininitBackup::~CWininitBackup()
{
    for (const Saved &each : saved_) {
        // A file that was not there at the start is deleted, so nothing made in between stays
        // behind.
        if (each.existed)
            testsupport::WriteFile(each.path, each.bytes);
        else
            DeleteFileA(each.path.c_str());
    }
}

// While the handle is open, others can delete the file only if sharing includes FILE_SHARE_DELETE.
CHeldOpen::CHeldOpen(const std::string &path, DWORD sharing)
    : handle_(CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr))
{
}

void CHeldOpen::Release()
{
    if (handle_ != INVALID_HANDLE_VALUE)
        CloseHandle(handle_);
    // Makes a second Release do nothing.
    handle_ = INVALID_HANDLE_VALUE;
}

}  // namespace restartqueue
