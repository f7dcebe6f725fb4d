// The recording table handed to the operations object: each entry passes its call on to the
// active recorder, and refuses it when there is none.
#include "RecordingTable.h"

#include "ChangeRecorder.h"

namespace {

// The table's entries are plain functions with no room for a context argument, so they find their
// recorder here. It is not owned: nothing in this table deletes it.
CChangeRecorder *activeRecorder = nullptr;

// The refusal takes the form a failed system call has, FALSE with the reason in the last error, so
// a caller's ordinary error path handles it. The other BOOL entries do the same.
BOOL WINAPI RecordDeleteFile(LPCSTR path)
{
    if (ActiveRecorder() == nullptr) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return ActiveRecorder()->DeleteFileCall(path);
}

BOOL WINAPI RecordRemoveDirectory(LPCSTR path)
{
    if (ActiveRecorder() == nullptr) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return ActiveRecorder()->RemoveDirectoryCall(path);
}

// The attributes asked for are dropped; the recorder is told just which path was to change.
BOOL WINAPI RecordSetFileAttributes(LPCSTR path, DWORD)
{
    if (ActiveRecorder() == nullptr) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return ActiveRecorder()->SetFileAttributesCall(path);
}

BOOL WINAPI RecordMoveFileEx(LPCSTR from, LPCSTR to, DWORD flags)
{
    if (ActiveRecorder() == nullptr) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return ActiveRecorder()->MoveFileExCall(from, to, flags);
}

// This one returns its error directly instead of through the last error, as the registry entries
// below do; a refusal must not be 0, which would read as success.
DWORD RecordAddWininitDelete(const char *path)
{
    if (ActiveRecorder() == nullptr)
        return ERROR_INVALID_FUNCTION;
    return ActiveRecorder()->AddWininitDeleteCall(path);
}

// No view is given, so DeleteKeyCall gets its default of 0. The entry for a view below ends in the
// same method, which keeps both kinds of deletion in one record.
DWORD WINAPI RecordDeleteKey(HKEY root, LPCSTR subKey)
{
    if (ActiveRecorder() == nullptr)
        return ERROR_INVALID_FUNCTION;
    return ActiveRecorder()->DeleteKeyCall(root, subKey);
}

DWORD RecordDeleteKeyTreeInView(HKEY root, LPCSTR subKey, REGSAM view)
{
    if (ActiveRecorder() == nullptr)
        return ERROR_INVALID_FUNCTION;
    return ActiveRecorder()->DeleteKeyCall(root, subKey, view);
}

// The handle does not say which key it opened. The recorder takes that from the announcement made
// through OnAboutToRemove, which therefore has to come before this call.
LONG WINAPI RecordDeleteValue(HKEY key, LPCSTR valueName)
{
    if (ActiveRecorder() == nullptr)
        return ERROR_INVALID_FUNCTION;
    return ActiveRecorder()->DeleteValueCall(key, valueName);
}

// Neither the handle nor the exit code is passed on, so this call does not tell the recorder which
// process is meant; OnProcessStopped brings the module name and the id.
BOOL WINAPI RecordTerminateProcess(HANDLE, UINT)
{
    if (ActiveRecorder() == nullptr) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return ActiveRecorder()->TerminateProcessCall();
}

// Of the ten arguments, the command line and the structure for the new process's handles reach the
// recorder. The program name, flags and working folder play no part in its answer.
BOOL WINAPI RecordCreateProcess(LPCSTR, LPSTR commandLine, LPSECURITY_ATTRIBUTES,
                                LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCSTR,
                                LPSTARTUPINFOA, LPPROCESS_INFORMATION processInfo)
{
    if (ActiveRecorder() == nullptr) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return ActiveRecorder()->CreateProcessCall(commandLine, processInfo);
}

// The name of the ini file is dropped, so the recorder's answer cannot depend on which file was to
// be written.
BOOL WINAPI RecordWriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR)
{
    if (ActiveRecorder() == nullptr) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return ActiveRecorder()->WriteProfileStringCall(section, key, value);
}

// A failed listing is INVALID_HANDLE_VALUE, not null, as with FindFirstFile itself.
HANDLE WINAPI RecordFindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATAA entry)
{
    if (ActiveRecorder() == nullptr) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return INVALID_HANDLE_VALUE;
    }
    return ActiveRecorder()->FindFirstFileCall(pattern, entry);
}

// The error differs from ERROR_NO_MORE_FILES, so a caller that checks it can tell a refusal from
// the end of the listing.
BOOL WINAPI RecordFindNextFile(HANDLE listing, LPWIN32_FIND_DATAA entry)
{
    if (ActiveRecorder() == nullptr) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return ActiveRecorder()->FindNextFileCall(listing, entry);
}

// On a refusal both counts are left untouched, so the caller must check the result before reading
// them.
LONG RecordCountKeyContent(HKEY root, const char *subKey, REGSAM view, DWORD *subKeys,
                           DWORD *values)
{
    if (ActiveRecorder() == nullptr)
        return ERROR_INVALID_FUNCTION;
    return ActiveRecorder()->CountKeyContentCall(root, subKey, view, subKeys, values);
}

// A run never writes a file or a value back: what is handed these is refused, so that a
// preview changes nothing whoever calls.
BOOL WINAPI RefuseCreateDirectory(LPCSTR, LPSECURITY_ATTRIBUTES)
{
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

// The access asked for is not looked at: an open for reading through the table is refused too.
HANDLE WINAPI RefuseCreateFile(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE)
{
    SetLastError(ERROR_INVALID_FUNCTION);
    return INVALID_HANDLE_VALUE;
}

// The count is cleared as well, so a caller that compares bytes written with bytes given sees that
// nothing went out.
BOOL WINAPI RefuseWriteFile(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED)
{
    if (written != nullptr)
        *written = 0;
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

BOOL WINAPI RefuseSetFileTime(HANDLE, const FILETIME *, const FILETIME *, const FILETIME *)
{
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

BOOL WINAPI RefuseSetEndOfFile(HANDLE)
{
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
}

// The key handle is not set on refusal; a caller has to go by the returned error.
LONG WINAPI RefuseCreateKey(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                            PHKEY, LPDWORD)
{
    return ERROR_INVALID_FUNCTION;
}

LONG WINAPI RefuseSetValue(HKEY, LPCSTR, DWORD, DWORD, const BYTE *, DWORD)
{
    return ERROR_INVALID_FUNCTION;
}

BOOL RecordListOpenFolder(HANDLE folder, const wchar_t *path,
                          std::vector<OpenFolderEntry> *entries)
{
    if (ActiveRecorder() == nullptr) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return ActiveRecorder()->ListOpenFolderCall(folder, path, entries);
}

BOOL RecordClearOpenAttributes(HANDLE entry, const wchar_t *path)
{
    if (ActiveRecorder() == nullptr) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return ActiveRecorder()->ClearOpenAttributesCall(entry, path);
}

// A look, not a change: asked of the system, and what it said kept for the entry's deletion,
// which would otherwise ask the same again.
BOOL RecordOpenEntryAttributes(HANDLE entry, DWORD *attributes, DWORD *reparseTag,
                               ULONGLONG *fileId)
{
    // On failure it returns at once, so the system's last error is still there for the caller.
    if (!RealSystemCalls().openEntryAttributes(entry, attributes, reparseTag, fileId))
        return FALSE;
    // Unlike its neighbours, this entry works without a recorder, as it changes nothing; what was
    // seen is then simply not kept.
    if (ActiveRecorder() != nullptr)
        ActiveRecorder()->DescribedCall(entry, *attributes);
    return TRUE;
}

BOOL RecordDeleteOpen(HANDLE entry, const wchar_t *path, BOOL folder)
{
    if (ActiveRecorder() == nullptr) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return ActiveRecorder()->DeleteOpenCall(entry, path, folder);
}

LONG WINAPI RefuseSetValueW(HKEY, LPCWSTR, DWORD, DWORD, const BYTE *, DWORD)
{
    return ERROR_INVALID_FUNCTION;
}

LONG WINAPI RefuseCreateKeyW(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                             PHKEY, LPDWORD)
{
    return ERROR_INVALID_FUNCTION;
}

// The final-path lookup and the opening of entries only read: a preview follows links as a
// run does. Where the system removes by name only, so does the preview.
SystemCalls MakeRecordingCalls()
{
    // The entries are matched to the fields of SystemCalls by position. Two neighbours with the
    // same signature, such as the first two, could be swapped without the compiler noticing, so a
    // new field needs its entry at the same place here.
    SystemCalls calls = {
        RecordDeleteFile,       RecordRemoveDirectory,    RecordSetFileAttributes,
        RecordMoveFileEx,       RecordAddWininitDelete,   RecordDeleteKey,
        RecordDeleteKeyTreeInView, RecordDeleteValue,     RecordTerminateProcess,
        RecordCreateProcess,    RecordWriteProfileString, RecordFindFirstFile,
        RecordFindNextFile,     RecordCountKeyContent,    RealSystemCalls().getFinalPathName,
        RefuseCreateDirectory,  RefuseCreateFile,         RefuseWriteFile,
        RefuseSetFileTime,      RefuseSetEndOfFile,       RefuseCreateKey,
        RefuseSetValue,
        nullptr,                nullptr,                  nullptr,
        nullptr,                nullptr,                  nullptr,
        RefuseSetValueW,        RefuseCreateKeyW,         nullptr,
    };
    const SystemCalls &real = RealSystemCalls();
    // The opening of entries decides for the whole group: the four entries that work on an open
    // handle are all set or all null, and the operations never find half of them.
    bool byHandle = real.openEntry != nullptr;
    calls.openEntry = real.openEntry;
    calls.openEntryAttributes = byHandle ? RecordOpenEntryAttributes : nullptr;
    calls.listOpenFolder = byHandle ? RecordListOpenFolder : nullptr;
    calls.clearOpenAttributes = byHandle ? RecordClearOpenAttributes : nullptr;
    calls.deleteOpen = byHandle ? RecordDeleteOpen : nullptr;
    calls.getFinalPathNameW = real.getFinalPathNameW;
    return calls;
}

}  // namespace

CChangeRecorder *ActiveRecorder()
{
    return activeRecorder;
}

// Replaces whatever recorder was set before; null turns the recording entries to refusing. As the
// pointer is not owned, it has to be cleared or replaced before its recorder is destroyed.
void SetActiveRecorder(CChangeRecorder *recorder)
{
    activeRecorder = recorder;
}

const SystemCalls &RecordingSystemCalls()
{
    // Built once, at the first call, and valid until the program ends. A change of recorder needs
    // no new table, since the entries look the active one up on every call.
    static const SystemCalls calls = MakeRecordingCalls();
    return calls;
}
