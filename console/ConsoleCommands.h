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
// Another run holds the machine's one-run-at-a-time mutex: nothing was changed. Deployment
// systems retry on it.
const int kRunAnotherInProgress = 1618;
// Stopped between two items by Ctrl+C, Ctrl+Break, the console closed, a logoff or a shutdown.
const int kRunCancelled = 1602;

// Exit codes of restore: everything back (or kept as it is), the folder holds no backup, or
// something could not be put back.
const int kRestoreDone = 0;
const int kRestoreNoBackup = 1;
const int kRestoreIncomplete = 1603;

// Exit codes of detect, as the detection rules of deployment systems read them: present is 0
// with output, absent is 1 with nothing on standard output.
const int kDetectPresent = 0;
const int kDetectAbsent = 1;
const int kDetectScriptError = 2;

// Exit codes of snapshot and draft.
const int kCaptureDone = 0;
const int kCaptureFailed = 1;

int RunCheckCommand(const ConsoleArguments &arguments);
int RunPreviewCommand(const ConsoleArguments &arguments);
int RunRunCommand(const ConsoleArguments &arguments);
int RunRestoreCommand(const ConsoleArguments &arguments);
int RunDetectCommand(const ConsoleArguments &arguments);
int RunSnapshotCommand(const ConsoleArguments &arguments);
int RunDraftCommand(const ConsoleArguments &arguments);
