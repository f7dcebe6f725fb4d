// What a run came to, item by item: the counts, the refusals and failures with their reasons,
// and what waits for the restart.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ItemObserver.h"

class CUninstallOperations;

// How many items came to each outcome.
struct RunCounts {
    unsigned removed = 0;
    unsigned atRestart = 0;
    unsigned notFound = 0;
    unsigned refused = 0;
    unsigned failed = 0;
    unsigned kept = 0;
    unsigned stopped = 0;
    unsigned started = 0;
    // Whether anything waits for the restart, a service key's removal included.
    bool restartNeeded = false;
};

class CRunSummary : public IItemObserver {
public:
    void OnItem(const ItemReport &report) override;

    RunCounts Counts() const;

    // Any item refused, or there and neither removed nor queued.
    bool AnyRefusedOrFailed() const { return !refused_.empty() || !failed_.empty(); }

    // The summary's lines. A preview speaks of the run it foretells.
    std::vector<std::string> Lines(bool preview) const;

    // Once the run is over, each kept target's reason is what holds it then: a later item
    // (a value below a kept key, a shortcut in a kept folder) may have taken what held it when
    // its item came. heldNow answers in the kept entry's words, empty for nothing left.
    void RecheckKept(const std::function<std::string(const ItemReport &)> &heldNow);

    // What a run that came to this exits with (ConsoleCommands.h), a preview's foretold run
    // alike: completed is 0 for a run that stopped on the script.
    int ExitCode(int completed, int restartNeeded) const;

private:
    unsigned removed_ = 0;
    unsigned atRestart_ = 0;
    unsigned notFound_ = 0;
    unsigned stopped_ = 0;
    unsigned started_ = 0;
    std::vector<std::string> refused_;
    std::vector<std::string> failed_;
    // if_empty targets that held something, by their kind and target in lower case, while no
    // later item removed or queued them.
    struct Kept {
        std::string identity;
        ItemReport report;
    };
    std::vector<Kept> kept_;
    std::vector<std::string> waiting_;
};

// What holds a kept folder or key now, for RecheckKept, through the operations' system calls
// (a preview's, which see what it recorded removed as gone). A target kept for another user's
// profile keeps the words of its item.
std::string KeptHeldNow(CUninstallOperations &operations, const ItemReport &report);
