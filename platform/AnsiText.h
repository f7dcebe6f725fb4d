// Text for the system's "A" calls: UTF-8 or UTF-16 in an ANSI code page, where no character is
// ever replaced by a look-alike (a best-fit "l" for "ł" would name another file).
#pragma once

#include <windows.h>

#include <string>

// UTF-8 to UTF-16, decoded here because Windows 95 and early 98 do not know CP_UTF8. False for
// bytes that are not UTF-8 (cut sequences, overlong forms, surrogates, values past U+10FFFF).
bool DecodeUtf8(const std::string &utf8, std::wstring &wide);

// The text in the code page (CP_ACP for the ANSI one): false when a character has no form of
// its own there, and text then holds a stand-in for it. platformId is the family the call runs
// on: the NT family refuses look-alikes itself, the 9x family lacks that flag, so there the
// text must come back unchanged from the code page instead.
bool WideToCodePage(const std::wstring &wide, UINT codePage, int platformId, std::string &text);

// UTF-8 in the ANSI code page, as WideToCodePage; ASCII comes back byte for byte.
bool Utf8ToAnsi(const std::string &utf8, int platformId, std::string &ansi);
// The same for bytes the caller holds, which a script's many values are read from.
bool Utf8ToAnsi(const char *utf8, size_t length, int platformId, std::string &ansi);
