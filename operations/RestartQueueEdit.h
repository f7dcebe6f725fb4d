// The restart-time deletions a run queued, read and taken back out: PendingFileRenameOperations
// on the NT family, the "NUL=" lines of wininit.ini's [rename] section on the 9x family.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "SystemCalls.h"

// The paths queued for deletion at the next start, in their comparable form.
std::set<std::string> QueuedDeletions();

// The comparable form of the entry a run queues for a path it names (comparable form): on
// 64-bit Windows the name the native system gives what the run reached, such as SysWOW64's
// for a path in the 32-bit program's System32.
std::string QueuedEntryOf(const std::string &comparable);

// Takes the deletions a run queued for those paths (comparable forms, as the run named them)
// out of the queue and leaves every other entry as it was; `dropped` gets the entries taken
// out, as the queue held them, once it is written through the calls. 0, or the Win32 error,
// and then nothing is added to `dropped`.
unsigned long DropQueuedDeletions(const std::set<std::string> &paths,
                                  std::vector<std::string> &dropped,
                                  const SystemCalls &calls = RealSystemCalls());
