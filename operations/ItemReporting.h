// The operations object's side of the item report: who watches, the item under way, and what
// the primitives send. An item's outcome is made of what its primitive met: the first refusal,
// failure or restart entry decides it, else the target's own entry.
#pragma once

#include <vector>

#include "ItemObserver.h"

class CItemReporting {
public:
    void AddObserver(IItemObserver *observer);
    void RemoveObserver(IItemObserver *observer);
    // Nothing is gathered or sent while nobody watches.
    bool Watched() const { return !observers_.empty(); }

    // The engine's walker names the section whose items follow; an empty name once it is done.
    void SetSection(const char *section);
    // The walker names the other user whose items follow; an empty SID once they are done.
    void SetUser(const std::string &sid) { user_ = sid; }

    // The dispatcher: one script item, from its start to its report.
    void BeginItem(const char *opCode, const OperationRequest &item);
    void SetTarget(TargetKind kind, const std::string &target, const std::string &name = "");
    void EndItem(int result);
    // An item that goes on to a second target (the key a value item empties): what the first
    // came to is reported with its result, and the second gets a report of its own.
    void NextTarget(int result);

    // What the primitives meet. An entry outside an item (a primitive called on its own)
    // reaches OnEntry only. False when an observer keeps the target: the failed entry, with
    // the observer's reason (also put in keptBecause when given), is reported here, and the
    // primitive leaves the target alone.
    bool AboutToRemove(TargetKind kind, const std::string &path, const std::string &name = "",
                       HKEY root = nullptr, const std::string &subKey = "", REGSAM view = 0,
                       std::string *keptBecause = nullptr);
    void Entry(const EntryReport &entry);
    void Entry(TargetKind kind, const std::string &path, ItemOutcome outcome, DWORD error = 0,
               RestartCause cause = kRestartNotNeeded);
    void ProcessStopped(const std::string &moduleName, DWORD processId);
    void ToolStarted(const std::string &commandLine, DWORD processId);
    void ToolEnded(const std::string &commandLine, ToolWait wait, DWORD exitCode);
    void KeywordResolved(const std::string &keyword, int result, const std::string &folder);
    void ShortcutMatched(const std::string &shortcut, const std::string &target);
    // The shortcut primitive, once it knows whether its path is one file or a folder to search.
    void ShortcutFormFound(ShortcutForm form);
    // A removal that belongs to no script item (the win.ini entries every run deletes).
    void Item(const ItemReport &report);

private:
    void Gather(const EntryReport &entry);

    std::vector<IItemObserver *> observers_;
    std::string section_;
    std::string user_;

    // The item under way and what its entries came to so far.
    bool inItem_ = false;
    ItemReport current_;
    std::string targetFolder_;
    int decidingRank_ = 0;
    bool targetRemoved_ = false;
    bool anyRemoved_ = false;
    bool anyNotFound_ = false;
    EntryReport deciding_;
    EntryReport targetEntry_;
    EntryReport lastRemoved_;
    EntryReport firstNotFound_;
};
