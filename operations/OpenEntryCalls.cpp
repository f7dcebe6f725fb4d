// Opening, listing and deleting through handles: the ntdll calls every NT system has, and the
// kernel32 by-handle calls of Vista and later where the system has them.
#include "OpenEntryCalls.h"

#include <winternl.h>

#include <cstring>

#include "DeletionOpen.h"
#include "NativeFileRecords.h"
#include "OwnedHandles.h"

namespace {

// The flags of the native calls, as the system's documentation gives them.
const ULONG kOpenOptions = 0x00200000 /* the reparse point itself */ |
                           0x00004000 /* for backup: folders too */ |
                           0x00000020 /* synchronous */;
const NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006);
const NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035);
const ULONG kCaseInsensitive = 0x40;
// kernel32's classes for the same records.
const int kBasicInfo = 0;
const int kDispositionInfo = 4;
const int kIdBothDirectoryInfo = 10;
const int kIdBothDirectoryRestartInfo = 11;

// A listing's records are read this many bytes at a time.
const DWORD kListingRoom = 64 * 1024;

typedef NTSTATUS(NTAPI *NtOpenFileFn)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                      PIO_STATUS_BLOCK, ULONG, ULONG);
typedef NTSTATUS(NTAPI *NtCreateFileFn)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES,
                                        PIO_STATUS_BLOCK, PLARGE_INTEGER, ULONG, ULONG, ULONG,
                                        ULONG, PVOID, ULONG);
typedef ULONG(NTAPI *DeviceNameFn)(PCWSTR);
typedef NTSTATUS(NTAPI *NtFileInformationFn)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, int);
typedef NTSTATUS(NTAPI *NtQueryDirectoryFileFn)(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK,
                                                PVOID, ULONG, int, BOOLEAN, PUNICODE_STRING,
                                                BOOLEAN);
typedef ULONG(NTAPI *StatusToErrorFn)(NTSTATUS);
typedef BOOL(WINAPI *ByHandleFn)(HANDLE, int, LPVOID, DWORD);
typedef DWORD(WINAPI *FinalPathWFn)(HANDLE, LPWSTR, DWORD, DWORD);

struct HandleFunctions {
    NtOpenFileFn open = nullptr;
    NtFileInformationFn query = nullptr;
    NtFileInformationFn set = nullptr;
    NtQueryDirectoryFileFn listDirectory = nullptr;
    StatusToErrorFn toError = nullptr;
    NtCreateFileFn create = nullptr;
    DeviceNameFn deviceName = nullptr;
    // Vista and later.
    ByHandleFn getByHandle = nullptr;
    ByHandleFn setByHandle = nullptr;

    bool Complete() const
    {
        return open != nullptr && query != nullptr && set != nullptr &&
               listDirectory != nullptr && toError != nullptr;
    }
};

// ntdll and kernel32 are in every process, so nothing is loaded to ask.
const HandleFunctions &Functions()
{
    static const HandleFunctions functions = [] {
        HandleFunctions found;
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        if (ntdll != nullptr) {
            found.open = LookupFunction<NtOpenFileFn>(ntdll, "NtOpenFile");
            found.query = LookupFunction<NtFileInformationFn>(ntdll, "NtQueryInformationFile");
            found.set = LookupFunction<NtFileInformationFn>(ntdll, "NtSetInformationFile");
            found.listDirectory =
                LookupFunction<NtQueryDirectoryFileFn>(ntdll, "NtQueryDirectoryFile");
            found.toError = LookupFunction<StatusToErrorFn>(ntdll, "RtlNtStatusToDosError");
            found.create = LookupFunction<NtCreateFileFn>(ntdll, "NtCreateFile");
            found.deviceName = LookupFunction<DeviceNameFn>(ntdll, "RtlIsDosDeviceName_U");
        }
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        if (kernel != nullptr) {
            found.getByHandle = LookupFunction<ByHandleFn>(kernel, "GetFileInformationByHandleEx");
            found.setByHandle = LookupFunction<ByHandleFn>(kernel, "SetFileInformationByHandle");
        }
        return found;
    }();
    return functions;
}

BOOL Failed(NTSTATUS status)
{
    SetLastError(Functions().toError(status));
    return FALSE;
}

// A name inside an open folder as the native calls take it; false, with the error set, for one
// they cannot carry.
struct NameInFolder {
    UNICODE_STRING text;
    OBJECT_ATTRIBUTES object;

    bool Set(HANDLE folder, const wchar_t *name, ULONG attributes)
    {
        size_t length = wcslen(name);
        if (length == 0 || length * sizeof(wchar_t) > 0xfffe) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        text.Buffer = const_cast<wchar_t *>(name);
        text.Length = static_cast<USHORT>(length * sizeof(wchar_t));
        text.MaximumLength = text.Length;
        memset(&object, 0, sizeof object);
        object.Length = sizeof object;
        object.RootDirectory = folder;
        object.ObjectName = &text;
        object.Attributes = attributes;
        return true;
    }
};

HANDLE OpenWithAccess(HANDLE parent, const wchar_t *name, DWORD access)
{
    // Shared as a deletion shares, so that a question asked this way meets the holders the
    // deletion would meet, and no more.
    if (parent == nullptr) {
        HANDLE opened = CreateFileW(name, access, kDeletionSharing, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr);
        return opened;
    }
    NameInFolder named;
    if (!named.Set(parent, name, kCaseInsensitive))
        return INVALID_HANDLE_VALUE;
    IO_STATUS_BLOCK io;
    HANDLE opened = nullptr;
    NTSTATUS status =
        Functions().open(&opened, access, &named.object, &io, kDeletionSharing, kOpenOptions);
    if (status != 0) {
        Failed(status);
        return INVALID_HANDLE_VALUE;
    }
    return opened;
}

// What CreateFile asks of the native call for a whole path, asked for a name in the open folder.
HANDLE CreateFileIn(HANDLE folder, const wchar_t *name, LPCSTR, DWORD access, DWORD sharing,
                    DWORD disposition, DWORD flags)
{
    // By CreateFile's dispositions, from CREATE_NEW on: make, overwrite or make, open, open or
    // make, overwrite.
    static const ULONG kDispositions[] = {2, 5, 1, 3, 4};
    // The bits a file can be made with; the rest of the word are the FILE_FLAG_ options.
    const DWORD kAttributeBits = 0x00007fb7;
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    NameInFolder named;
    if (!named.Set(folder, name, (flags & FILE_FLAG_POSIX_SEMANTICS) ? 0 : kCaseInsensitive))
        return INVALID_HANDLE_VALUE;
    ULONG options = 0x00200000 /* the reparse point itself */;
    if ((flags & FILE_FLAG_OVERLAPPED) == 0)
        options |= 0x00000020 /* synchronous */;
    if (flags & FILE_FLAG_BACKUP_SEMANTICS)
        options |= 0x00004000 /* for backup */;
    else
        options |= 0x00000040 /* not a folder */;
    if (flags & FILE_FLAG_WRITE_THROUGH)
        options |= 0x00000002;
    if (flags & FILE_FLAG_SEQUENTIAL_SCAN)
        options |= 0x00000004;
    if (flags & FILE_FLAG_NO_BUFFERING)
        options |= 0x00000008;
    if (flags & FILE_FLAG_RANDOM_ACCESS)
        options |= 0x00000800;
    if (flags & FILE_FLAG_DELETE_ON_CLOSE) {
        options |= 0x00001000;
        access |= DELETE;
    }
    IO_STATUS_BLOCK io;
    memset(&io, 0, sizeof io);
    HANDLE opened = nullptr;
    // CreateFile always adds the rights to wait on the handle and read its attributes.
    NTSTATUS status = Functions().create(
        &opened, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &named.object, &io, nullptr,
        flags & kAttributeBits, sharing, kDispositions[disposition - CREATE_NEW], options,
        nullptr, 0);
    if (status != 0) {
        // CreateFile's own word for a name already taken, where the system's table says
        // "already exists".
        if (status == kNameCollision)
            SetLastError(ERROR_FILE_EXISTS);
        else
            Failed(status);
        return INVALID_HANDLE_VALUE;
    }
    // What CreateFile says of a file that was there already, for the dispositions that make
    // one where none is: opened (1) and overwritten (3).
    bool existed = (disposition == OPEN_ALWAYS && io.Information == 1) ||
                   (disposition == CREATE_ALWAYS && io.Information == 3);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return opened;
}

HANDLE OpenEntry(HANDLE parent, const wchar_t *name, BOOL folder)
{
    // Listing needs the folder's read right; a file is opened as DeleteFile opens it, so that a
    // holder that would stop the one stops the other.
    return OpenWithAccess(parent, name,
                          kDeletionAccess | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES |
                              SYNCHRONIZE | (folder ? FILE_LIST_DIRECTORY : 0));
}

BOOL OpenEntryAttributes(HANDLE entry, DWORD *attributes, DWORD *reparseTag, ULONGLONG *fileId)
{
    // The native classes that read only the file's own record: kernel32's whole-file query
    // asks for its name and volume too, which cost Wine ten times the deletion itself.
    const HandleFunctions &f = Functions();
    NtAttributeTagRecord tag;
    memset(&tag, 0, sizeof tag);
    IO_STATUS_BLOCK io;
    NTSTATUS status = f.query(entry, &io, &tag, sizeof tag, kNtAttributeTagInformation);
    if (status != 0)
        return Failed(status);
    LARGE_INTEGER number;
    number.QuadPart = 0;
    status = f.query(entry, &io, &number, sizeof number, kNtInternalInformation);
    if (status != 0)
        return Failed(status);
    *attributes = tag.attributes;
    *reparseTag = (tag.attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? tag.reparseTag : 0;
    *fileId = static_cast<ULONGLONG>(number.QuadPart);
    return TRUE;
}

// One buffer of records; false at the end of the listing (error ERROR_NO_MORE_FILES) or on a
// failure.
bool ReadRecords(HANDLE folder, bool first, void *buffer)
{
    const HandleFunctions &f = Functions();
    if (f.getByHandle != nullptr)
        return f.getByHandle(folder, first ? kIdBothDirectoryRestartInfo : kIdBothDirectoryInfo,
                             buffer, kListingRoom) != FALSE;
    IO_STATUS_BLOCK io;
    NTSTATUS status = f.listDirectory(folder, nullptr, nullptr, nullptr, &io, buffer, kListingRoom,
                                      kNtIdBothDirectoryInformation, FALSE, nullptr,
                                      first ? TRUE : FALSE);
    if (status == kNoMoreFiles) {
        SetLastError(ERROR_NO_MORE_FILES);
        return false;
    }
    return status == 0 || !Failed(status);
}

BOOL ListOpenFolder(HANDLE folder, const wchar_t *, std::vector<OpenFolderEntry> *entries)
{
    // DWORD-aligned, as the records' offsets expect.
    std::vector<DWORD> buffer(kListingRoom / sizeof(DWORD));
    for (bool first = true;; first = false) {
        if (!ReadRecords(folder, first, buffer.data()))
            return GetLastError() == ERROR_NO_MORE_FILES;
        const BYTE *at = reinterpret_cast<const BYTE *>(buffer.data());
        for (;;) {
            const NtIdBothDirectoryRecord *record =
                reinterpret_cast<const NtIdBothDirectoryRecord *>(at);
            std::wstring name(record->name, record->nameBytes / sizeof(wchar_t));
            if (name != L"." && name != L"..") {
                OpenFolderEntry entry;
                entry.name = name;
                size_t shortLength =
                    static_cast<unsigned char>(record->shortNameBytes) / sizeof(wchar_t);
                entry.shortName.assign(record->shortName, shortLength < 12 ? shortLength : 12);
                entry.attributes = record->attributes;
                entry.reparseTag = (record->attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                                       ? record->extendedAttributes
                                       : 0;
                entry.fileId = static_cast<ULONGLONG>(record->id.QuadPart);
                entries->push_back(entry);
            }
            if (record->nextOffset == 0)
                break;
            at += record->nextOffset;
        }
    }
}

BOOL ClearOpenAttributes(HANDLE entry, const wchar_t *)
{
    // Zero leaves a field as it is; FILE_ATTRIBUTE_NORMAL alone clears the others.
    NtBasicRecord info;
    memset(&info, 0, sizeof info);
    info.attributes = FILE_ATTRIBUTE_NORMAL;
    const HandleFunctions &f = Functions();
    if (f.setByHandle != nullptr)
        return f.setByHandle(entry, kBasicInfo, &info, sizeof info);
    IO_STATUS_BLOCK io;
    NTSTATUS status = f.set(entry, &io, &info, sizeof info, kNtBasicInformation);
    return status == 0 ? TRUE : Failed(status);
}

BOOL DeleteOpen(HANDLE entry, const wchar_t *, BOOL)
{
    NtDispositionRecord info;
    info.deleteFile = TRUE;
    const HandleFunctions &f = Functions();
    if (f.setByHandle != nullptr)
        return f.setByHandle(entry, kDispositionInfo, &info, sizeof info);
    IO_STATUS_BLOCK io;
    NTSTATUS status = f.set(entry, &io, &info, sizeof info, kNtDispositionInformation);
    return status == 0 ? TRUE : Failed(status);
}

}  // namespace

void AddOpenEntryCalls(SystemCalls &calls)
{
    OSVERSIONINFOA version;
    version.dwOSVersionInfoSize = sizeof version;
    bool nt = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    bool present = nt && Functions().Complete();
    calls.openEntry = present ? OpenEntry : nullptr;
    calls.openEntryAttributes = present ? OpenEntryAttributes : nullptr;
    calls.listOpenFolder = present ? ListOpenFolder : nullptr;
    calls.clearOpenAttributes = present ? ClearOpenAttributes : nullptr;
    calls.deleteOpen = present ? DeleteOpen : nullptr;
    calls.createFileIn = present && Functions().create != nullptr ? CreateFileIn : nullptr;
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    calls.getFinalPathNameW =
        present && kernel != nullptr
            ? LookupFunction<FinalPathWFn>(kernel, "GetFinalPathNameByHandleW")
            : nullptr;
}

HANDLE OpenEntryToLookAt(HANDLE parent, const wchar_t *name)
{
    if (Functions().open == nullptr) {
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return INVALID_HANDLE_VALUE;
    }
    return OpenWithAccess(parent, name, FILE_READ_ATTRIBUTES | SYNCHRONIZE);
}

bool NameCallsTakeAsItIs(const wchar_t *name)
{
    size_t length = wcslen(name);
    if (length == 0 || name[length - 1] == L'.' || name[length - 1] == L' ')
        return false;
    for (const wchar_t *at = name; *at != 0; ++at) {
        if (*at < 0x20 || wcschr(L"<>:\"/\\|?*", *at) != nullptr)
            return false;
    }
    // The system's own list of device names, with whatever extension.
    const HandleFunctions &f = Functions();
    return f.deviceName != nullptr && f.deviceName(name) == 0;
}
