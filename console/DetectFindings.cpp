// Sorting a preview's items into what is still there and what only waits for the restart.
#include "DetectFindings.h"

#include "ComparablePaths.h"
#include "ItemWording.h"
#include "RestartQueueEdit.h"
#include "UninstallEngine.h"

namespace {

// Processes and tools are what a run does, not what it removes; an if_empty folder that holds
// something is kept on purpose by every run, so it cannot tell whether the product is there.
bool NamesWhatARunRemoves(TargetKind kind)
{
    return kind != kTargetProcess && kind != kTargetTool && kind != kTargetNothing;
}

bool IsFileSystemKind(TargetKind kind)
{
    return kind == kTargetFile || kind == kTargetFolder || kind == kTargetLink ||
           kind == kTargetShortcut;
}

}  // namespace

bool CDetectFindings::Queued(const ItemReport &report) const
{
    if (!IsFileSystemKind(report.kind) || report.target.empty())
        return false;
    return queued_.count(QueuedEntryOf(ComparablePath(report.target))) != 0;
}

VersionFindings &CDetectFindings::Current()
{
    if (versions_.empty() || versions_.back().key != engine_.versionKey) {
        VersionFindings version;
        version.key = engine_.versionKey;
        version.name = engine_.versionName;
        versions_.push_back(version);
    }
    return versions_.back();
}

void CDetectFindings::OnItem(const ItemReport &report)
{
    // Before the first version a run only cleans win.ini, whatever the product.
    if (engine_.versionKey.empty() || !NamesWhatARunRemoves(report.kind))
        return;
    VersionFindings &version = Current();
    switch (report.outcome) {
    case kOutcomeAtRestart:
        ++version.waiting;
        break;
    case kOutcomeRemoved:
        if (Queued(report)) {
            ++version.waiting;
            break;
        }
        [[fallthrough]];
    case kOutcomeRefused:
    case kOutcomeFailed: {
        version.present.push_back(DescribeTarget(report));
        break;
    }
    default:
        break;
    }
}

bool CDetectFindings::AnyPresent() const
{
    for (const VersionFindings &version : versions_)
        if (!version.present.empty())
            return true;
    return false;
}
