// From the operations' reports to the backup's saves and manifest lines.
#include "BackupObserver.h"

#include "ItemWords.h"

namespace {

// Saves what a run is about to remove, and lists each item once its outcome is known. AllowRemoval
// comes before a removal: it sends the target to the save for its kind and hands back the backup's
// answer on whether to proceed. OnItem comes afterwards and passes the outcome to EndItem, with
// the reason ManifestReason has worded from the report.
std::string ErrorNote(DWORD error)
{
    return error != 0 ? " (error " + std::to_string(error) + ")" : "";
}

// Only a target in use brings its error code along; for the other causes the words stand alone.
std::string RestartReason(const EntryReport &entry)
{
    std::string reason = WordsOf(entry.restartCause).manifest;
    return entry.restartCause == kRestartInUse ? reason + ErrorNote(entry.error) : reason;
}

// "[section] key" split in two.
bool SplitIniEntry(const std::string &entry, std::string &section, std::string &key)
{
    // The first closing bracket followed by a space ends the section: "[Boot] shell" gives Boot
    // and shell.
    size_t close = entry.find("] ");
    if (entry.empty() || entry[0] != '[' || close == std::string::npos)
        return false;
    section = entry.substr(1, close - 1);
    key = entry.substr(close + 2);
    return true;
}

}  // namespace

// Stays empty for what was removed or not found. If C:\App\a.dll failed with error 5 and no words
// of its own while the target was C:\App, the result is "C:\App\a.dll: error 5".
std::string ManifestReason(const ItemReport &report)
{
    const EntryReport &decisive = report.decisive;
    std::string reason;
    switch (report.outcome) {
    case kOutcomeAtRestart:
        reason = RestartReason(decisive);
        break;
    case kOutcomeRefused:
        reason = !decisive.reason.empty()
                     ? decisive.reason
                     : "a protected folder or key: " + decisive.protectedTarget;
        break;
    case kOutcomeFailed:
        reason = !decisive.reason.empty() ? decisive.reason + ErrorNote(decisive.error)
                                          : "error " + std::to_string(decisive.error);
        break;
    case kOutcomeCarriedOut:
        // An exit code is given only for a tool whose end was seen; a stopped process gets no
        // reason.
        if (report.kind == kTargetTool && report.toolWait == kToolEnded)
            reason = "ended with exit code " + std::to_string(report.exitCode);
        break;
    case kOutcomeKept:
        reason = decisive.reason;
        break;
    case kOutcomeRemoved:
    case kOutcomeNotFound:
    case kOutcomeCount:
        break;
    }
    // In a folder tree or a shortcut search, the part that decided it is named.
    if (!reason.empty() && !decisive.path.empty() && decisive.path != report.target)
        reason = decisive.path + ": " + reason;
    return reason;
}

bool CBackupObserver::AllowRemoval(const RemovalTarget &target, std::string &reason)
{
    // This answer stands for the kinds with nothing to save, such as a process or a tool: they may
    // proceed.
    SaveAnswer answer = {true, ""};
    bool view64 = (target.view & KEY_WOW64_64KEY) != 0;
    std::string section;
    std::string key;
    switch (target.kind) {
    case kTargetFile:
    case kTargetShortcut:
        answer = backup_.SaveFile(target.path);
        break;
    case kTargetFolder:
        answer = backup_.SaveFolder(target.path);
        break;
    case kTargetLink:
        answer = backup_.SaveLink(target.path);
        break;
    case kTargetKey:
        answer = backup_.SaveKey(target.root, target.subKey, view64);
        break;
    case kTargetValue:
        answer = backup_.SaveValue(target.root, target.subKey, target.name, view64);
        break;
    case kTargetIniEntry:
        // An entry that cannot be split cannot be saved, so the answer is not to proceed.
        if (SplitIniEntry(target.name, section, key))
            answer = backup_.SaveIniEntry(target.path, section, key);
        else
            answer = {false, "not saved: no entry named " + target.name};
        break;
    case kTargetProcess:
    case kTargetTool:
    case kTargetNothing:
    case kTargetKindCount:
        break;
    }
    reason = answer.reason;
    return answer.proceed;
}

void CBackupObserver::OnItem(const ItemReport &report)
{
    // A kind without a word for the manifest gets no line in it.
    if (WordsOf(report.kind).manifest == nullptr)
        return;
    // The backup names the view by where it saved the item; this names it for the rest.
    ManifestKind kind = {report.kind, (report.kind == kTargetKey || report.kind == kTargetValue) &&
                                          report.view == kRegistryView64};
    backup_.EndItem(kind, report.target, report.name, report.outcome, ManifestReason(report));
}
