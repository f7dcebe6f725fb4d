// Where a dragged header column lands: the display order after a drop on a gap between columns.
#pragma once

#include <vector>

// order[p] is the item shown at display position p. The column at position dragged is moved
// so that it lands just left of the gap dropSlot (0 = before the first column, n = after the
// last); the other columns keep their order. A slot or position outside the order, or a drop
// on one of the dragged column's own gaps, gives the order unchanged.
// Throws std::bad_alloc when memory runs out; the given order is never touched.
std::vector<int> OrderAfterDrop(const std::vector<int>& order, int dragged, int dropSlot);
