// The guard a removal test puts on an operations object's file changes: should the refusal
// under test ever fail, a change is still carried out only at or below the folder the test
// made for it, and any other is refused and counted, so the prefix stays whole.
#pragma once

#include <string>
#include <vector>

#include "SystemCalls.h"

namespace testsupport {

// Whether the path is the folder or lies below it, by whole components and without regard to
// case: "C:\App Data" is not below "C:\App". Trailing separators do not count; an empty folder
// holds nothing.
bool IsAtOrBelow(const std::string &path, const std::string &folder);

struct GuardRules {
    // A path is judged by what the system reaches through every link on it, not as named.
    bool throughLinks = false;
    // Restart-time entries are accepted and only recorded, so that nothing of the test waits
    // for a restart; by default they are refused.
    bool recordQueued = false;
};

// From now on the calls' deletions, attribute changes and restart-time entries are guarded by
// the allowed folder (an empty one allows nothing), and the counts start again. One guard holds
// for the whole process: the last one set.
void GuardFileChanges(SystemCalls &calls, const std::string &allowed,
                      const GuardRules &rules = GuardRules());
// The changes met outside the allowed folder since the guard was set.
int ChangesOutside();
// The restart-time entries recorded at or below the allowed folder since the guard was set.
const std::vector<std::string> &QueuedChanges();

}  // namespace testsupport
