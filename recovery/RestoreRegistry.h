// Putting saved keys and values back: what is absent is made, what exists stays unless forced.
#pragma once

#include <windows.h>

#include "RegistryFileReader.h"
#include "RestoreReport.h"

// Every section of the block, in the view (0 or KEY_WOW64_64KEY).
PartCounts RestoreSavedBlock(RestoreState &state, const SavedBlock &block, REGSAM view);
