// Starts the delivered UninstallConsole.exe and collects what it printed and its exit code.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "TestSupport.h"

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

// Runs the program (the delivered one unless another copy is named) with the arguments, each
// quoted, and waits for it, at most timeoutMs.
ConsoleResult RunConsole(const std::vector<std::string> &arguments, DWORD timeoutMs = 120000,
                         const std::string &program = std::string());

// The same, started with this process's token but the Administrators group kept for denying
// only: the token an administrator's programs get on Windows until they are elevated.
ConsoleResult RunConsoleUnelevated(const std::vector<std::string> &arguments,
                                   const std::string &program = std::string());

// A copy of the delivered program that Wine runs as a Windows 98 process, removed with its
// setting at destruction.
class CNineXConsole {
public:
    explicit CNineXConsole(const std::string &folder);
    ~CNineXConsole();
    CNineXConsole(const CNineXConsole &) = delete;
    CNineXConsole &operator=(const CNineXConsole &) = delete;
    const std::string &Path() const { return path_; }

private:
    std::string name_;
    std::string path_;
    // Wine's setting that makes the copy a Windows 98 process.
    testsupport::ScratchKey setting_;
};

// A copy of the sleeping helper program, started from one folder with a copy of the helper
// library from another loaded; stopped at destruction.
class CRunningProgram {
public:
    CRunningProgram(const std::string &programFolder, const std::string &libraryFolder);
    ~CRunningProgram();
    CRunningProgram(const CRunningProgram &) = delete;
    CRunningProgram &operator=(const CRunningProgram &) = delete;
    bool Started() const { return started_; }
    const std::string &Program() const { return program_; }
    const std::string &Library() const { return library_; }

private:
    std::string program_;
    std::string library_;
    HANDLE process_ = nullptr;
    bool started_ = false;
};

}  // namespace consoletest
