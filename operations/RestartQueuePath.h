// The path a removal at the next restart is queued under on the NT family.
#pragma once

#include <string>

// The path as the restart queue must hold it. The queue is carried out by the native system,
// which knows neither the Sysnative alias nor the redirection of 32-bit programs, so under WOW64:
// - a path through Sysnative is given as the native System32 instead, and redirectionOff is
//   set, so that the caller queues it with the redirection off and the path reaches the queue
//   as written whether or not Windows would redirect it;
// - a path in System32 that this thread reaches redirected is given as SysWOW64's, where the
//   file or folder the thread met lies; the subfolders Windows never redirects, and every path
//   while this thread has the redirection off, name the native folders already.
// Any other path, and every path outside WOW64, comes back as it is. The log tells each change.
std::string RestartQueuePath(const std::string &path, bool &redirectionOff);
