// The calls that change the system, gathered in one table so that a preview can record them
// instead, and a test can make one of them fail where Wine cannot. The real calls by default.
#pragma once

#include <windows.h>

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
};

// The table of the real Win32 calls.
const SystemCalls &RealSystemCalls();
