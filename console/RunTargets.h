// The files, folders and shortcut paths a run of the script would act on here, known before
// anything is removed: a backup folder among them, or holding one, is refused at once rather
// than found only when the run reaches that item, after the items before it were removed.
#pragma once

#include <string>
#include <vector>

// Each item's target as the run resolves it, for the account the program runs as and, with
// allUsers, for every other user. Found by a run that changes nothing and lists no folder, so
// that it costs a look-up per item and not a walk of every tree; tools are not started, so a
// target that only a tool's work would change is named as it is before the run.
std::vector<std::string> RunTargets(const std::string &script, bool allUsers);
