// A version's branches and their sections, down to each section's items.
#pragma once

#include <string>

#include "CheckContext.h"

namespace scriptcheck {

// The entry is the version's element in version_list: what is missing is reported there.
void CheckVersion(CheckContext &context, const std::string &key, const CXmlElement *entry);

}  // namespace scriptcheck
