// The display order after a column drop.
#include "ColumnOrder.h"

#include <cstddef>

std::vector<int> OrderAfterDrop(const std::vector<int>& order, int dragged, int dropSlot)
{
    const int count = static_cast<int>(order.size());
    if (dragged < 0 || dragged >= count || dropSlot < 0 || dropSlot > count)
        return order;
    std::vector<int> result(order.size());
    // The dragged column takes the place just left of the slot; every other position is filled
    // from the old order in turn, skipping the dragged column.
    const int target = dragged < dropSlot ? dropSlot - 1 : dropSlot;
    int next = 0;
    for (int i = 0; i < count; ++i) {
        if (next == dragged)
            ++next;
        if (i == target) {
            result[static_cast<std::size_t>(i)] = order[static_cast<std::size_t>(dragged)];
        } else {
            result[static_cast<std::size_t>(i)] = order[static_cast<std::size_t>(next)];
            ++next;
        }
    }
    return result;
}
