// Counting the items of a run and naming those a deployment system must hear about.
#include "RunSummary.h"

#include <algorithm>

#include "ComparablePaths.h"
#include "ConsoleCommands.h"
#include "ItemWording.h"
#include "UninstallOperations.h"

namespace {

std::string Count(unsigned count, const char *one, const char *many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What a later item must name to take a kept target away: the same kind and the same target.
std::string Identity(const ItemReport &report)
{
    return std::to_string(report.kind) + "|" + FoldedCase(WithoutTrailingSeparators(report.target));
}

std::string Named(const ItemReport &report)
{
    std::string reason = ItemReason(report, false);
    return DescribeTarget(report) + (reason.empty() ? "" : " (" + reason + ")");
}

void Section(std::vector<std::string> &lines, const char *heading,
             const std::vector<std::string> &items)
{
    if (items.empty())
        return;
    lines.push_back(heading);
    for (const std::string &item : items)
        lines.push_back("\t" + item);
}

}  // namespace

void CRunSummary::OnItem(const ItemReport &report)
{
    // A vendor's folder kept for one version's product goes with a later version's.
    if (report.outcome == kOutcomeRemoved || report.outcome == kOutcomeAtRestart) {
        std::string identity = Identity(report);
        kept_.erase(std::remove_if(kept_.begin(), kept_.end(),
                                   [&](const Kept &kept) { return kept.identity == identity; }),
                    kept_.end());
    }
    switch (report.outcome) {
    case kOutcomeRemoved:
        ++removed_;
        break;
    case kOutcomeAtRestart:
        ++atRestart_;
        break;
    case kOutcomeNotFound:
        ++notFound_;
        break;
    case kOutcomeRefused:
        refused_.push_back(Named(report));
        break;
    case kOutcomeFailed:
        failed_.push_back(Named(report));
        break;
    case kOutcomeCarriedOut:
        ++(report.kind == kTargetTool ? started_ : stopped_);
        break;
    case kOutcomeKept:
        kept_.push_back({Identity(report), report});
        break;
    case kOutcomeCount:
        break;
    }
    // A service key goes now and still needs the restart; a failed tree may hold what waits.
    if (report.restartNeeded)
        waiting_.push_back(Named(report));
}

void CRunSummary::RecheckKept(const std::function<std::string(const ItemReport &)> &heldNow)
{
    for (Kept &each : kept_) {
        std::string held = heldNow(each.report);
        each.report.decisive.reason =
            held.empty() ? "not empty when its item came; a later item removed what held it" : held;
    }
}

int CRunSummary::ExitCode(int completed, int restartNeeded) const
{
    if (!completed)
        return kRunScriptError;
    if (AnyRefusedOrFailed())
        return kRunItemsFailed;
    return restartNeeded ? kRunDoneRestartNeeded : kRunDone;
}

RunCounts CRunSummary::Counts() const
{
    RunCounts counts;
    counts.removed = removed_;
    counts.atRestart = atRestart_;
    counts.notFound = notFound_;
    counts.refused = static_cast<unsigned>(refused_.size());
    counts.failed = static_cast<unsigned>(failed_.size());
    counts.kept = static_cast<unsigned>(kept_.size());
    counts.stopped = stopped_;
    counts.started = started_;
    counts.restartNeeded = !waiting_.empty();
    return counts;
}

std::vector<std::string> CRunSummary::Lines(bool preview) const
{
    std::vector<std::string> lines;
    lines.push_back(std::string(preview ? "A run would come to: " : "Summary: ") +
                    Count(removed_, "removed", "removed") + ", " +
                    Count(atRestart_, "waiting for the restart", "waiting for the restart") +
                    ", " + Count(notFound_, "not found", "not found") + ", " +
                    Count(static_cast<unsigned>(refused_.size()), "refused", "refused") + ", " +
                    Count(static_cast<unsigned>(failed_.size()), "failed", "failed") + " (" +
                    Count(stopped_, "process stopped", "processes stopped") + ", " +
                    Count(started_, "tool started", "tools started") + ")");
    Section(lines, "Refused:", refused_);
    Section(lines, "Failed:", failed_);
    // A key a rule keeps stays whatever it holds: it is not waiting for its content to go.
    std::vector<std::string> notEmpty;
    std::vector<std::string> byRule;
    for (const auto &each : kept_)
        (each.report.decisive.protectedTarget.empty() ? notEmpty : byRule)
            .push_back(Named(each.report));
    Section(lines, preview ? "Would be kept, not empty:" : "Kept, not empty:", notEmpty);
    Section(lines, preview ? "Would be kept by a rule:" : "Kept by a rule:", byRule);
    if (waiting_.empty())
        lines.push_back(preview ? "A run would not need a restart." : "No restart is needed.");
    else
        Section(lines, preview ? "A run would need a restart for:" : "A restart is needed for:",
                waiting_);
    return lines;
}

std::string KeptHeldNow(CUninstallOperations &operations, const ItemReport &report)
{
    // Another user's hive is not loaded any more; a key a rule kept is kept whatever it holds.
    if (!report.user.empty() || !report.decisive.protectedTarget.empty())
        return report.decisive.reason;
    if (report.kind == kTargetFolder)
        return operations.FolderHeldNow(report.target);
    if (report.kind == kTargetKey)
        return operations.KeyHeldNow(report.target, report.view);
    return report.decisive.reason;
}
