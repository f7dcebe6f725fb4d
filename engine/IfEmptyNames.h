// The way to write an if_empty item so that a tool which does not know if_empty removes nothing
// for it: the target is named by name_if_empty in place of name, and such a tool, finding no
// name, skips the item.
#pragma once

#include "SectionTable.h"

extern const char kNameIfEmpty[];

// The attribute that names the item's target with if_empty's meaning, where the section takes
// if_empty and the attribute is its "name"; null otherwise.
const char *IfEmptySpelling(const SectionLayout &layout, const ItemAttribute &attribute);
