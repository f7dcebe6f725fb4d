// The records the NT family's native file calls (NtQueryInformationFile, NtSetInformationFile,
// NtQueryDirectoryFile) read and fill, with the numbers of their information classes, as the
// system's documentation gives them. kernel32's by-handle calls of Vista and later fill the
// same layouts under numbers of their own.
#pragma once

#include <windows.h>

enum NativeFileClass {
    kNtDirectoryInformation = 1,
    kNtBasicInformation = 4,
    kNtInternalInformation = 6,
    kNtDispositionInformation = 13,
    kNtAttributeTagInformation = 35,
    kNtIdBothDirectoryInformation = 37,
};

struct NtBasicRecord {
    LARGE_INTEGER creation;
    LARGE_INTEGER lastAccess;
    LARGE_INTEGER lastWrite;
    LARGE_INTEGER change;
    DWORD attributes;
};

struct NtAttributeTagRecord {
    DWORD attributes;
    DWORD reparseTag;
};

struct NtDispositionRecord {
    BOOLEAN deleteFile;
};

// A listing's records follow one another in its buffer, each nextOffset bytes after the last
// (0 for the last one); the name is not terminated.
struct NtDirectoryRecord {
    ULONG nextOffset;
    ULONG index;
    LARGE_INTEGER creation;
    LARGE_INTEGER lastAccess;
    LARGE_INTEGER lastWrite;
    LARGE_INTEGER change;
    LARGE_INTEGER endOfFile;
    LARGE_INTEGER allocation;
    ULONG attributes;
    ULONG nameBytes;
    WCHAR name[1];
};

struct NtIdBothDirectoryRecord {
    ULONG nextOffset;
    ULONG index;
    LARGE_INTEGER times[4];
    LARGE_INTEGER endOfFile;
    LARGE_INTEGER allocation;
    ULONG attributes;
    ULONG nameBytes;
    // For a reparse point, its tag.
    ULONG extendedAttributes;
    CCHAR shortNameBytes;
    WCHAR shortName[12];
    LARGE_INTEGER id;
    WCHAR name[1];
};
