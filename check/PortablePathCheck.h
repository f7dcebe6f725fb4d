// Full paths that a folder keyword names: inside one user's profile, they reach that user on
// this machine only; below Program Files, Common Files, Windows or ProgramData, they name this
// machine's layout, which another Windows places elsewhere.
#pragma once

#include <string>

#include "CheckContext.h"

namespace scriptcheck {

// attribute holds the full path; keywordAttribute is the attribute that would hold the keyword
// in its place.
void CheckFullPath(CheckContext &context, const CXmlElement *item, const char *attribute,
                   const char *keywordAttribute, const std::string &path, bool ntFamily);

}  // namespace scriptcheck
