// Putting saved keys and values back: what is absent is made, what exists stays unless forced.
#pragma once

#include <windows.h>

#include <string>

#include "RegistryFileReader.h"
#include "RestoreReport.h"

// A saved key's or value's name in the code page, as restore's lines and the run's rules name
// it: a Unicode file's UTF-8 name with a stand-in for what the code page cannot hold.
std::string SavedNameText(const std::string &name, bool unicode);

// Writes the section's key and values below another root, at the same path and as restore
// writes them below their own; 0 or the registry's error.
LONG CopySectionBelow(HKEY root, const SavedSection &section, bool unicode);

// Every section of the block, in the view (0 or KEY_WOW64_64KEY).
PartCounts RestoreSavedBlock(RestoreState &state, const SavedBlock &block, REGSAM view);
