// Change times from the NT family's directory listing, and digests where there are none.
#include "ContentMarks.h"

#include <algorithm>
#include <cstdio>

#include "NativeFileRecords.h"
#include "OwnedHandles.h"
#include "Sha256.h"
#include "SnapshotLines.h"
#include "WindowsVersion.h"

namespace {

// Laid out like the system's IO_STATUS_BLOCK, with both fields as wide as a pointer. The calls
// require it, but the code here judges success by the returned status alone.
struct StatusBlock {
    LONG_PTR status;
    ULONG_PTR information;
};

// The returned LONG is an NTSTATUS: negative means failure or, for a listing, that no entries are
// left.
typedef LONG(WINAPI *QueryDirectoryFn)(HANDLE file, HANDLE event, void *routine, void *context,
                                       StatusBlock *status, void *records, ULONG size,
                                       int recordKind, BOOLEAN single, void *pattern,
                                       BOOLEAN restart);
typedef LONG(WINAPI *QueryFileFn)(HANDLE file, StatusBlock *status, void *record, ULONG size,
                                  int recordKind);

const DWORD kListingRoom = 64 * 1024;

// Null outside the NT family or when ntdll lacks the function, and callers then take their slower
// way. GetModuleHandleA is enough because ntdll is loaded in every NT process.
template <typename Function>
Function NtCall(const char *name)
{
    if (!IsNtFamily())
        return nullptr;
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll == nullptr
               ? nullptr
               : reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(ntdll, name)));
}

std::string ChangedField(LONGLONG time)
{
    char text[40];
    // Each half is printed as 32 bits with leading zeros, so the time always has sixteen digits:
    // 0x01DD000000000001 gives changed:01DD000000000001. The prefix keeps such a mark apart from a
    // sha256 one.
    snprintf(text, sizeof text, "changed:%08lX%08lX",
             static_cast<unsigned long>(static_cast<ULONGLONG>(time) >> 32),
             static_cast<unsigned long>(static_cast<ULONGLONG>(time) & 0xFFFFFFFFu));
    return text;
}

// One file opened for its attributes alone, which no sharing mode refuses.
LONGLONG ChangeTimeOfFile(const std::string &path)
{
    // Looked up once and kept for all later files. A result of 0 means that no change time could
    // be had, and MarkOf then turns to the digest.
    static QueryFileFn query = NtCall<QueryFileFn>("NtQueryInformationFile");
    if (query == nullptr)
        return 0;
    COwnedHandle file(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    NtBasicRecord record = {};
    StatusBlock status = {};
    if (!file.Valid() ||
        query(file.Get(), &status, &record, sizeof record, kNtBasicInformation) < 0)
        return 0;
    return record.change.QuadPart;
}

// Shared for writing as well, since a system file in use is often open so; the 9x family
// knows no delete sharing.
bool Digest(const std::string &path, std::string &field, DWORD &error)
{
    COwnedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.Valid()) {
        // Read at once, before another call can replace the error code.
        error = GetLastError();
        return false;
    }
    CSha256 hash;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read,
                      nullptr)) {
            error = GetLastError();
            return false;
        }
        // A successful read of no bytes is the end of the file. The field is set only after that,
        // so a file that fails halfway leaves no partial digest.
        if (read == 0)
            break;
        hash.Add(buffer.data(), read);
    }
    field = "sha256:" + hash.HexDigest();
    return true;
}

}  // namespace

// Collects the change times of a whole folder in one listing, which spares opening its files one
// by one. Whenever it stops early, the times gathered so far remain and MarkOf asks about the
// other files singly. The times are those of construction, not of the later MarkOf call.
CContentMarks::CContentMarks(const std::string &folder) : folder_(folder)
{
    static QueryDirectoryFn list = NtCall<QueryDirectoryFn>("NtQueryDirectoryFile");
    if (list == nullptr)
        return;
    // CreateFileA opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
    COwnedHandle directory(CreateFileA(folder.c_str(), FILE_LIST_DIRECTORY,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                       nullptr));
    if (!directory.Valid())
        return;
    // LARGE_INTEGER fields want the buffer aligned for them.
    std::vector<LONGLONG> room(kListingRoom / sizeof(LONGLONG));
    // TRUE starts the listing from the beginning, and each later call with FALSE continues where
    // the last one stopped. The loop ends on a negative status, which is also how the end of the
    // listing is told.
    for (BOOLEAN restart = TRUE;; restart = FALSE) {
        StatusBlock status = {};
        if (list(directory.Get(), nullptr, nullptr, nullptr, &status, room.data(), kListingRoom,
                 kNtDirectoryInformation, FALSE, nullptr, restart) < 0)
            break;
        const BYTE *at = reinterpret_cast<const BYTE *>(room.data());
        for (;;) {
            const NtDirectoryRecord *record = reinterpret_cast<const NtDirectoryRecord *>(at);
            char name[MAX_PATH * 2];
            BOOL lossy = FALSE;
            // The record's name has no terminator and its length is in bytes, hence the division.
            // A name that does not fit the buffer gives length 0 and is left out.
            int length = WideCharToMultiByte(CP_ACP, 0, record->name,
                                             static_cast<int>(record->nameBytes / sizeof(WCHAR)),
                                             name, sizeof name, nullptr, &lossy);
            // A name the code page cannot hold is met under another one: that file is asked
            // about alone.
            if (length > 0 && !lossy && record->change.QuadPart != 0)
                changeTimes_.push_back({std::string(name, static_cast<size_t>(length)),
                                        record->change.QuadPart});
            // Records vary in length; each gives the distance to the next, and 0 marks the last
            // one in the buffer.
            if (record->nextOffset == 0)
                break;
            at += record->nextOffset;
        }
    }
    // MarkOf searches by halving, so this order must come from the same CompareNames it uses
    // there.
    std::sort(changeTimes_.begin(), changeTimes_.end(),
              [](const std::pair<std::string, LONGLONG> &left,
                 const std::pair<std::string, LONGLONG> &right) {
                  return CompareNames(left.first, right.first) < 0;
              });
}

// Tries the cheapest source first: the listed time, then the file's own change time, then a digest
// of its whole content. An empty result means that all three failed, and only then is error set.
std::string CContentMarks::MarkOf(const std::string &name, DWORD &error) const
{
    auto found = std::lower_bound(changeTimes_.begin(), changeTimes_.end(), name,
                                  [](const std::pair<std::string, LONGLONG> &entry,
                                     const std::string &wanted) {
                                      return CompareNames(entry.first, wanted) < 0;
                                  });
    // lower_bound gives the first name not before the wanted one, which may be another file's, so
    // equality is checked as well.
    if (found != changeTimes_.end() && CompareNames(found->first, name) == 0)
        return ChangedField(found->second);
    std::string path = folder_ + "\\" + name;
    LONGLONG changed = ChangeTimeOfFile(path);
    if (changed != 0)
        return ChangedField(changed);
    std::string field;
    return Digest(path, field, error) ? field : std::string();
}
