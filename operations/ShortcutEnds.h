// Which ends of a shortcut's target a search may match by: an end that names no file matches
// every program's shortcut.
#pragma once

#include <string>

// True when the end's last name has a name before its extension ("Corvantis.exe",
// "Tools\Cv.hlp"), or is a whole name after a separator ("Program Files\Corvantis"); false for
// an extension alone ("exe", ".exe"), a word alone, nothing at all, or an end in a separator.
bool EndNamesAFile(const std::string &end);
