// Whether what a key tree or a value holds survives the ANSI registry calls the REGEDIT4 text
// is read with: a key name, value name or string the code page cannot hold would be saved as
// another name, or as nothing, while the removal took the original.
#pragma once

#include <windows.h>

#include <string>

// True when a key name, value name or string below the key is beyond the ANSI code page. A
// key that cannot be opened or read counts as holding none: the export meets that error
// itself. Always false on the 9x family, whose registry holds code page text only. view is 0
// or KEY_WOW64_64KEY.
bool KeyHoldsTextBeyondCodePage(HKEY root, const std::string &subKey, REGSAM view);

// The same for one value of the key: its name or its string data.
bool ValueHoldsTextBeyondCodePage(HKEY root, const std::string &subKey, const std::string &name,
                                  REGSAM view);
