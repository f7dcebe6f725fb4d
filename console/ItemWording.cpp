// Wording of item outcomes, shared by the preview, the run and the run's summary, so that a
// preview and the run that follows it can be read side by side line by line.
#include "ItemWording.h"

#include "ComparablePaths.h"
#include "ItemWords.h"
#include "Wow64.h"

namespace {

std::string Plural(unsigned count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Described(TargetKind kind, const std::string &path, const std::string &name)
{
    switch (kind) {
    case kTargetValue:
        return std::string("value \"") + name + "\" of " + path;
    case kTargetIniEntry:
        return "win.ini entry " + name + " of " + path;
    default:
        return std::string(WordsOf(kind).display) + " " + path;
    }
}

bool SamePath(const std::string &first, const std::string &second)
{
    return FoldedCase(WithoutTrailingSeparators(first)) ==
           FoldedCase(WithoutTrailingSeparators(second));
}

std::string WithError(const std::string &text, DWORD error)
{
    if (error == 0)
        return text;
    return (text.empty() ? "" : text + ", ") + "error " + std::to_string(error);
}

std::string Joined(const std::string &first, const std::string &second)
{
    if (first.empty())
        return second;
    if (second.empty())
        return first;
    return first + "; " + second;
}

}  // namespace

bool IsShortcutSearch(const ItemReport &report)
{
    if (report.kind != kTargetShortcut)
        return false;
    if (report.shortcutForm != kShortcutFormUnsaid)
        return report.shortcutForm == kShortcutSearch;
    // A report that does not say (one refused before its path was looked at, or made by other
    // means) is read from its deciding entry: only a single file's removal decides on the file.
    return !(report.decisive.kind == kTargetFile && SamePath(report.decisive.path, report.target));
}

std::string DescribeTarget(const ItemReport &report)
{
    std::string described = IsShortcutSearch(report)
                                ? "shortcuts to " + report.name + " in " + report.target
                                : Described(report.kind, report.target, report.name);
    // Where Windows has two registry views, which one the key or value is in.
    if ((report.kind == kTargetKey || report.kind == kTargetValue) && RunsUnderWow64())
        described += std::string(" (") + ViewWords(report.view) + ")";
    if (!report.user.empty())
        described += " for user " + report.user;
    return described;
}

std::string DescribeEntry(const EntryReport &entry)
{
    return Described(entry.kind, entry.path, entry.name);
}

std::string EntryReason(const EntryReport &entry)
{
    switch (entry.outcome) {
    case kOutcomeAtRestart:
        // Whatever else kept it for the restart, the system refused the removal now.
        if (entry.restartCause == kRestartByName || entry.restartCause == kRestartForContent)
            return WordsOf(entry.restartCause).display;
        return WithError(WordsOf(kRestartInUse).display, entry.error);
    case kOutcomeRefused:
    case kOutcomeKept:
        return Joined(entry.reason,
                      entry.protectedTarget.empty() ? "" : "protected: " + entry.protectedTarget);
    case kOutcomeFailed:
        return WithError(entry.reason, entry.error);
    case kOutcomeRemoved:
        if (entry.restartCause == kRestartForService)
            return WordsOf(kRestartForService).display;
        return std::string();
    case kOutcomeNotFound:
        return entry.reason;
    case kOutcomeCarriedOut:
    case kOutcomeCount:
        break;
    }
    return std::string();
}

const char kPreviewStartsNoTool[] =
    "a preview starts no tool: what it would change, the lines after it cannot show";

std::string ItemReason(const ItemReport &report, bool preview)
{
    bool inside = !report.decisive.path.empty() && !SamePath(report.decisive.path, report.target);
    std::string counts;
    // Counts only for a tree that was walked, not for a folder that was refused or missing.
    if (report.kind == kTargetFolder &&
        (report.outcome == kOutcomeRemoved || inside || report.removedFiles != 0 ||
         report.removedFolders != 0)) {
        counts = Plural(report.removedFiles, "file", "files") +
                 (report.outcome == kOutcomeRemoved ? ", " : " and ") +
                 Plural(report.removedFolders, "folder", "folders");
        if (report.outcome != kOutcomeRemoved)
            counts += " removed now";
    }
    std::string reason = EntryReason(report.decisive);
    if (!reason.empty() && inside)
        reason = report.decisive.path + ": " + reason;
    if (report.kind == kTargetTool && report.outcome == kOutcomeCarriedOut && preview) {
        // What the tool does to the machine the preview cannot see, and the run's later
        // items act on the machine as the tool leaves it.
        reason = kPreviewStartsNoTool;
    } else if (report.kind == kTargetTool && report.outcome == kOutcomeCarriedOut) {
        if (report.toolWait == kToolEnded)
            reason = "exit code " + std::to_string(report.exitCode);
        else if (report.toolWait == kToolStillRunning)
            reason = "still running when the wait ran out";
    }
    return Joined(counts, reason);
}

std::string ItemLine(const ItemReport &report, bool preview)
{
    std::string reason = ItemReason(report, preview);
    return std::string(OutcomeWord(report.outcome, report.kind)) + ": " + DescribeTarget(report) +
           (reason.empty() ? "" : " (" + reason + ")");
}

std::string EntryLine(const EntryReport &entry, const std::string &detail)
{
    std::string reason = Joined(detail, EntryReason(entry));
    return std::string(OutcomeWord(entry.outcome, entry.kind)) + ": " + DescribeEntry(entry) +
           (reason.empty() ? "" : " (" + reason + ")");
}
