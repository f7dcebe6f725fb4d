// Sending the item report to the observers.
#include "ItemReporting.h"

#include <algorithm>

void CItemReporting::AddObserver(IItemObserver *observer)
{
    if (observer != nullptr &&
        std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void CItemReporting::RemoveObserver(IItemObserver *observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer),
                     observers_.end());
}
