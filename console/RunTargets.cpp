// A run that only names its targets: the recording table keeps the system as it is, and its
// listings find nothing, so a folder item ends at its top.
#include "RunTargets.h"

#include "AllUsersRun.h"
#include "ChangeRecorder.h"
#include "DebugTrace.h"
#include "ScriptLocation.h"
#include "UninstallEngine.h"

namespace {

class CTargetCollector : public IItemObserver {
public:
    void OnItem(const ItemReport &report) override
    {
        bool path = report.kind == kTargetFile || report.kind == kTargetFolder ||
                    report.kind == kTargetShortcut || report.kind == kTargetLink;
        if (path && !report.target.empty())
            targets.push_back(report.target);
    }

    std::vector<std::string> targets;
};

HANDLE WINAPI NothingListed(LPCSTR, LPWIN32_FIND_DATAA)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

BOOL NothingListedOpen(HANDLE, const wchar_t *, std::vector<OpenFolderEntry> *entries)
{
    entries->clear();
    return TRUE;
}

}  // namespace

std::vector<std::string> RunTargets(const std::string &script, bool allUsers)
{
    // The run's log shows the run; this pass is none of it.
    CTraceSilence quiet;
    CUninstallEngine engine;
    CTargetCollector collector;
    CChangeRecorder recorder(engine.operations);
    engine.operations.systemCalls.findFirstFile = NothingListed;
    engine.operations.systemCalls.listOpenFolder = NothingListedOpen;
    engine.operations.AddObserver(&collector);
    engine.SetToolsFolder(ScriptFolder(script).c_str());
    if (engine.LoadScript(script.c_str())) {
        CAllUsersRun users(engine, allUsers);
        engine.Run();
        engine.UnloadScript();
    }
    engine.operations.RemoveObserver(&collector);
    return collector.targets;
}
