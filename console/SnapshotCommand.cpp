// snapshot FILE [--all-users]: the machine's state written for a later draft.
#include <cstdio>

#include "ConsoleCommands.h"
#include "Snapshot.h"
#include "UserProfiles.h"

int RunSnapshotCommand(const ConsoleArguments &arguments)
{
    const std::string &path = arguments.snapshotPaths.front();
    FILE *out = fopen(path.c_str(), "wb");
    if (out == nullptr) {
        fprintf(stderr, "UninstallConsole: cannot write the snapshot to %s\n", path.c_str());
        return kCaptureFailed;
    }
    SnapshotPlan plan = MachineSnapshotPlan();
    // Held until the command returns, so that every hive loaded for the walk is unloaded on
    // every way out.
    CUserProfiles profiles;
    if (arguments.allUsers) {
        profiles.Open();
        AddUsersToPlan(profiles.Profiles(), plan);
    }
    SnapshotResult result;
    bool written = WriteSnapshot(plan, out, stderr, result);
    written = fclose(out) == 0 && written;
    if (!written) {
        // A half-written snapshot would be taken for a whole one by nothing, but a reader should
        // not have to find that out.
        remove(path.c_str());
        fprintf(stderr, "UninstallConsole: writing the snapshot to %s failed; nothing is kept\n",
                path.c_str());
        return kCaptureFailed;
    }
    printf("snapshot: %llu entries written to %s\n", result.entries, path.c_str());
    if (arguments.allUsers)
        printf("snapshot: %u other user profiles recorded\n",
               static_cast<unsigned>(profiles.Profiles().size()));
    if (result.errors != 0)
        printf("snapshot: %lu places could not be read; the file lists them (\"error\" lines)\n",
               result.errors);
    return kCaptureDone;
}
