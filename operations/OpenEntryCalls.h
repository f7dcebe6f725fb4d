// The real calls that remove through handles on the NT family, looked up by name so that the
// program still starts on Windows 98, where they are absent and the table holds NULL.
#pragma once

#include "SystemCalls.h"

// Fills the handle entries of the table with the real calls, or with NULL on the 9x family.
void AddOpenEntryCalls(SystemCalls &calls);

// Opens a file or folder as the table's entry opener does (a link at the end as itself; name
// relative to the open folder parent, or with parent NULL a whole path in the "\\?\" form),
// with the right to read its attributes alone: no holder's sharing stands in the way of a
// look at what an entry is. INVALID_HANDLE_VALUE with the error set, and always on the 9x
// family.
HANDLE OpenEntryToLookAt(HANDLE parent, const wchar_t *name);

// Whether a name calls' path ending in this name opens the entry of exactly this name: false
// for one they would trim (dots and blanks at the end), split or read as a pattern, and for a
// device name, which they open as the device wherever it stands.
bool NameCallsTakeAsItIs(const wchar_t *name);
