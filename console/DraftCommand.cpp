// draft BEFORE AFTER: a script for what appeared between two snapshots.
#include <cstdio>

#include "ConsoleCommands.h"

int RunDraftCommand(const ConsoleArguments &)
{
    fputs("UninstallConsole: draft is not available yet\n", stderr);
    return kCaptureFailed;
}
