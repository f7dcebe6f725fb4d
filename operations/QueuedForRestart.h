// What a run has queued for removal at the next restart, so that a folder left holding nothing
// else can be queued after what it holds instead of being kept.
#pragma once

#include <set>
#include <string>

class CQueuedForRestart {
public:
    // A file or folder the system accepted into its restart-time queue.
    void Add(const std::string &path);
    // True when the path, in its long or its short form, was queued by this run.
    bool Holds(const std::string &path) const;

private:
    std::set<std::string> paths_;
};
