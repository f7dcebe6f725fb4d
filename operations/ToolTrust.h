// Whether a tool a run would start with administrator rights could have been planted by
// someone without them, and whether its content is the one its item pins.
#pragma once

#include <windows.h>

#include <string>

#include "OwnedHandles.h"
#include "PathGuard.h"

// The first account without administrator rights that could write the file, replace it in its
// folder, or change who may: its SID in text form; empty when there is none. Only the system,
// the Administrators group, TrustedInstaller and the account running the tool are trusted. A
// file whose rights cannot be read answers "unknown".
std::string UntrustedWriter(const std::string &path, bool folder);

// The same for any of the rights given (DELETE, FILE_DELETE_CHILD, ...) instead of writing.
std::string UntrustedHolder(const std::string &path, DWORD rights);

// UntrustedWriter of a file already open with the right to read its security: what is
// judged is the very file the handle reads, and the name is not looked up again.
std::string UntrustedFileWriter(HANDLE file);

// Why the tool may not be started; nothing when it may. pinnedSha256 is the item's sha256
// attribute, empty when it has none: a pinned tool starts only with that content, whoever could
// write it; an unpinned one starts only when nobody without administrator rights could have
// put it there. A run without administrator rights, and the 9x family, which has no rights,
// start what they find. A program that is not there is left for the start to report. A pinned
// program that matched is held open in heldOpen, shared for reading only: keep it open until
// the program has started.
PathRefusal PlantedToolRefusal(const std::string &program, const std::string &pinnedSha256,
                               bool administratorRights, COwnedHandle &heldOpen);
