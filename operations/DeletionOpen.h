// How a deletion meets whoever holds the file or folder: before it removes anything the system
// opens it for deletion, sharing everything, and a holder that does not share deletion refuses
// that open, and so the deletion, with ERROR_SHARING_VIOLATION, whatever it shares of reading
// and writing. DeleteFileA meets a file's holders so on the NT family and in a process Wine runs
// as Windows 98 alike; the removal through handles opens files and folders the same way.
#pragma once

#include <windows.h>

const DWORD kDeletionAccess = DELETE;
const DWORD kDeletionSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// That open of a whole path, for a question only: 0 when it succeeds (the handle is closed at
// once, nothing is changed), else the Win32 error. With alsoAccess the open asks that too, and
// its success answers for the deletion's open as well, since a holder that allows more allows
// less.
DWORD OpenAsDeletionDoes(const char *path, bool folder, DWORD alsoAccess = 0);
