// Libraries come from the system folder only: the tool runs elevated from wherever it was
// unpacked, and a library planted beside it must never be loaded.
#pragma once

#include <windows.h>

// Restricts the process's library search to the system folder where Windows offers a way
// (SetDefaultDllDirectories on Windows 8 and on 7 with its update; SetDllDirectoryA("") from
// XP SP1, which at least drops the current folder). Windows 98 has neither. Call it first.
void RestrictLibrarySearch();

// Loads a library by its full path in the system folder; NULL when it is missing there.
HMODULE LoadSystemLibrary(const char *fileName);
