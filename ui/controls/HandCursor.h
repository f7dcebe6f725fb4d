// The built-in 32 x 32 hand cursor, for systems that have no hand cursor of their own.
#pragma once

#include <windows.h>

// A new cursor (the caller destroys it), hot spot at the tip of the index finger (6, 0).
HCURSOR CreateBuiltInHandCursor();
