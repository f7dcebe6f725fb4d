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
    size_t length = wcslen(name);
    if (length == 0 || length * sizeof(wchar_t) > 0xfffe) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t *>(name);
    text.Length = static_cast<USHORT>(length * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES object;
    memset(&object, 0, sizeof object);
    object.Length = sizeof object;
    object.RootDirectory = parent;
    object.ObjectName = &text;
    object.Attributes = kCaseInsensitive;
    IO_STATUS_BLOCK io;
    HANDLE opened = nullptr;
    NTSTATUS status =
        Functions().open(&opened, access, &object, &io, kDeletionSharing, kOpenOptions);
    if (status != 0) {
        Failed(status);
        return INVALID_HANDLE_VALUE;
    }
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
