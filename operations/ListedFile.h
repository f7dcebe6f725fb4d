// File removal for an entry a folder listing just returned: the listing already tells that it
// is a file and which attributes it carries, so the system is not asked again; or for a file
// the walk holds open and has judged by its handle.
#pragma once

#include <windows.h>

#include "OpenedEntries.h"
#include "UninstallOperations.h"

// DelFile's results and log lines, for a path known to name a file with these attributes.
int DelListedFile(CUninstallOperations &operations, const char *path, DWORD listedAttributes);

// DelFile's results and log lines for the file the handle opened; the handle is closed.
int DelOpenedFile(CUninstallOperations &operations, OpenedEntry &opened);

// The same for a listed file that could not be opened, for the reason error gives.
int DelUnopenedFile(CUninstallOperations &operations, const OpenedEntry &opened, DWORD error);

// Queues what the handle opened and could not delete, by the name it goes by; a name with no
// form in the code page is reported failed instead, as the restart could not find it.
int QueueRefusedByName(CUninstallOperations &operations, const OpenedEntry &opened,
                       DWORD refused);
