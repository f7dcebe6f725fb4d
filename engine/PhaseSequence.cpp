// The main loop: every version the script lists, last-listed first, through its rows.
#include "RunTexts.h"
#include "ScriptBranch.h"
#include "SectionTable.h"
#include "UninstallEngine.h"

void CUninstallEngine::DetectSystemType()
{
    statusText = kSystemTypeRowText;
    versionRow = kSystemTypeRow;
    systemType = BranchFor(GetPlatformId());
    Report(1);
}

int CUninstallEngine::Run()
{
    operations.StartRun();
    // Cleaned whatever the script holds, even when there is none.
    operations.CleanWinIni();

    if (!scriptLoaded) {
        errorText = kNoScriptText;
        return 0;
    }
    versions.clear();
    int count = ReadVersionList();
    if (count == 0) {
        errorText = kNoVersionsText;
        return 0;
    }
    if (count == -1) {
        errorText = kVersionCountMismatchText;
        return 0;
    }

    for (const VersionEntry &entry : versions) {
        if (StopRequested())
            break;
        versionKey = entry.key;
        versionName = entry.displayName;

        // The row reads "Failed" whenever the registry gave nothing, even if the script's
        // folder name is used instead; with neither, the previous version's folder stays.
        statusText = kInstallPathRowText;
        versionRow = kInstallPathRow;
        if (FindAppPath()) {
            folderOrigin = kFolderFromRegistry;
            Report(1);
            operations.SetAppPath(registryAppPath.c_str(), 0);
        } else {
            folderOrigin = kFolderNotFound;
            Report(0);
            if (FindInstallFolder()) {
                folderOrigin = kFolderBelowProgramFiles;
                operations.SetAppPath(installFolder.c_str(), 1);
            }
        }

        DetectSystemType();

        versionRow = kFirstPhaseRow;
        for (const SectionLayout &layout : kSections) {
            if (StopRequested())
                break;
            statusText = layout.rowText;
            Report(RunSection(layout));
            ++versionRow;
        }

        // A stopped run does not call the version uninstalled.
        if (!stopped) {
            statusText = kUninstalledRowPrefix + versionName;
            versionRow = kUninstalledRow;
            Report(1);
        }

        versionKey.clear();
        registryAppPath.clear();
        statusText.clear();
        installFolder.clear();
        versionName.clear();
        versionRow = -1;
        currentSection = nullptr;
    }

    restartNeeded = operations.restartNeeded;
    return 1;
}
