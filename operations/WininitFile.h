// Restart-time removal on the 9x family: "NUL=" entries in the [rename] section of wininit.ini.
#pragma once

#include <windows.h>

// Adds one entry for the path, in its short form, to wininit.ini in the Windows folder;
// 0, or a Win32 error number when the file cannot be changed.
DWORD EditWininitAddDelete(const char *path);
