// Reading and editing the restart queue of either platform family.
#include "RestartQueueEdit.h"

#include <windows.h>

#include "ComparablePaths.h"
#include "DebugTrace.h"
#include "OwnedHandles.h"
#include "RegistryReader.h"
#include "RestartQueueFormat.h"
#include "RestartQueuePath.h"
#include "UninstallOperations.h"

namespace {

const char kNtPrefix[] = "\\??\\";

std::string WithoutNtPrefix(const std::string &path)
{
    return path.compare(0, 4, kNtPrefix) == 0 ? path.substr(4) : path;
}

DWORD ReadPending(HKEY key, std::string &data)
{
    DWORD type = 0;
    return static_cast<DWORD>(ReadValueData(key, kPendingRenamesValue, type, data));
}

struct IniLine {
    size_t start;
    size_t end;  // after the line's end
    std::string text;
};

std::vector<IniLine> IniLines(const std::string &content)
{
    std::vector<IniLine> lines;
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        end = end == std::string::npos ? content.size() : end + 1;
        std::string text = content.substr(start, end - start);
        while (!text.empty() && (text[text.size() - 1] == '\n' || text[text.size() - 1] == '\r'))
            text.erase(text.size() - 1);
        lines.push_back({start, end, text});
        start = end;
    }
    return lines;
}

// The path of a "NUL=" line of the [rename] section; false for every other line.
bool WininitDeletion(const std::string &line, bool inRename, std::string &path)
{
    if (!inRename || line.size() < 4 || FoldedCase(line.substr(0, 4)) != "nul=")
        return false;
    path = line.substr(4);
    return true;
}

bool OpensRenameSection(const std::string &line, bool wasInRename)
{
    if (line.empty() || line[0] != '[')
        return wasInRename;
    return FoldedCase(line.substr(0, 8)) == "[rename]";
}

DWORD ReadWininit(HANDLE file, std::string &content)
{
    DWORD size = GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE)
        return GetLastError();
    content.assign(size, '\0');
    DWORD got = 0;
    if (size > 0 && (!ReadFile(file, &content[0], size, &got, nullptr) || got != size))
        return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_READ_FAULT;
    return ERROR_SUCCESS;
}

std::set<std::string> WininitDeletions()
{
    std::set<std::string> paths;
    std::string fileName;
    DWORD error = ERROR_SUCCESS;
    if (!WininitPath(fileName, error))
        return paths;
    COwnedHandle file(CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string content;
    if (!file.Valid() || ReadWininit(file.Get(), content) != ERROR_SUCCESS)
        return paths;
    bool inRename = false;
    for (const IniLine &line : IniLines(content)) {
        inRename = OpensRenameSection(line.text, inRename);
        std::string path;
        if (WininitDeletion(line.text, inRename, path))
            paths.insert(ComparablePath(path));
    }
    return paths;
}

std::set<std::string> PendingDeletions()
{
    std::set<std::string> paths;
    COwnedKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE,
                      key.Receive()) != ERROR_SUCCESS)
        return paths;
    std::string data;
    if (ReadPending(key.Get(), data) != ERROR_SUCCESS)
        return paths;
    std::vector<std::string> strings = MultiStrings(data);
    for (size_t index = 0; index + 1 < strings.size(); index += 2)
        if (!strings[index].empty() && strings[index + 1].empty())
            paths.insert(ComparablePath(WithoutNtPrefix(strings[index])));
    return paths;
}

DWORD DropPending(const std::set<std::string> &paths, std::vector<std::string> &dropped,
                  const SystemCalls &calls)
{
    COwnedKey key;
    LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0,
                                KEY_QUERY_VALUE | KEY_SET_VALUE, key.Receive());
    if (opened != ERROR_SUCCESS)
        return static_cast<DWORD>(opened);
    std::string data;
    DWORD read = ReadPending(key.Get(), data);
    if (read == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (read != ERROR_SUCCESS)
        return read;
    std::vector<std::string> strings = MultiStrings(data);
    std::string kept;
    size_t pairs = 0;
    for (size_t index = 0; index + 1 < strings.size(); index += 2) {
        const std::string &source = strings[index];
        const std::string &target = strings[index + 1];
        if (!source.empty() && target.empty() &&
            paths.count(ComparablePath(WithoutNtPrefix(source))) != 0) {
            dropped.push_back(WithoutNtPrefix(source));
            continue;
        }
        kept += source + '\0' + target + '\0';
        ++pairs;
    }
    if (dropped.empty())
        return ERROR_SUCCESS;
    if (pairs == 0)
        return static_cast<DWORD>(calls.regDeleteValue(key.Get(), kPendingRenamesValue));
    kept += '\0';
    return static_cast<DWORD>(calls.regSetValueEx(key.Get(), kPendingRenamesValue, 0,
                                                  REG_MULTI_SZ,
                                                  reinterpret_cast<const BYTE *>(kept.data()),
                                                  static_cast<DWORD>(kept.size())));
}

DWORD DropWininit(const std::set<std::string> &paths, std::vector<std::string> &dropped,
                  const SystemCalls &calls)
{
    std::string fileName;
    DWORD error = ERROR_SUCCESS;
    if (!WininitPath(fileName, error))
        return error;
    COwnedHandle file(calls.createFile(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return GetLastError() == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : GetLastError();
    std::string content;
    DWORD read = ReadWininit(file.Get(), content);
    if (read != ERROR_SUCCESS)
        return read;
    std::string kept;
    bool inRename = false;
    for (const IniLine &line : IniLines(content)) {
        inRename = OpensRenameSection(line.text, inRename);
        std::string path;
        if (WininitDeletion(line.text, inRename, path) && paths.count(ComparablePath(path))) {
            dropped.push_back(path);
            continue;
        }
        kept += content.substr(line.start, line.end - line.start);
    }
    if (dropped.empty())
        return ERROR_SUCCESS;
    DWORD written = 0;
    if (SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !calls.writeFile(file.Get(), kept.data(), static_cast<DWORD>(kept.size()), &written,
                         nullptr) ||
        written != kept.size() || !calls.setEndOfFile(file.Get()))
        return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
    return ERROR_SUCCESS;
}

}  // namespace

std::set<std::string> QueuedDeletions()
{
    return GetPlatformId() == VER_PLATFORM_WIN32_WINDOWS ? WininitDeletions()
                                                         : PendingDeletions();
}

std::string QueuedEntryOf(const std::string &comparable)
{
    // Asked, not queued: the log's line for a queued path does not belong here.
    CTraceSilence quiet;
    bool redirectionOff = false;
    return ComparablePath(RestartQueuePath(comparable, redirectionOff));
}

unsigned long DropQueuedDeletions(const std::set<std::string> &paths,
                                  std::vector<std::string> &dropped, const SystemCalls &calls)
{
    if (paths.empty())
        return ERROR_SUCCESS;
    std::set<std::string> entries;
    for (const std::string &path : paths)
        entries.insert(QueuedEntryOf(path));
    // Only what the queue no longer holds is told as taken out.
    std::vector<std::string> taken;
    DWORD result = GetPlatformId() == VER_PLATFORM_WIN32_WINDOWS
                       ? DropWininit(entries, taken, calls)
                       : DropPending(entries, taken, calls);
    if (result == ERROR_SUCCESS)
        dropped.insert(dropped.end(), taken.begin(), taken.end());
    return result;
}
