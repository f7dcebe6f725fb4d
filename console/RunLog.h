// The --log file of preview and run: a header naming the run, then the diagnostic log.
#pragma once

#include <string>

// Appends the header (date and time, the command and the script's path, the user, the Windows
// version and bitness, administrator rights) and switches the diagnostic log on into the file.
// Without a file the log stays off.
void StartRunLog(const std::string &logPath, const char *command, const std::string &script);
