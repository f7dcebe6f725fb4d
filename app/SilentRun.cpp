// Reading the dialog program's command line the console's way, and running it as run /quiet.
#include "SilentRun.h"

#include <string>
#include <vector>

#include <windows.h>

#include "ConsoleCommands.h"
#include "ConsoleSwitches.h"
#include "FailureBoundary.h"

bool RunSilentlyIfAsked(int count, const char *const *arguments, int &exitCode)
{
    bool silent = false;
    for (int index = 0; index < count; ++index) {
        SwitchMatch match = FindConsoleSwitch(arguments[index] != nullptr ? arguments[index] : "");
        if (match.row != nullptr && match.row->id == kSwitchSilent)
            silent = true;
    }
    if (!silent)
        return false;
    // The dialog's one action is the console's run: the rest of the line reads as run's would.
    std::vector<const char *> line(1, "run");
    line.insert(line.end(), arguments, arguments + count);
    ConsoleArguments parsed = ParseConsoleArguments(static_cast<int>(line.size()), line.data());
    if (parsed.command == kCommandHelp)
        exitCode = 0;
    else if (parsed.command != kCommandRun)
        exitCode = kExitBadCommandLine;
    else
        // As the console's main: whatever escapes the run ends it with the installer's failure.
        exitCode = CallGuarded("UninstallTool", ERROR_INSTALL_FAILURE,
                               [&parsed] { return RunRunCommand(parsed); });
    return true;
}
