// The commands of the console companion; each returns the program's exit code.
#pragma once

#include "ConsoleArguments.h"

// Exit codes of check.
const int kCheckClean = 0;
const int kCheckProblems = 1;
const int kCheckUnloadable = 2;

// Exit codes of run, as deployment systems read them from installers.
const int kRunDone = 0;
const int kRunScriptError = 1;
const int kRunDoneRestartNeeded = 3010;
// Some item was refused, or is there and could be neither removed nor queued.
const int kRunItemsFailed = 1603;
// run on the NT family without administrator rights: nothing was changed.
const int kRunNotAdministrator = 5;

// Exit codes of restore: everything back (or kept as it is), the folder holds no backup, or
// something could not be put back.
const int kRestoreDone = 0;
const int kRestoreNoBackup = 1;
const int kRestoreIncomplete = 1603;

int RunCheckCommand(const ConsoleArguments &arguments);
int RunPreviewCommand(const ConsoleArguments &arguments);
int RunRunCommand(const ConsoleArguments &arguments);
int RunRestoreCommand(const ConsoleArguments &arguments);
