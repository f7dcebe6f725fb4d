// The script's top: the version list, and the elements no version or lookup reads.
#pragma once

#include <string>
#include <vector>

#include "CheckContext.h"

namespace scriptcheck {

// The keys of version_list in document order, with their elements in entries.
std::vector<std::string> CheckVersionList(CheckContext &context,
                                          std::vector<CXmlElement *> &entries);

// Elements below uninstall_information that no version names.
void CheckUnlisted(CheckContext &context, const std::vector<std::string> &keys);

// The <branding> element: its attributes, and texts the window could not show.
void CheckBranding(CheckContext &context);

// Children of the root that no lookup of a run reads.
void CheckRootChildren(CheckContext &context, const std::vector<std::string> &keys);

}  // namespace scriptcheck
