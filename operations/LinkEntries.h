// Which entries of a folder listing are links: junctions and symbolic links lead elsewhere and
// are never followed, while other reparse points (compressed, deduplicated or cloud files) are
// the product's own files and folders.
#pragma once

#include <windows.h>

#include <string>

#include "SystemCalls.h"

// The first and next entries of a listing, through the table; the reparse tag of each record
// is cleared before the system fills it in, so a record it leaves untouched shows as such.
HANDLE FindFirstEntry(const SystemCalls &calls, const char *pattern, WIN32_FIND_DATAA &entry);
bool FindNextEntry(const SystemCalls &calls, HANDLE listing, WIN32_FIND_DATAA &entry);

// A reparse point whose tag is a name surrogate, or whose tag the system did not give: not
// knowing where it leads, the tool does not follow it.
bool IsLinkEntry(const WIN32_FIND_DATAA &entry);

// The listing record of the path itself (asked without a trailing separator, else the system
// answers for what a link points to); false when there is none, as for a drive root.
bool FindOwnEntry(const SystemCalls &calls, const std::string &path, WIN32_FIND_DATAA &entry);
