// A version's branches and their sections, down to each section's items.
#pragma once

#include <string>

#include "CheckContext.h"

namespace scriptcheck {

// The entry is the version's element in version_list: what is missing is reported there.
void CheckVersion(CheckContext &context, const std::string &key, const CXmlElement *entry);

// The branches below the element, read as those of version key. holdsInstall: the element also
// holds the version's app_path and install_folder, which are checked with them.
void CheckVersionContent(CheckContext &context, const std::string &key, CXmlElement *version,
                         bool holdsInstall);

}  // namespace scriptcheck
