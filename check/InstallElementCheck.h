// The element that says where a version is installed: its app_path and install_folder.
#pragma once

#include <string>

#include "CheckContext.h"

namespace scriptcheck {

// The entry is the version's element in version_list, where a missing element is reported.
void CheckInstallElement(CheckContext &context, const std::string &key, const CXmlElement *entry);

// The install element's content, read as the element of version key. holdsBranches: the
// element also holds the version's branches, which are checked with them.
void CheckInstallContent(CheckContext &context, const std::string &key,
                         const CXmlElement *install, bool holdsBranches);

}  // namespace scriptcheck
