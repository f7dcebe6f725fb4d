// Entry of UninstallConsole.exe: the library search is restricted before anything else runs,
// and nothing a command throws leaves the program without its failure code.
#include <windows.h>

#include <cstdio>

#include "ConsoleArguments.h"
#include "ConsoleCommands.h"
#include "FailureBoundary.h"
#include "SystemLibrary.h"

namespace {

// Parses the command line once and hands the result to the command it names, whose return value
// becomes the exit code.
int RunConsole(int argc, char **argv)
{
    RestrictLibrarySearch();

    // Drops the program name; with an argc of 0 the count is 0 and no entry of argv is read.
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
    case kCommandDetect:
        return RunDetectCommand(arguments);
    case kCommandSnapshot:
        return RunSnapshotCommand(arguments);
    case kCommandDraft:
        return RunDraftCommand(arguments);
    // A refused line arrives here with its error set, whatever command was typed, and goes on to
    // the message below.
    case kCommandNone:
        break;
    }
    fprintf(stderr, "UninstallConsole: %s\n%sTry UninstallConsole.exe --help.\n",
            arguments.error.c_str(), ConsoleUsageLine());
    return kExitBadCommandLine;
}

}  // namespace

int main(int argc, char **argv)
{
    // ERROR_INSTALL_FAILURE is 1603, the same number as kRunItemsFailed and kRestoreIncomplete.
    return CallGuarded("UninstallConsole", ERROR_INSTALL_FAILURE,
                       [argc, argv] { return RunConsole(argc, argv); });
}
