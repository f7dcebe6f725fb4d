// How an item says that its folder or key goes only once empty: with name_if_empty, which a
// tool that does not know if_empty skips, or with name and if_empty, which such a tool removes
// whole.
#pragma once

#include <string>

#include "CheckContext.h"
#include "SectionTable.h"

namespace scriptcheck {

// The findings about the item's if_empty flag, read into the request by the run's own reader.
void CheckIfEmptyForm(CheckContext &context, const CXmlElement *item, const ItemAttribute &flag,
                      const OperationRequest &request, const std::string &opCode);

}  // namespace scriptcheck
