// Keys and values holding names or strings beyond the ANSI code page, written out with the
// wide registry calls in the Unicode form of regedit's files ("Windows Registry Editor
// Version 5.00", UTF-16), which regedit and reg import read on the NT family. The 9x family's
// registry never holds such text.
#pragma once

#include <windows.h>

#include <string>

#include "RegistryExport.h"

// The file's first line and the blank line after it.
extern const char kUnicodeRegeditHeader[];

// As ExportKeyTree, with every name as the wide calls give it and every value's data as its
// bytes, in UTF-8 text that UnicodeFileBytes turns into the file's bytes. Returns 0, or the
// Win32 error of the first key or value that could not be read (ERROR_NO_UNICODE_TRANSLATION
// for a name that is no valid UTF-16); then nothing is appended.
DWORD ExportKeyTreeWide(HKEY root, const std::string &subKey, REGSAM view, std::string &text,
                        RegistryCounts &counts);

// As ExportValue, in the same form.
DWORD ExportValueWide(HKEY root, const std::string &subKey, const std::string &name,
                      REGSAM view, std::string &text);

// The UTF-8 text as the file's UTF-16LE bytes, opened by a byte order mark when it starts the
// file; false for text that is not UTF-8.
bool UnicodeFileBytes(const std::string &text, bool startsFile, std::string &bytes);

// The file's bytes back as UTF-8 text; false when they are not a byte order mark and UTF-16.
bool UnicodeFileText(const std::string &bytes, std::string &text);

// Code page text, such as a name the script gave, as the wide calls take it.
std::wstring CodePageToWide(const std::string &ansi);

// Code page text in UTF-8 for the Unicode file.
std::string CodePageToUtf8(const std::string &ansi);

// A UTF-8 name as the wide calls take it; false for bytes that are not UTF-8.
bool WideName(const std::string &utf8, std::wstring &wide);
