// restore: puts back what a run with --backup saved, and says item by item how it went.
#include <cstdio>

#include "BackupRestore.h"
#include "ConsoleCommands.h"
#include "RunLock.h"
#include "SystemCalls.h"

int RunRestoreCommand(const ConsoleArguments &arguments)
{
    // Restore writes what a run removes: the two never work on one machine at once.
    CRunLock lock;
    if (lock.Take() == kRunLockHeld) {
        fputs("UninstallConsole: another run of the uninstall tool is in progress on this "
              "machine; nothing was restored. Try again once it has ended.\n",
              stderr);
        return kRunAnotherInProgress;
    }
    RestoreOutcome outcome;
    std::string why;
    if (!RestoreBackup(arguments.backupPath, arguments.force, arguments.trustBackup,
                       RealSystemCalls(), outcome, why)) {
        fprintf(stderr, "UninstallConsole: nothing restored: %s\n", why.c_str());
        return kRestoreNoBackup;
    }
    printf("Restoring the backup of %s, made %s\n", outcome.manifest.scriptPath.c_str(),
           outcome.manifest.madeAt.c_str());
    for (const RestoreLine &line : outcome.lines)
        printf("%s\n", RestoreLineText(line).c_str());
    for (const std::string &entry : outcome.unqueued)
        printf("Unqueued\t%s: no longer removed at the next restart\n", entry.c_str());
    printf("%lu back, %lu kept as they are, %lu failed.\n",
           static_cast<unsigned long>(outcome.itemsBack),
           static_cast<unsigned long>(outcome.itemsKept),
           static_cast<unsigned long>(outcome.itemsFailed));
    // What was kept is not back either: the saved copy stays in the backup, and a deployment
    // system reading 0 would take the machine for the one the backup was made of.
    return outcome.itemsFailed > 0 || outcome.itemsKept > 0 ? kRestoreIncomplete : kRestoreDone;
}
