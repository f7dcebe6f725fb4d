// Starts the delivered UninstallConsole.exe and collects what it printed and its exit code.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace consoletest {

struct ConsoleResult {
    DWORD exitCode = 0;
    std::string out;
    std::string err;
    // The lines of standard output, without line breaks.
    std::vector<std::string> OutLines() const;
};

// The delivered program as a Windows path.
std::string DeliveredConsole();

// Runs the program with the arguments (each quoted) and waits for it, at most timeoutMs.
ConsoleResult RunConsole(const std::vector<std::string> &arguments, DWORD timeoutMs = 120000);

}  // namespace consoletest
