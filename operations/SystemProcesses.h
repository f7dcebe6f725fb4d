// The system's own processes, which no script may stop: Windows' core processes, those the
// system marks critical, and any whose program lies in the Windows folder.
#pragma once

#include <windows.h>

#include <string>

#include "PathGuard.h"

class CProcessStatusLibrary;

// What process termination knows of a process whose program name matched an item.
struct ProcessFacts {
    // The program file's name, in upper case.
    std::string programFile;
    // The program file's full path; empty when it cannot be learned.
    std::string imagePath;
    // The system halts when this process ends.
    bool critical = false;
};

// Why the process may not be stopped; nothing when it may. windowsFolder is the Windows folder
// in canonical form. A process whose program cannot be placed is refused: it might be the
// system's.
PathRefusal SystemProcessRefusal(const ProcessFacts &facts, const std::string &windowsFolder);

// True for the program file names of Windows' core processes ("LSASS.EXE"), in any case.
bool IsCoreProcessName(const std::string &programFile);

// The Windows folder every session shares, in canonical form; empty when the system names none.
std::string CanonicalWindowsFolder();

// The full path and the critical mark of a process opened for query and read, on the NT family.
void ReadProcessPlace(const CProcessStatusLibrary &psapi, HANDLE process, HMODULE firstModule,
                      ProcessFacts &facts);

// A device path ("\Device\HarddiskVolume1\...") named by the drive letter that leads to the
// same device; empty when no drive does.
std::string DrivePathOfDevicePath(const std::string &devicePath);
