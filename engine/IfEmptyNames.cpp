// Which attribute names an item's target only once it is empty.
#include "IfEmptyNames.h"

#include <cstring>

const char kNameIfEmpty[] = "name_if_empty";

const char *IfEmptySpelling(const SectionLayout &layout, const ItemAttribute &attribute)
{
    // Asked of every attribute of every item: the table's own answer before any text is read.
    if (attribute.name == nullptr || AttributeFilling(layout, kIfEmpty) == nullptr ||
        strcmp(attribute.name, "name") != 0)
        return nullptr;
    return kNameIfEmpty;
}
