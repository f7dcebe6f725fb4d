// The path a removal at the next restart is queued under on the NT family.
#pragma once

#include <string>

// The path as the restart queue must hold it. The queue is carried out by the native system,
// which knows no Sysnative alias: a path through it is given as the native System32 instead, and
// redirectionOff is set, so that the caller queues it with the redirection off and the path
// reaches the queue as written whether or not Windows would redirect it. Any other path, and
// every path outside WOW64, comes back as it is.
std::string RestartQueuePath(const std::string &path, bool &redirectionOff);
