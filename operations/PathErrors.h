// The Win32 errors that mean a path names nothing removable, as opposed to something in use.
#pragma once

#include <windows.h>

// File or folder missing, name invalid, or name too long: there is nothing to schedule either.
// ERROR_FILENAME_EXCED_RANGE is what a path beyond the platform's path size actually reports
// on the NT family, so it counts with ERROR_BUFFER_OVERFLOW ("The file name is too long").
inline bool IsMissingOrInvalidPath(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_BUFFER_OVERFLOW ||
           error == ERROR_FILENAME_EXCED_RANGE;
}
