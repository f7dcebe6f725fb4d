#include "FoundTargets.h"

void CFoundTargets::OnAboutToRemove(const RemovalTarget &target)
{
    Flush();
    if (target.kind != kTargetFile) {
        looker_.OnAboutToRemove(target);
        return;
    }
    file_ = target;
    waiting_ = true;
}

void CFoundTargets::OnEntry(const EntryReport &entry)
{
    // Anything but that file's own "not found" leaves the question to the looker, in order.
    bool missing = waiting_ && entry.kind == kTargetFile && entry.outcome == kOutcomeNotFound &&
                   entry.path == file_.path;
    if (missing)
        waiting_ = false;
    Flush();
}

void CFoundTargets::OnItem(const ItemReport &)
{
    Flush();
}

void CFoundTargets::Flush()
{
    if (!waiting_)
        return;
    waiting_ = false;
    looker_.OnAboutToRemove(file_);
}
