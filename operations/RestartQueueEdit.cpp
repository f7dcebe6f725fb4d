// Reading and editing the restart queue of either platform family.
#include "RestartQueueEdit.h"

#include <windows.h>

#include "AnsiText.h"
#include "ComparablePaths.h"
#include "DebugTrace.h"
#include "OwnedHandles.h"
#include "RestartQueueFormat.h"
#include "RestartQueuePath.h"
#include "UninstallOperations.h"
#include "Wow64.h"

namespace {

const wchar_t kNtPrefix[] = L"\\??\\";
const wchar_t kPendingRenamesValueW[] = L"PendingFileRenameOperations";

// One source and target pair of the queue: where its units lie in the value, and the source
// as the run would have named it. The source of another program's entry may hold what the
// code page cannot; no run of this ANSI program queued such a name, so it has no such form.
struct PendingPair {
    size_t start;
    size_t end;  // after the target's terminator
    bool hasAnsiSource;
    std::string ansiSource;
    bool deletion;
};

// The pairs of the list in order; the empty strings are kept, since an empty target means
// "delete". A last string without its partner is no pair and stays where it is.
std::vector<PendingPair> PendingPairs(const std::wstring &data)
{
    std::vector<PendingPair> pairs;
    size_t start = 0;
    while (start < data.size()) {
        size_t sourceEnd = data.find(L'\0', start);
        if (sourceEnd == std::wstring::npos)
            break;
        size_t targetEnd = data.find(L'\0', sourceEnd + 1);
        if (targetEnd == std::wstring::npos)
            break;
        std::wstring source = data.substr(start, sourceEnd - start);
        if (source.empty())
            break;  // the list's terminator
        if (source.compare(0, 4, kNtPrefix) == 0)
            source.erase(0, 4);
        PendingPair pair;
        pair.start = start;
        pair.end = targetEnd + 1;
        pair.hasAnsiSource = WideToCodePage(source, CP_ACP, VER_PLATFORM_WIN32_NT,
                                            pair.ansiSource);
        pair.deletion = targetEnd == sourceEnd + 1;
        pairs.push_back(pair);
        start = targetEnd + 1;
    }
    return pairs;
}

// Where the queue lives for the system itself: a 32-bit program on 64-bit Windows asks the
// native view, which is where the system reads it at the restart.
REGSAM QueueView()
{
    return RunsUnderWow64() ? KEY_WOW64_64KEY : 0;
}

// The value's UTF-16 units as they are stored; ERROR_INVALID_DATA for a value that is no
// list of strings, which is then never rewritten.
DWORD ReadPending(HKEY key, std::wstring &data)
{
    DWORD size = 0;
    DWORD type = 0;
    LONG read = RegQueryValueExW(key, kPendingRenamesValueW, nullptr, &type, nullptr, &size);
    while (read == ERROR_SUCCESS || read == ERROR_MORE_DATA) {
        if (type != REG_MULTI_SZ)
            return ERROR_INVALID_DATA;
        std::vector<BYTE> bytes(size + sizeof(wchar_t) * 2);
        size = static_cast<DWORD>(bytes.size());
        read = RegQueryValueExW(key, kPendingRenamesValueW, nullptr, &type, bytes.data(), &size);
        if (read == ERROR_SUCCESS) {
            if (type != REG_MULTI_SZ || size % sizeof(wchar_t) != 0)
                return ERROR_INVALID_DATA;
            data.assign(reinterpret_cast<const wchar_t *>(bytes.data()), size / sizeof(wchar_t));
            return ERROR_SUCCESS;
        }
    }
    data.clear();
    return static_cast<DWORD>(read);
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
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_QUERY_VALUE | QueueView(),
                      key.Receive()) != ERROR_SUCCESS)
        return paths;
    std::wstring data;
    if (ReadPending(key.Get(), data) != ERROR_SUCCESS)
        return paths;
    for (const PendingPair &pair : PendingPairs(data))
        if (pair.deletion && pair.hasAnsiSource)
            paths.insert(ComparablePath(pair.ansiSource));
    return paths;
}

// Every unit of what stays is copied from the value as it was, so another program's entries
// keep their exact names, whatever the code page.
DWORD DropPending(const std::set<std::string> &paths, std::vector<std::string> &dropped,
                  const SystemCalls &calls)
{
    COwnedKey key;
    LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0,
                                KEY_QUERY_VALUE | KEY_SET_VALUE | QueueView(), key.Receive());
    if (opened != ERROR_SUCCESS)
        return static_cast<DWORD>(opened);
    std::wstring data;
    DWORD read = ReadPending(key.Get(), data);
    if (read == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (read != ERROR_SUCCESS)
        return read;
    std::vector<PendingPair> pairs = PendingPairs(data);
    std::wstring kept;
    size_t keptPairs = 0;
    size_t listEnd = 0;
    for (const PendingPair &pair : pairs) {
        listEnd = pair.end;
        if (pair.deletion && pair.hasAnsiSource &&
            paths.count(ComparablePath(pair.ansiSource)) != 0) {
            dropped.push_back(pair.ansiSource);
            continue;
        }
        kept.append(data, pair.start, pair.end - pair.start);
        ++keptPairs;
    }
    if (dropped.empty())
        return ERROR_SUCCESS;
    // What followed the last pair (the list's terminator, and whatever another writer left
    // after it) is the value's own too.
    std::wstring tail = data.substr(listEnd);
    if (keptPairs == 0 && tail.find_first_not_of(L'\0') == std::wstring::npos)
        return static_cast<DWORD>(calls.regDeleteValue(key.Get(), kPendingRenamesValue));
    kept += tail.empty() ? std::wstring(1, L'\0') : tail;
    return static_cast<DWORD>(calls.regSetValueExW(
        key.Get(), kPendingRenamesValueW, 0, REG_MULTI_SZ,
        reinterpret_cast<const BYTE *>(kept.data()),
        static_cast<DWORD>(kept.size() * sizeof(wchar_t))));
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
