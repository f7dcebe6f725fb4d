// Gathering an item's entries into its outcome, and sending everything to the observers.
#include "ItemReporting.h"

#include <algorithm>

#include "DebugTrace.h"
#include "PathText.h"

namespace {

// Which entry speaks for the item: a refusal over a failure over a restart; a process stopped,
// a tool started or a target kept over what merely went.
int Rank(ItemOutcome outcome)
{
    // A rank of 0 means the entry cannot decide the item: Gather takes only ranks above
    // decidingRank_, which starts at 0, so removed and not-found entries are kept in fields of
    // their own.
    switch (outcome) {
    case kOutcomeRefused:
        return 4;
    case kOutcomeFailed:
        return 3;
    case kOutcomeAtRestart:
        return 2;
    case kOutcomeCarriedOut:
    case kOutcomeKept:
        return 1;
    case kOutcomeRemoved:
    case kOutcomeNotFound:
    case kOutcomeCount:
        break;
    }
    return 0;
}

}  // namespace

// Observers are held by plain pointer and not owned, so each must outlive its place in the list.
// Null and repeated pointers are dropped, so one observer hears an event once.
void CItemReporting::AddObserver(IItemObserver *observer)
{
    if (observer != nullptr &&
        std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

// An observer that was never added changes nothing. The sending loops walk observers_ directly, so
// the list must not change from within a callback.
void CItemReporting::RemoveObserver(IItemObserver *observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer),
                     observers_.end());
}

void CItemReporting::SetSection(const char *section)
{
    // A std::string cannot be assigned a null pointer, so null counts as no section.
    section_ = section != nullptr ? section : "";
}

void CItemReporting::BeginItem(const char *opCode, const OperationRequest &item)
{
    // An item begun while nobody watches leaves inItem_ unset, so an observer added halfway gets
    // no report of it.
    if (!Watched())
        return;
    inItem_ = true;
    current_ = ItemReport();
    current_.section = section_;
    current_.user = user_;
    current_.opCode = opCode != nullptr ? opCode : "";
    current_.item = item;
    current_.view = RegistryViewOf(item.view);
    targetFolder_.clear();
    // The rank and the three flags guard the saved entries, which are not cleared here: EndItem
    // reads one only when its guard was set during this item.
    decidingRank_ = 0;
    targetRemoved_ = false;
    anyRemoved_ = false;
    anyNotFound_ = false;
}

void CItemReporting::SetTarget(TargetKind kind, const std::string &target, const std::string &name)
{
    if (!inItem_)
        return;
    current_.kind = kind;
    current_.target = target;
    current_.name = name;
    // Gather compares entry paths with this text exactly, so the target must be set before its
    // entries arrive, and "C:\App\" has to become "C:\App" to match.
    targetFolder_ = WithoutTrailingSeparators(target);
}

void CItemReporting::Gather(const EntryReport &entry)
{
    if (!inItem_)
        return;
    // This mark outlives the decision: a restart entry followed by a failure gives a failed item
    // that still needs the restart.
    if (entry.outcome == kOutcomeAtRestart || entry.restartCause != kRestartNotNeeded)
        current_.restartNeeded = true;
    int rank = Rank(entry.outcome);
    // Strictly greater, so the first entry of a rank stays: after ranks 2, 3, 3 the first failure
    // decides.
    if (rank > decidingRank_) {
        decidingRank_ = rank;
        deciding_ = entry;
    }
    if (entry.outcome == kOutcomeNotFound && !anyNotFound_) {
        anyNotFound_ = true;
        firstNotFound_ = entry;
    }
    if (entry.outcome != kOutcomeRemoved)
        return;
    anyRemoved_ = true;
    lastRemoved_ = entry;
    // The target's own entry returns before the counting, so the totals cover only its contents.
    if (entry.path == targetFolder_) {
        targetRemoved_ = true;
        targetEntry_ = entry;
        return;
    }
    // Only what lies below the target is counted: the walk builds those paths from it, in the
    // target's own case.
    if (IsFoldedPathAtOrBelow(entry.path, targetFolder_)) {
        // Every kind but a folder counts as a file. For the target C:\App, removing C:\App\a.txt,
        // C:\App\sub and then C:\App gives one file and one folder.
        if (entry.kind == kTargetFolder)
            ++current_.removedFolders;
        else
            ++current_.removedFiles;
    }
}

void CItemReporting::EndItem(int result)
{
    if (!inItem_)
        return;
    // Cleared before the report goes out, so an entry sent from an OnItem callback is not gathered
    // into the finished item.
    inItem_ = false;
    ItemReport report = current_;
    report.result = result;
    // The order matters: a ranked entry wins over the target's own removal, that over the last
    // other removal, and that over the first entry not found.
    if (decidingRank_ > 0) {
        report.decisive = deciding_;
    } else if (targetRemoved_) {
        report.decisive = targetEntry_;
    } else if (anyRemoved_) {
        report.decisive = lastRemoved_;
    } else if (anyNotFound_) {
        report.decisive = firstNotFound_;
    } else {
        // No entry arrived at all, so the item reads as not found, with the target itself as the
        // decisive path.
        report.decisive.kind = report.kind;
        report.decisive.path = report.target;
        report.decisive.outcome = kOutcomeNotFound;
    }
    report.outcome = report.decisive.outcome;
    Item(report);
}

void CItemReporting::NextTarget(int result)
{
    if (!inItem_)
        return;
    // Copies are needed because BeginItem takes the item by reference and resets current_ before
    // reading it. The second item starts without a target, so SetTarget must follow.
    OperationRequest item = current_.item;
    std::string opCode = current_.opCode;
    EndItem(result);
    BeginItem(opCode.c_str(), item);
}

bool CItemReporting::AboutToRemove(TargetKind kind, const std::string &path,
                                   const std::string &name, HKEY root, const std::string &subKey,
                                   REGSAM view, std::string *keptBecause)
{
    if (!Watched())
        return true;
    RemovalTarget target;
    target.kind = kind;
    target.path = path;
    target.name = name;
    target.root = root;
    target.subKey = subKey;
    target.view = view;
    // Each observer is told before the first is asked, so one that hears of the target may still
    // see it kept by another.
    for (IItemObserver *observer : observers_)
        observer->OnAboutToRemove(target);
    for (IItemObserver *observer : observers_) {
        std::string reason;
        if (observer->AllowRemoval(target, reason))
            continue;
        DebugTrace("Keeping %s: %s", path.c_str(), reason.c_str());
        EntryReport kept;
        kept.kind = kind;
        kept.path = path;
        kept.name = name;
        // A kept target is entered as failed, rank 3, so it decides the item unless a refusal is
        // met or an earlier failure already has.
        kept.outcome = kOutcomeFailed;
        kept.reason = reason;
        Entry(kept);
        if (keptBecause != nullptr)
            *keptBecause = reason;
        return false;
    }
    return true;
}

void CItemReporting::Entry(const EntryReport &entry)
{
    if (!Watched())
        return;
    // Gathered before it is sent, so the item already includes the entry when observers hear of
    // it.
    Gather(entry);
    for (IItemObserver *observer : observers_)
        observer->OnEntry(entry);
}

void CItemReporting::Entry(TargetKind kind, const std::string &path, ItemOutcome outcome,
                           DWORD error, RestartCause cause)
{
    if (!Watched())
        return;
    EntryReport entry;
    entry.kind = kind;
    entry.path = path;
    entry.outcome = outcome;
    entry.error = error;
    entry.restartCause = cause;
    Entry(entry);
}

void CItemReporting::ProcessStopped(const std::string &moduleName, DWORD processId)
{
    if (!Watched())
        return;
    for (IItemObserver *observer : observers_)
        observer->OnProcessStopped(moduleName, processId);
    // Observers hear of a stop twice, first as its own event and then as an entry. The entry has
    // rank 1, enough to decide over plain removals.
    Entry(kTargetProcess, moduleName, kOutcomeCarriedOut);
}

void CItemReporting::ToolStarted(const std::string &commandLine, DWORD processId)
{
    if (!Watched())
        return;
    for (IItemObserver *observer : observers_)
        observer->OnToolStarted(commandLine, processId);
    Entry(kTargetTool, commandLine, kOutcomeCarriedOut);
}

void CItemReporting::ToolEnded(const std::string &commandLine, ToolWait wait, DWORD exitCode)
{
    if (!Watched())
        return;
    // No entry is made here, since ToolStarted already made one. A second tool in the same item
    // overwrites the first one's wait and exit code.
    if (inItem_) {
        current_.toolWait = wait;
        current_.exitCode = exitCode;
    }
    for (IItemObserver *observer : observers_)
        observer->OnToolEnded(commandLine, wait, exitCode);
}

void CItemReporting::KeywordResolved(const std::string &keyword, int result,
                                     const std::string &folder)
{
    for (IItemObserver *observer : observers_)
        observer->OnKeywordResolved(keyword, result, folder);
}

void CItemReporting::ShortcutMatched(const std::string &shortcut, const std::string &target)
{
    for (IItemObserver *observer : observers_)
        observer->OnShortcutMatched(shortcut, target);
}

void CItemReporting::ShortcutFormFound(ShortcutForm form)
{
    // Observers get no event for this; the form reaches them with the item's report.
    if (inItem_)
        current_.shortcutForm = form;
}

void CItemReporting::Item(const ItemReport &report)
{
    for (IItemObserver *observer : observers_)
        observer->OnItem(report);
}
