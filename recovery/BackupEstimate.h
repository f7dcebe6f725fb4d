// What a backup of a previewed run would hold: the preview walks the run's removals, and each
// target it is about to remove is counted as the backup would save it.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ItemObserver.h"

// What the run's own walk learned of a file, so that the estimate need not ask by name again.
struct WalkedFile {
    // As a listing or the run's handle gave them, a link as itself; INVALID_FILE_ATTRIBUTES
    // when neither did.
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    bool sized = false;
    unsigned long long size = 0;
    // Opened for reading, shared as the backup shares, through the handle the run held: the
    // backup could read it.
    bool readable = false;
};

// Who can say what a walk learned: the preview's recorder.
class IWalkedFiles {
public:
    // comparable: the file's path in the form ComparablePath gives. False when nothing is known.
    virtual bool Walked(const std::string &comparable, WalkedFile &file) const = 0;

protected:
    ~IWalkedFiles() {}
};

class CBackupEstimate : public IItemObserver {
public:
    // What the walk knows answers before the system is asked; it must outlive the looks.
    void AskFirst(const IWalkedFiles &walked) { walked_ = &walked; }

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
    void CountFile(const std::string &path);

    const IWalkedFiles *walked_ = nullptr;

    std::set<std::string> files_;
    std::vector<std::pair<std::string, DWORD>> unreadable_;
    unsigned long long bytes_ = 0;
    // The key trees counted, by comparable form, each with what its copy held, none inside
    // another; and the values counted alone and in no counted tree: each value's key with its
    // folded name.
    struct CountedTree {
        std::string key;
        size_t keys;
        size_t values;
    };
    std::vector<CountedTree> keyTrees_;
    std::set<std::pair<std::string, std::string>> singleValues_;
    size_t keys_ = 0;
    size_t values_ = 0;
};
