// Passes a run's removal targets on to an observer that looks at each one, but a file only once
// the run's entry for it shows that something was there: a preview changes nothing, so a file
// the run then finds missing was missing when it was announced, and looking at it again costs a
// lookup per item for nothing.
#pragma once

#include "ItemObserver.h"

class CFoundTargets : public IItemObserver {
public:
    explicit CFoundTargets(IItemObserver &looker) : looker_(looker) {}

    void OnItem(const ItemReport &report) override;
    void OnEntry(const EntryReport &entry) override;
    void OnAboutToRemove(const RemovalTarget &target) override;
    // Hands on the file still waiting for its entry, if any.
    void Flush();

private:
    IItemObserver &looker_;
    bool waiting_ = false;
    RemovalTarget file_;
};
