// Entry of UninstallConsole.exe: the library search is restricted before anything else runs.
#include <cstdio>

#include "ConsoleArguments.h"
#include "ConsoleCommands.h"
#include "SystemLibrary.h"

int main(int argc, char **argv)
{
    RestrictLibrarySearch();

    ConsoleArguments arguments =
        ParseConsoleArguments(argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv);
    switch (arguments.command) {
    case kCommandHelp:
        fputs(ConsoleUsageText(), stdout);
        return 0;
    case kCommandCheck:
        return RunCheckCommand(arguments);
    case kCommandPreview:
        return RunPreviewCommand(arguments);
    case kCommandRun:
        return RunRunCommand(arguments);
    case kCommandRestore:
        return RunRestoreCommand(arguments);
    case kCommandNone:
        break;
    }
    fprintf(stderr, "UninstallConsole: %s\n%sTry UninstallConsole.exe --help.\n",
            arguments.error.c_str(), ConsoleUsageLine());
    return kExitBadCommandLine;
}
