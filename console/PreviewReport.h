// The lines a preview prints for the changes of one status row.
#pragma once

#include <string>
#include <vector>

#include "ChangeRecorder.h"

// One line per change, in the order of the calls, except that everything inside a folder the
// row removes or queues is folded into that folder's line (its restart entries still listed).
std::vector<std::string> DescribeChanges(const std::vector<RecordedChange> &changes);
