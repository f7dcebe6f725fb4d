// The calls that change the system, gathered in one table so that a preview can record them
// instead, and a test can make one of them fail where Wine cannot. The real calls by default.
// The folder listing, the count of a key's content and the final-path lookup only read, but sit
// here too: what an if_empty item finds must take in what the run removed before it, which a
// preview only recorded; and a test hands the listing a record Wine never gives (a reparse
// tag), or takes the lookup away as systems before Vista lack it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// One entry of a folder listed through its handle: the exact name, the short name where the
// system made one, the attributes, for a reparse point its tag (0 where none was given), and
// the file system's number for the file (0 where it gives none).
struct OpenFolderEntry {
    std::wstring name;
    std::wstring shortName;
    DWORD attributes;
    DWORD reparseTag;
    ULONGLONG fileId;
};

struct SystemCalls {
    BOOL(WINAPI *deleteFile)(LPCSTR path);
    BOOL(WINAPI *removeDirectory)(LPCSTR path);
    BOOL(WINAPI *setFileAttributes)(LPCSTR path, DWORD attributes);
    BOOL(WINAPI *moveFileEx)(LPCSTR from, LPCSTR to, DWORD flags);
    // Adds one "NUL=" entry for the path to wininit.ini; 0 or a Win32 error number.
    DWORD (*addWininitDelete)(const char *path);
    DWORD(WINAPI *shDeleteKey)(HKEY root, LPCSTR subKey);
    // A key with all its subkeys in one registry view (the view's KEY_WOW64_ access bit).
    DWORD (*deleteKeyTreeInView)(HKEY root, LPCSTR subKey, REGSAM view);
    LONG(WINAPI *regDeleteValue)(HKEY key, LPCSTR valueName);
    BOOL(WINAPI *terminateProcess)(HANDLE process, UINT exitCode);
    BOOL(WINAPI *createProcess)(LPCSTR application, LPSTR commandLine,
                                LPSECURITY_ATTRIBUTES processAttributes,
                                LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                                DWORD creationFlags, LPVOID environment, LPCSTR currentFolder,
                                LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInfo);
    BOOL(WINAPI *writeProfileString)(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
    HANDLE(WINAPI *findFirstFile)(LPCSTR pattern, LPWIN32_FIND_DATAA entry);
    BOOL(WINAPI *findNextFile)(HANDLE listing, LPWIN32_FIND_DATAA entry);
    // The subkeys and values directly below the key, in the registry view of the KEY_WOW64_
    // access bit (0 for the one this program sees); 0 or the registry's error.
    LONG (*countKeyContent)(HKEY root, const char *subKey, REGSAM view, DWORD *subKeys,
                            DWORD *values);
    // GetFinalPathNameByHandleA, or NULL where the system lacks it.
    DWORD(WINAPI *getFinalPathName)(HANDLE file, LPSTR path, DWORD size, DWORD flags);
    // What restore writes back, and the restart queue's edit: folders made, files and folders
    // opened to be written (never to be only read), their bytes, times and end, keys made and
    // values set. The restart queue's value is set through regSetValueExW, since other
    // programs' entries may name what the code page cannot hold; wininit.ini is rewritten
    // through writeFile.
    BOOL(WINAPI *createDirectory)(LPCSTR path, LPSECURITY_ATTRIBUTES security);
    HANDLE(WINAPI *createFile)(LPCSTR path, DWORD access, DWORD sharing,
                               LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                               HANDLE model);
    BOOL(WINAPI *writeFile)(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                            LPOVERLAPPED overlapped);
    BOOL(WINAPI *setFileTime)(HANDLE file, const FILETIME *created, const FILETIME *accessed,
                              const FILETIME *written);
    BOOL(WINAPI *setEndOfFile)(HANDLE file);
    LONG(WINAPI *regCreateKeyEx)(HKEY root, LPCSTR subKey, DWORD reserved, LPSTR keyClass,
                                 DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                                 PHKEY key, LPDWORD disposition);
    LONG(WINAPI *regSetValueEx)(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type,
                                const BYTE *data, DWORD size);

    // Removal through handles, on the NT family; all NULL on the 9x family, which has no links
    // to follow and where the name calls above serve. Each path given beside a handle names
    // the same object for a preview, which records by name; the real calls act on the handle.
    // Opens a file or folder, and a link at the end as itself, for attributes, deletion and,
    // when folder is set, listing: name relative to the open folder parent, or with parent
    // NULL a whole path in the "\\?\" form. INVALID_HANDLE_VALUE with the error set.
    HANDLE (*openEntry)(HANDLE parent, const wchar_t *name, BOOL folder);
    // The attributes, the reparse tag (0 for none) and the file's number (0 where the file
    // system gives none) of what the handle opened.
    BOOL (*openEntryAttributes)(HANDLE entry, DWORD *attributes, DWORD *reparseTag,
                                ULONGLONG *fileId);
    // Every entry of the open folder but "." and "..".
    BOOL (*listOpenFolder)(HANDLE folder, const wchar_t *path,
                           std::vector<OpenFolderEntry> *entries);
    // Resets the attributes of what the handle opened to none of its own.
    BOOL (*clearOpenAttributes)(HANDLE entry, const wchar_t *path);
    // Marks what the handle opened for deletion; it goes once its last handle is closed.
    BOOL (*deleteOpen)(HANDLE entry, const wchar_t *path, BOOL folder);
    // GetFinalPathNameByHandleW, or NULL where the system lacks it.
    DWORD(WINAPI *getFinalPathNameW)(HANDLE file, LPWSTR path, DWORD size, DWORD flags);

    // The restart queue's value, set with the wide call as said above.
    LONG(WINAPI *regSetValueExW)(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type,
                                 const BYTE *data, DWORD size);
    // Keys named beyond the code page, which restore makes again with their exact names.
    LONG(WINAPI *regCreateKeyExW)(HKEY root, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass,
                                  DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                                  PHKEY key, LPDWORD disposition);

    // A file opened or made as createFile would with the folder's path and the name joined, but
    // inside the open folder and a link at the name opened as itself: nothing renamed or
    // swapped above the folder leads the open elsewhere. The name is taken as it stands (no
    // dots or blanks trimmed, no device names); path names the same file for a preview. NULL
    // on the 9x family.
    HANDLE (*createFileIn)(HANDLE folder, const wchar_t *name, LPCSTR path, DWORD access,
                           DWORD sharing, DWORD disposition, DWORD flags);
};

// The table of the real Win32 calls.
const SystemCalls &RealSystemCalls();
