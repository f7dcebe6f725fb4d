// Where each platform family keeps its restart-time queue: the NT family's pending renames in
// the Session Manager key, the 9x family's [rename] section of wininit.ini in the Windows folder.
#pragma once

#include <windows.h>

#include <string>

// Below HKEY_LOCAL_MACHINE.
extern const char kSessionManagerKey[];
// A REG_MULTI_SZ of source and target pairs; an empty target deletes the source.
extern const char kPendingRenamesValue[];

// The path of wininit.ini; false, with a Win32 error number in `error` (never 0), when the
// Windows folder cannot be told.
bool WininitPath(std::string &file, DWORD &error);
