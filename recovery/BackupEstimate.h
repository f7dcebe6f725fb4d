// What a backup of a previewed run would hold: the preview walks the run's removals, and each
// target it is about to remove is counted as the backup would save it.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ItemObserver.h"

class CBackupEstimate : public IItemObserver {
public:
    void OnAboutToRemove(const RemovalTarget &target) override;

    size_t Files() const { return files_.size(); }
    unsigned long long Bytes() const { return bytes_; }
    size_t Keys() const { return keys_; }
    size_t Values() const { return values_; }
    // Files the backup could not read as it is now, with the system's error: a run with
    // --backup fails their items rather than remove what it could not save.
    const std::vector<std::pair<std::string, DWORD>> &Unreadable() const { return unreadable_; }

private:
    bool InCountedKey(const std::string &comparableKey) const;

    std::set<std::string> files_;
    std::vector<std::pair<std::string, DWORD>> unreadable_;
    unsigned long long bytes_ = 0;
    // Comparable forms of the keys whose trees were counted, and of the values counted alone.
    std::vector<std::string> keyTrees_;
    std::set<std::string> singleValues_;
    size_t keys_ = 0;
    size_t values_ = 0;
};
