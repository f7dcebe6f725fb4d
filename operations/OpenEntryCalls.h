// The real calls that remove through handles on the NT family, looked up by name so that the
// program still starts on Windows 98, where they are absent and the table holds NULL.
#pragma once

#include "SystemCalls.h"

// Fills the handle entries of the table with the real calls, or with NULL on the 9x family.
void AddOpenEntryCalls(SystemCalls &calls);
