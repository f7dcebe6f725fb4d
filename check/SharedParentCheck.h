// The finding that compares items with one another: a folder or key directly below a place
// that many products share, which the script removes whole while it also names something
// inside it (a vendor's folder, which the vendor's other products use too).
#pragma once

#include <string>

#include "CheckContext.h"
#include "SectionTable.h"

namespace scriptcheck {

// Keeps where the item acts, for WarnOfSharedParents.
void RecordPlace(CheckContext &context, const CXmlElement *item, const SectionLayout &layout,
                 const std::string &opCode, const OperationRequest &request);

void WarnOfSharedParents(CheckContext &context);

}  // namespace scriptcheck
