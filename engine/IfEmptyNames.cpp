// Which attribute names an item's target only once it is empty.
#include "IfEmptyNames.h"

#include <cstring>

const char kNameIfEmpty[] = "name_if_empty";

const char *IfEmptySpelling(const SectionLayout &layout, const ItemAttribute &attribute)
{
    if (attribute.name == nullptr || strcmp(attribute.name, "name") != 0)
        return nullptr;
    return AttributeFilling(layout, kIfEmpty) != nullptr ? kNameIfEmpty : nullptr;
}
