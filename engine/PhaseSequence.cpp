// The main loop: every version the script lists, last-listed first, through the ten phases.
#include "UninstallEngine.h"

namespace {

const char kNoScript[] = "No configuration script was loaded...";
const char kNoVersions[] = "No versions are supported. Probably a faulty configuration script";
const char kVersionCountMismatch[] = "Mismatched number of versions in the configuration script";

struct RemovalPhase {
    const char *text;
    int (CUninstallEngine::*walker)();
};

// The order matters: tools and processes first, so nothing holds the files that follow.
const RemovalPhase kRemovalPhases[] = {
    {"Executing additional tools", &CUninstallEngine::RunExecTools},
    {"Terminating processes", &CUninstallEngine::RunKillProcesses},
    {"Delete the application files", &CUninstallEngine::RunSpecialFiles},
    {"Delete the application folders", &CUninstallEngine::RunSpecialFolders},
    {"Deleting shortcuts", &CUninstallEngine::RunShortcuts},
    {"Delete main registry keys", &CUninstallEngine::RunRegKeys},
    {"Delete remaining registry values", &CUninstallEngine::RunRegValues},
};

}  // namespace

void CUninstallEngine::DetectSystemType()
{
    statusText = "Checking the system type";
    // An undetermined platform is treated as the older family.
    systemType = GetPlatformId() == VER_PLATFORM_WIN32_NT ? "win_nt" : "win_9x";
    Report(1);
}

int CUninstallEngine::Run()
{
    // Cleaned whatever the script holds, even when there is none.
    operations.CleanWinIni();

    if (!scriptLoaded) {
        errorText = kNoScript;
        return 0;
    }
    versions.clear();
    int count = ReadVersionList();
    if (count == 0) {
        errorText = kNoVersions;
        return 0;
    }
    if (count == -1) {
        errorText = kVersionCountMismatch;
        return 0;
    }

    for (const VersionEntry &entry : versions) {
        versionKey = entry.key;
        versionName = entry.displayName;

        // The row reads "Failed" whenever the registry gave nothing, even if the script's
        // folder name is used instead; with neither, the previous version's folder stays.
        statusText = "Look for the instalation path";
        if (FindAppPath()) {
            Report(1);
            operations.SetAppPath(registryAppPath.c_str(), 0);
        } else {
            Report(0);
            if (FindInstallFolder())
                operations.SetAppPath(installFolder.c_str(), 1);
        }

        DetectSystemType();

        for (const RemovalPhase &phase : kRemovalPhases) {
            statusText = phase.text;
            Report((this->*phase.walker)());
        }

        statusText = "Uninstalled " + versionName;
        Report(1);

        versionKey.clear();
        registryAppPath.clear();
        statusText.clear();
        installFolder.clear();
        versionName.clear();
        currentSection = nullptr;
    }

    restartNeeded = operations.restartNeeded;
    return 1;
}
