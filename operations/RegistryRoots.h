// The names a script writes for the predefined registry roots, both ways.
#pragma once

#include <windows.h>

#include <string>

// The root a script's name stands for ("HKLM" or "HKEY_LOCAL_MACHINE", exactly so); null for
// any other name.
HKEY RegistryRootNamed(const std::string &name);

// The short name a script writes for a predefined registry root ("HKLM"), or "?".
const char *RegistryRootLabel(HKEY root);
