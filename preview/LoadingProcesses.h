// Which running processes have a file loaded, as their program or as a library: such a file
// cannot be deleted while they run.
#pragma once

#include <string>
#include <vector>

struct LoadingProcess {
    // Upper-case file names: the program's, and those of all its modules.
    std::string programName;
    std::vector<std::string> moduleNames;
};

// The processes, among those this one may inspect, that have the file (given in the
// comparable form of ChangeRecorder.h) loaded. platformId chooses the listing: the process
// status library on the NT family, Toolhelp on the 9x family.
std::vector<LoadingProcess> ProcessesLoading(const std::string &comparablePath, int platformId);
