// The operations object's side of the item report: who watches, and what is sent to them.
#pragma once

#include <vector>

#include "ItemObserver.h"

class CItemReporting {
public:
    void AddObserver(IItemObserver *observer);
    void RemoveObserver(IItemObserver *observer);
    // Nothing is gathered or sent while nobody watches.
    bool Watched() const { return !observers_.empty(); }

private:
    std::vector<IItemObserver *> observers_;
};
