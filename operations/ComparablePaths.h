// Paths and registry keys in the form used to compare them and to tell what lies inside what.
#pragma once

#include <windows.h>

#include <string>

#include "PathText.h"

// The absolute path with "." and ".." resolved, in its long form while it exists
// (AskedLongForm); as given when the system cannot say.
std::string FullLongPath(const std::string &path);

// Comparable forms: full long path in lower case without trailing "\"; "HKLM\sub\key" likewise.
std::string ComparablePath(const std::string &path);
std::string ComparableKey(HKEY root, const std::string &subKey);
// The same below a root named by its label ("HKU\\S-1-5-21-...": another user's hive).
std::string ComparableKey(const std::string &rootLabel, const std::string &subKey);
// True when inner is outer or lies below it: comparable forms are folded paths.
inline bool IsInside(const std::string &inner, const std::string &outer)
{
    return IsFoldedPathAtOrBelow(inner, outer);
}
// HKLM, HKCU, HKCR, HKU or HKCC.
std::string RootLabel(HKEY root);
