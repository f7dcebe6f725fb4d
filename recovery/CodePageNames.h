// Whether what a key tree or a value holds survives the ANSI registry calls the REGEDIT4 text
// is read with: a key name, value name or string the code page cannot hold would be saved as
// another name, or as nothing, while the removal took the original.
#pragma once

#include <windows.h>

#include <string>

// 0 when every key name, value name and string below the key fits the ANSI code page;
// ERROR_NO_UNICODE_TRANSLATION, with `what` naming the first that does not, otherwise. A key
// that cannot be opened or read counts as fitting: the export meets that error itself. Always
// 0 on the 9x family, whose registry holds code page text only. view is 0 or KEY_WOW64_64KEY.
DWORD FindKeyTextBeyondCodePage(HKEY root, const std::string &subKey, REGSAM view,
                                std::string &what);

// The same for one value of the key.
DWORD FindValueTextBeyondCodePage(HKEY root, const std::string &subKey, const std::string &name,
                                  REGSAM view, std::string &what);
