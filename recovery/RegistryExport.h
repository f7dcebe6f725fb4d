// Registry keys and values written out as REGEDIT4 text, which regedit /s and reg import read
// on every Windows.
#pragma once

#include <windows.h>

#include <string>

// The file's first line and the blank line after it.
extern const char kRegeditHeader[];

struct RegistryCounts {
    size_t keys = 0;
    size_t values = 0;
};

// HKEY_LOCAL_MACHINE and the other full root names; empty for a handle that is not a root.
std::string RootKeyName(HKEY root);

// The subkey path with repeated, leading and trailing separators dropped.
std::string TidyKeyPath(const std::string &subKey);

// One value line: "name"=... or @=... for the unnamed value, long data wrapped as regedit
// wraps it. The data is the value's bytes as the ANSI registry calls give them.
std::string RegistryValueLine(const std::string &name, DWORD type, const std::string &data);

// The same line with the data in hex form whatever its type, as the wide form writes strings:
// their UTF-16 bytes exactly.
std::string RegistryHexValueLine(const std::string &name, DWORD type, const std::string &data);

// The key and everything below it, as sections appended to text; the counts grow by what was
// written. view is 0 or KEY_WOW64_64KEY. Returns 0, or the Win32 error of the first key or
// value that could not be read; then nothing is appended.
DWORD ExportKeyTree(HKEY root, const std::string &subKey, REGSAM view, std::string &text,
                    RegistryCounts &counts);

// One value of the key as a section holding that value alone, appended to text; 0, or the
// Win32 error (ERROR_FILE_NOT_FOUND when the key or the value is not there).
DWORD ExportValue(HKEY root, const std::string &subKey, const std::string &name, REGSAM view,
                  std::string &text);
