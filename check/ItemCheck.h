// One item of a section: its attributes, and the request a run would make of it.
#pragma once

#include <string>

#include "CheckContext.h"
#include "SectionTable.h"

namespace scriptcheck {

// The opCode is the section's as it stands in the script, usable or not.
void CheckItem(CheckContext &context, CXmlElement *item, const SectionLayout &layout,
               const std::string &opCode, bool ntFamily);

// The name of the section's attribute that fills the field, as findings name it; empty when
// the section has none.
std::string AttributeName(const SectionLayout &layout, RequestField field);

}  // namespace scriptcheck
