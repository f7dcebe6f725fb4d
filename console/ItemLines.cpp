// Collecting the item lines of a row as the operations report them.
#include "ItemLines.h"

#include "ComparablePaths.h"
#include "ItemWording.h"

void CItemLines::OnShortcutMatched(const std::string &shortcut, const std::string &target)
{
    matched_[shortcut] = target;
}

void CItemLines::OnEntry(const EntryReport &entry)
{
    // Whatever went at once inside a tree is counted on the item's line, not listed.
    if (entry.outcome != kOutcomeRemoved || matched_.count(entry.path) != 0)
        entries_.push_back(entry);
}

void CItemLines::OnItem(const ItemReport &report)
{
    lines_.push_back(ItemLine(report, preview_));
    bool listsInside = report.kind == kTargetFolder || IsShortcutSearch(report);
    std::string top = FoldedCase(WithoutTrailingSeparators(report.target));
    for (const EntryReport &entry : entries_) {
        if (!listsInside || FoldedCase(WithoutTrailingSeparators(entry.path)) == top)
            continue;
        auto match = matched_.find(entry.path);
        std::string detail = match != matched_.end() ? "to " + match->second : "";
        EntryReport shown = entry;
        if (match != matched_.end())
            shown.kind = kTargetShortcut;
        lines_.push_back("\t" + EntryLine(shown, detail));
    }
    entries_.clear();
    matched_.clear();
}

std::vector<std::string> CItemLines::Take()
{
    std::vector<std::string> taken;
    taken.swap(lines_);
    return taken;
}
