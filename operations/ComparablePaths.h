// Paths and registry keys in the form used to compare them and to tell what lies inside what.
#pragma once

#include <windows.h>

#include <string>

// ASCII and the code page's letters in lower case, as the file system compares them.
std::string LowerCased(const std::string &text);
// Without the trailing "\" characters (one is kept when nothing else is left).
std::string WithoutTrailingSeparators(std::string text);

// The absolute path with "." and ".." resolved, in its long form while it exists; as given
// when the system cannot say.
std::string FullLongPath(const std::string &path);

// Comparable forms: full long path in lower case without trailing "\"; "HKLM\sub\key" likewise.
std::string ComparablePath(const std::string &path);
std::string ComparableKey(HKEY root, const std::string &subKey);
// The same below a root named by its label ("HKU\\S-1-5-21-...": another user's hive).
std::string ComparableKey(const std::string &rootLabel, const std::string &subKey);
// True when inner is outer or lies below it.
bool IsInside(const std::string &inner, const std::string &outer);
// HKLM, HKCU, HKCR, HKU or HKCC.
std::string RootLabel(HKEY root);
