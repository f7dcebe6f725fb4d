// The findings about a value item's key_if_empty flag: where it is read, what it may say, and
// a key the run keeps whatever it holds.
#pragma once

#include <string>

#include "CheckContext.h"
#include "OperationRequest.h"

namespace scriptcheck {

// The flag as the run's reader put it into the request, under the section's op code.
void CheckKeyIfEmpty(CheckContext &context, const CXmlElement *item, const char *attribute,
                     const OperationRequest &request, const std::string &opCode);

}  // namespace scriptcheck
