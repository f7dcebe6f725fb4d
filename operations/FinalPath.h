// What a path really is once the system has followed every link on the way to it.
#pragma once

#include <string>

#include "SystemCalls.h"

// The canonical form of the path the system reaches through every link; false when it cannot
// tell: no such call (before Vista), or the path cannot be opened.
bool FinalPathOf(const SystemCalls &calls, const std::string &path, std::string &finalPath);

// Where the final path cannot be had: the first folder on the way to the canonical path (the
// path itself left out, as a link there is removed as a link) that is a link; empty when none.
std::string LinkOnTheWay(const SystemCalls &calls, const std::string &canonical);
