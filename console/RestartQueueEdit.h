// The restart-time deletions a run queued, read and taken back out: PendingFileRenameOperations
// on the NT family, the "NUL=" lines of wininit.ini's [rename] section on the 9x family.
#pragma once

#include <set>
#include <string>
#include <vector>

// The paths queued for deletion at the next start, in their comparable form.
std::set<std::string> QueuedDeletions();

// Takes the deletions of those paths (comparable forms) out of the queue and leaves every
// other entry as it was; `dropped` gets the entries taken out. 0, or the Win32 error.
unsigned long DropQueuedDeletions(const std::set<std::string> &paths,
                                  std::vector<std::string> &dropped);
