// Copies of files and folders for a backup and for putting them back.
#include "BackupFiles.h"

#include <winternl.h>

#include <cstring>
#include <functional>

#include "ComparablePaths.h"
#include "OwnedHandles.h"
#include "UninstallOperations.h"

namespace {

const char kFilesFolder[] = "files\\";
const char kShares[] = "UNC\\";
const DWORD kCopyChunk = 64 * 1024;
// What SetFileAttributes can give back; compressed, encrypted and sparse need other calls.
const DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool StartsWith(const std::string &text, const char *start)
{
    return text.compare(0, strlen(start), start) == 0;
}

// The settable attributes, or the one that stands for none of them.
DWORD SettableAttributes(DWORD attributes)
{
    DWORD settable = attributes & kSettableAttributes;
    return settable != 0 ? settable : FILE_ATTRIBUTE_NORMAL;
}

// Reads to the end of the file through the buffer, which a short read already shows: a disk
// file gives fewer bytes than asked only where it ends.
DWORD CopyBytes(HANDLE from, HANDLE to, const SystemCalls &calls, std::vector<char> &buffer,
                unsigned long long &copied, CSha256 *digest)
{
    if (buffer.size() < kCopyChunk)
        buffer.resize(kCopyChunk);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), kCopyChunk, &got, nullptr))
            return GetLastError();
        if (got == 0)
            return ERROR_SUCCESS;
        copied += got;
        DWORD put = 0;
        if (!calls.writeFile(to, buffer.data(), got, &put, nullptr))
            return GetLastError();
        if (put != got)
            return ERROR_WRITE_FAULT;
        if (digest != nullptr)
            digest->Add(buffer.data(), got);
        if (got < kCopyChunk)
            return ERROR_SUCCESS;
    }
}

// The handle's attributes and times in one native query: kernel32 has no call for both before
// Vista, and its whole-file query asks Wine for the name and volume as well.
struct BasicRecord {
    LARGE_INTEGER created;
    LARGE_INTEGER accessed;
    LARGE_INTEGER written;
    LARGE_INTEGER changed;
    DWORD attributes;
};
const int kNtBasicInformation = 4;
typedef NTSTATUS(NTAPI *NtQueryFileFn)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, int);
typedef ULONG(NTAPI *StatusToErrorFn)(NTSTATUS);

FILETIME AsFileTime(const LARGE_INTEGER &time)
{
    FILETIME converted;
    converted.dwLowDateTime = time.LowPart;
    converted.dwHighDateTime = static_cast<DWORD>(time.HighPart);
    return converted;
}

DWORD FailureOr(DWORD fallback)
{
    DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : fallback;
}

}  // namespace

DWORD ReadSharing()
{
    DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
    if (GetPlatformId() == VER_PLATFORM_WIN32_NT)
        sharing |= FILE_SHARE_DELETE;
    return sharing;
}

bool BackupPlace(const std::string &path, std::string &place)
{
    return BackupPlaceOfFull(FullLongPath(path), place);
}

bool BackupPlaceOfFull(const std::string &full, std::string &place)
{
    std::string rest;
    if (StartsWith(full, "\\\\?\\UNC\\"))
        rest = kShares + full.substr(8);
    else if ((StartsWith(full, "\\\\?\\") || StartsWith(full, "\\\\.\\")) && full.size() >= 6 &&
             IsDriveLetter(full[4]) && full[5] == ':')
        rest = std::string(1, full[4]) + full.substr(6);
    else if (full.size() >= 2 && IsDriveLetter(full[0]) && full[1] == ':')
        rest = std::string(1, full[0]) + full.substr(2);
    else if (StartsWith(full, "\\\\") && full.size() > 2 && full[2] != '?' && full[2] != '.')
        rest = kShares + full.substr(2);
    else
        return false;
    rest = WithoutTrailingSeparators(rest);
    if (rest.find(":") != std::string::npos)
        return false;
    place = kFilesFolder + rest;
    return true;
}

bool OriginalPath(const std::string &place, std::string &path)
{
    if (!StartsWith(place, kFilesFolder))
        return false;
    std::string rest = place.substr(strlen(kFilesFolder));
    if (StartsWith(rest, kShares)) {
        path = "\\\\" + rest.substr(strlen(kShares));
        return path.size() > 2;
    }
    if (rest.empty() || !IsDriveLetter(rest[0]) || (rest.size() > 1 && rest[1] != '\\'))
        return false;
    path = std::string(1, rest[0]) + ":" + (rest.size() > 1 ? rest.substr(1) : "\\");
    return true;
}

DWORD CopyFileWithStamp(const std::string &from, const std::string &to, bool replace,
                        const SystemCalls &calls)
{
    DWORD attributes = GetFileAttributesA(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FailureOr(ERROR_FILE_NOT_FOUND);
    return CopyFileWithStamp(from, attributes, to, replace, calls);
}

namespace {

// The destination side of a copy: made (or, with replace, made anew), given its bytes by write
// and the source's times and attributes; removed again when any of that fails.
DWORD WriteStampedCopy(const std::string &to, DWORD attributes, const PathStamp &stamp,
                       bool replace, const SystemCalls &calls,
                       const std::function<DWORD(HANDLE)> &write)
{
    if (replace && GetFileAttributesA(to.c_str()) != INVALID_FILE_ATTRIBUTES &&
        !calls.setFileAttributes(to.c_str(), FILE_ATTRIBUTE_NORMAL))
        return FailureOr(ERROR_ACCESS_DENIED);
    // A file the system makes is marked for archiving: a source marked so and nothing else,
    // most files, is matched by the making alone, and its attributes need no second call.
    DWORD settable = SettableAttributes(attributes);
    bool madeAlike = settable == FILE_ATTRIBUTE_ARCHIVE;
    DWORD result = ERROR_SUCCESS;
    {
        COwnedHandle target(calls.createFile(to.c_str(), GENERIC_WRITE, 0, nullptr,
                                             replace ? CREATE_ALWAYS : CREATE_NEW,
                                             madeAlike ? FILE_ATTRIBUTE_ARCHIVE
                                                       : FILE_ATTRIBUTE_NORMAL,
                                             nullptr));
        if (!target.Valid())
            return FailureOr(ERROR_OPEN_FAILED);
        result = write(target.Get());
        if (result == ERROR_SUCCESS &&
            !calls.setFileTime(target.Get(), &stamp.created, &stamp.accessed, &stamp.written))
            result = FailureOr(ERROR_WRITE_FAULT);
    }
    if (result == ERROR_SUCCESS && !madeAlike && !calls.setFileAttributes(to.c_str(), settable))
        result = FailureOr(ERROR_WRITE_FAULT);
    if (result != ERROR_SUCCESS) {
        calls.setFileAttributes(to.c_str(), FILE_ATTRIBUTE_NORMAL);
        calls.deleteFile(to.c_str());
    }
    return result;
}

DWORD WriteAll(HANDLE to, const std::vector<char> &bytes, const SystemCalls &calls)
{
    DWORD put = 0;
    if (bytes.empty())
        return ERROR_SUCCESS;
    if (!calls.writeFile(to, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr))
        return FailureOr(ERROR_WRITE_FAULT);
    return put == bytes.size() ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

// The digest of the rest of the file, read from where the handle stands.
bool HashRest(HANDLE from, CSha256 &digest)
{
    std::vector<char> buffer(kCopyChunk);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(from, buffer.data(), kCopyChunk, &got, nullptr))
            return false;
        if (got == 0)
            return true;
        digest.Add(buffer.data(), got);
    }
}

}  // namespace

DWORD CopyFileWithStamp(const std::string &from, DWORD attributes, const std::string &to,
                        bool replace, const SystemCalls &calls, unsigned long long *copied,
                        CSha256 *digest)
{
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return ERROR_DIRECTORY;
    // A link's own data cannot be kept by copying bytes: copying would take its target's.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return ERROR_NOT_SUPPORTED;

    COwnedHandle source(CreateFileA(from.c_str(), GENERIC_READ, ReadSharing(), nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source.Valid())
        return FailureOr(ERROR_OPEN_FAILED);
    // Taken before the first read, which moves the access time on.
    PathStamp stamp;
    if (!GetFileTime(source.Get(), &stamp.created, &stamp.accessed, &stamp.written))
        return FailureOr(ERROR_READ_FAULT);
    unsigned long long bytes = 0;
    std::vector<char> buffer;
    DWORD result = WriteStampedCopy(to, attributes, stamp, replace, calls, [&](HANDLE target) {
        return CopyBytes(source.Get(), target, calls, buffer, bytes, digest);
    });
    if (result == ERROR_SUCCESS && copied != nullptr)
        *copied = bytes;
    return result;
}

DWORD CopyCheckedFile(const std::string &from, DWORD attributes, const std::string &to,
                      bool replace, const SystemCalls &calls,
                      const std::function<bool(const std::string &)> &accept,
                      const std::function<DWORD()> &prepare, bool &refused,
                      unsigned long long wholeReadBytes)
{
    return CopyCheckedFile(from, attributes, to, replace, calls, accept, prepare, refused,
                           CopyChecks(), wholeReadBytes);
}

namespace {

// Reads the source again from its start, for a second pass over its bytes.
bool Rewound(HANDLE source)
{
    return SetFilePointer(source, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER ||
           GetLastError() == NO_ERROR;
}

// Whether the destination's bytes, read from its start, are the source's first ones: held
// whole, or read again from the source alongside.
bool StartsTheSource(HANDLE target, HANDLE source, const std::vector<char> *whole,
                     unsigned long long size)
{
    if (whole == nullptr && !Rewound(source))
        return false;
    std::vector<char> mine(kCopyChunk);
    std::vector<char> theirs(whole == nullptr ? kCopyChunk : 0);
    unsigned long long at = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(target, mine.data(), kCopyChunk, &got, nullptr))
            return false;
        if (got == 0)
            return true;
        if (at + got > size)
            return false;
        const char *expected = nullptr;
        if (whole != nullptr) {
            expected = whole->data() + at;
        } else {
            DWORD read = 0;
            if (!ReadFile(source, theirs.data(), got, &read, nullptr) || read != got)
                return false;
            expected = theirs.data();
        }
        if (memcmp(mine.data(), expected, got) != 0)
            return false;
        at += got;
    }
}

// The destination written over with the source where it holds the source's start, through the
// one handle that compared it: nobody may open it in between. One that holds anything else
// sets differs and keeps its bytes.
DWORD RewriteOwnStart(const std::string &to, HANDLE source, const std::vector<char> *whole,
                      unsigned long long size, DWORD attributes, const PathStamp &stamp,
                      const SystemCalls &calls, bool &differs)
{
    DWORD settable = SettableAttributes(attributes);
    {
        COwnedHandle target(calls.createFile(to.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                             nullptr));
        if (!target.Valid())
            return FailureOr(ERROR_OPEN_FAILED);
        if (!StartsTheSource(target.Get(), source, whole, size)) {
            differs = true;
            return ERROR_SUCCESS;
        }
        if (!Rewound(target.Get()))
            return FailureOr(ERROR_WRITE_FAULT);
        DWORD written = ERROR_SUCCESS;
        if (whole != nullptr) {
            written = WriteAll(target.Get(), *whole, calls);
        } else if (!Rewound(source)) {
            written = FailureOr(ERROR_READ_FAULT);
        } else {
            unsigned long long copied = 0;
            std::vector<char> buffer;
            written = CopyBytes(source, target.Get(), calls, buffer, copied, nullptr);
        }
        if (written != ERROR_SUCCESS)
            return written;
        if (!calls.setFileTime(target.Get(), &stamp.created, &stamp.accessed, &stamp.written))
            return FailureOr(ERROR_WRITE_FAULT);
    }
    // Written to, the file is marked for archiving, as a file made is.
    if (settable != FILE_ATTRIBUTE_ARCHIVE && !calls.setFileAttributes(to.c_str(), settable))
        return FailureOr(ERROR_WRITE_FAULT);
    return ERROR_SUCCESS;
}

}  // namespace

DWORD CopyCheckedFile(const std::string &from, DWORD attributes, const std::string &to,
                      bool replace, const SystemCalls &calls,
                      const std::function<bool(const std::string &)> &accept,
                      const std::function<DWORD()> &prepare, bool &refused,
                      const CopyChecks &checks, unsigned long long wholeReadBytes)
{
    // A source that is not a plain file, or that cannot be read whole, has no digest to pass.
    auto refuse = [&refused]() {
        refused = true;
        return static_cast<DWORD>(ERROR_SUCCESS);
    };
    refused = false;
    if (attributes == INVALID_FILE_ATTRIBUTES)
        attributes = GetFileAttributesA(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return refuse();
    // Nobody may write the source while it is open: what is written is what passed.
    COwnedHandle source(CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!source.Valid() || (checks.admit && !checks.admit(source.Get())))
        return refuse();
    DWORD high = 0;
    DWORD low = GetFileSize(source.Get(), &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return refuse();
    unsigned long long size = (static_cast<unsigned long long>(high) << 32) | low;
    // Taken before the first read, which moves the access time on.
    PathStamp stamp;
    if (!GetFileTime(source.Get(), &stamp.created, &stamp.accessed, &stamp.written))
        return refuse();
    CSha256 digest;
    std::vector<char> whole;
    bool held = size <= wholeReadBytes;
    if (held) {
        whole.resize(static_cast<size_t>(size));
        DWORD got = 0;
        if (size > 0 && (!ReadFile(source.Get(), whole.data(), static_cast<DWORD>(size), &got,
                                   nullptr) ||
                         got != size))
            return refuse();
        digest.Add(whole.data(), whole.size());
    } else if (!HashRest(source.Get(), digest)) {
        return refuse();
    }
    if (!accept(digest.HexDigest()))
        return refuse();
    DWORD prepared = prepare();
    if (prepared != ERROR_SUCCESS)
        return prepared;
    if (replace && checks.overItsOwnStart) {
        bool differs = false;
        DWORD result = RewriteOwnStart(to, source.Get(), held ? &whole : nullptr, size,
                                       attributes, stamp, calls, differs);
        if (checks.differs != nullptr)
            *checks.differs = differs;
        return result;
    }
    return WriteStampedCopy(to, attributes, stamp, replace, calls, [&](HANDLE target) {
        if (held)
            return WriteAll(target, whole, calls);
        // Too large to hold: read again from the same handle, which no one could write since.
        if (!Rewound(source.Get()))
            return FailureOr(ERROR_READ_FAULT);
        unsigned long long copied = 0;
        std::vector<char> buffer;
        return CopyBytes(source.Get(), target, calls, buffer, copied, nullptr);
    });
}

DWORD OpenBackupSource(const std::string &path, COwnedHandle &source, PathStamp &stamp)
{
    // ntdll is in every process of the NT family, so nothing is loaded to ask.
    static const HMODULE ntdll = GetPlatformId() == VER_PLATFORM_WIN32_NT
                                     ? GetModuleHandleA("ntdll.dll")
                                     : nullptr;
    static const NtQueryFileFn query =
        ntdll != nullptr ? LookupFunction<NtQueryFileFn>(ntdll, "NtQueryInformationFile")
                         : nullptr;
    static const StatusToErrorFn toError =
        ntdll != nullptr ? LookupFunction<StatusToErrorFn>(ntdll, "RtlNtStatusToDosError")
                         : nullptr;
    static const DWORD sharing = ReadSharing();
    if (query == nullptr || toError == nullptr)
        return ERROR_CALL_NOT_IMPLEMENTED;
    // The open the copy has always made, the link itself kept from being followed.
    source = COwnedHandle(CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr,
                                      OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr));
    if (!source.Valid())
        return FailureOr(ERROR_OPEN_FAILED);
    // Taken before the first read, which moves the access time on.
    BasicRecord record;
    memset(&record, 0, sizeof record);
    IO_STATUS_BLOCK io;
    NTSTATUS status = query(source.Get(), &io, &record, sizeof record, kNtBasicInformation);
    if (status != 0) {
        source.Close();
        return toError(status);
    }
    stamp.attributes = record.attributes;
    stamp.created = AsFileTime(record.created);
    stamp.accessed = AsFileTime(record.accessed);
    stamp.written = AsFileTime(record.written);
    return ERROR_SUCCESS;
}

DWORD CopyBackupSource(HANDLE source, const PathStamp &stamp, const std::string &to,
                       const SystemCalls &calls, std::vector<char> &buffer,
                       unsigned long long &copied, CSha256 &digest)
{
    unsigned long long bytes = 0;
    DWORD result = WriteStampedCopy(to, stamp.attributes, stamp, false, calls, [&](HANDLE target) {
        return CopyBytes(source, target, calls, buffer, bytes, &digest);
    });
    if (result == ERROR_SUCCESS)
        copied = bytes;
    return result;
}

bool ReadStamp(const std::string &path, PathStamp &stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    stamp.attributes = data.dwFileAttributes;
    stamp.created = data.ftCreationTime;
    stamp.accessed = data.ftLastAccessTime;
    stamp.written = data.ftLastWriteTime;
    return true;
}

DWORD ApplyFolderStamp(const std::string &path, const PathStamp &stamp, const SystemCalls &calls)
{
    if (GetPlatformId() == VER_PLATFORM_WIN32_NT) {
        COwnedHandle folder(calls.createFile(
            path.c_str(), FILE_WRITE_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!folder.Valid())
            return FailureOr(ERROR_OPEN_FAILED);
        if (!calls.setFileTime(folder.Get(), &stamp.created, &stamp.accessed, &stamp.written))
            return FailureOr(ERROR_WRITE_FAULT);
    }
    if (!calls.setFileAttributes(path.c_str(), SettableAttributes(stamp.attributes)))
        return FailureOr(ERROR_WRITE_FAULT);
    return ERROR_SUCCESS;
}

bool ListFolder(const std::string &folder, std::vector<WIN32_FIND_DATAA> &entries)
{
    WIN32_FIND_DATAA entry;
    COwnedListing listing(FindFirstFileA(JoinPath(folder, "*").c_str(), &entry));
    if (!listing.Valid())
        return false;
    do {
        std::string name = entry.cFileName;
        if (name != "." && name != "..")
            entries.push_back(entry);
    } while (FindNextFileA(listing.Get(), &entry));
    return true;
}

DWORD MakeFolders(const std::string &path, const SystemCalls &calls)
{
    std::string folder = WithoutTrailingSeparators(path);
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS;
    size_t separator = folder.find_last_of('\\');
    if (separator != std::string::npos && separator > 0 && folder[separator - 1] != ':' &&
        folder[separator - 1] != '\\') {
        DWORD above = MakeFolders(folder.substr(0, separator), calls);
        if (above != ERROR_SUCCESS)
            return above;
    }
    if (!calls.createDirectory(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return FailureOr(ERROR_CANNOT_MAKE);
    return ERROR_SUCCESS;
}
