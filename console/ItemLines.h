// The lines the console prints for the items of one status row.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ItemObserver.h"

// Watches the operations and words each item as it ends: its line, then, one step further in,
// each shortcut a search matched and whatever inside a folder tree or a search did not simply
// go (what waits for the restart, what was refused or failed).
class CItemLines : public IItemObserver {
public:
    // A preview leaves out what only a run can know (a tool's exit code).
    explicit CItemLines(bool preview) : preview_(preview) {}

    void OnItem(const ItemReport &report) override;
    void OnEntry(const EntryReport &entry) override;
    void OnShortcutMatched(const std::string &shortcut, const std::string &target) override;

    // The lines since the last call, each to be printed one step in from the rows.
    std::vector<std::string> Take();

private:
    bool preview_;
    // Of the item under way: the entries worth a line of their own, the shortcuts matched.
    std::vector<EntryReport> entries_;
    std::map<std::string, std::string> matched_;
    std::vector<std::string> lines_;
};
