// One item of a section: its attributes, and the request a run would make of it.
#pragma once

#include <string>

#include "CheckContext.h"
#include "SectionTable.h"

namespace scriptcheck {

// The opCode is the section's as it stands in the script, usable or not.
void CheckItem(CheckContext &context, CXmlElement *item, const SectionLayout &layout,
               const std::string &opCode, bool ntFamily);

// The request field the named attribute fills; empty when the section has no such attribute.
const std::string &RequestValue(const SectionLayout &layout, const OperationRequest &request,
                                const char *name);

}  // namespace scriptcheck
