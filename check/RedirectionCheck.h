// Registry views and the redirection a 32-bit process meets on 64-bit Windows.
#pragma once

#include <string>

#include "CheckContext.h"
#include "SectionTable.h"

namespace scriptcheck {

// A view that is neither "32" nor "64"; where names the element for the finding.
void CheckView(CheckContext &context, const CXmlElement *element, const std::string &where,
               const std::string &view);

// What a 32-bit process on 64-bit Windows reaches elsewhere than its text says: absolute
// System32 and Program Files paths of files, folders and shortcut files, and registry
// paths below HKLM\SOFTWARE that do not say which view they mean.
void CheckRedirection(CheckContext &context, const CXmlElement *item, const SectionLayout &layout,
                      const OperationRequest &request);

// Counts a registry path below HKLM\SOFTWARE named without a view, for the one note.
void CountUnviewedSoftware(CheckContext &context, const CXmlElement *element,
                           const std::string &path, bool viewed);

// One note for the whole script: most scripts mean the 32-bit view everywhere.
void NoteUnviewedSoftware(CheckContext &context);

}  // namespace scriptcheck
