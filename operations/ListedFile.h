// File removal for an entry a folder listing just returned: the listing already tells that it
// is a file and which attributes it carries, so the system is not asked again.
#pragma once

#include <windows.h>

#include "UninstallOperations.h"

// DelFile's results and log lines, for a path known to name a file with these attributes.
int DelListedFile(CUninstallOperations &operations, const char *path, DWORD listedAttributes);
