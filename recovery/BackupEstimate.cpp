// Counting a backup before it is made. A preview removes nothing, so a target named twice is
// still there the second time: each is counted once.
#include "BackupEstimate.h"

#include <algorithm>

#include "BackupFiles.h"
#include "ComparablePaths.h"
#include "OwnedHandles.h"
#include "RegistryExport.h"

namespace {

// The same key in the other view is another key.
std::string ViewedKey(const RemovalTarget &target)
{
    return (target.view != 0 ? "64:" : "") + ComparableKey(target.root, target.subKey);
}

}  // namespace

bool CBackupEstimate::InCountedKey(const std::string &comparableKey) const
{
    for (const CountedTree &tree : keyTrees_)
        if (IsInside(comparableKey, tree.key))
            return true;
    return false;
}

void CBackupEstimate::CountFile(const std::string &path)
{
    std::string comparable = ComparablePath(path);
    WalkedFile file;
    bool walked = walked_ != nullptr && walked_->Walked(comparable, file) &&
                  file.attributes != INVALID_FILE_ATTRIBUTES;
    if (!walked) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        // What is not there is not saved.
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
            return;
        file.attributes = data.dwFileAttributes;
        file.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                    data.nFileSizeLow;
        file.sized = true;
        file.readable = false;
    }
    // Links and folders are not copied.
    if (file.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return;
    if (!files_.insert(comparable).second)
        return;
    if (!file.readable || !file.sized) {
        COwnedHandle readable(CreateFileA(path.c_str(), GENERIC_READ, ReadSharing(), nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!readable.Valid()) {
            unreadable_.push_back({path, GetLastError()});
            return;
        }
        DWORD high = 0;
        DWORD low = file.sized ? 0 : GetFileSize(readable.Get(), &high);
        if (!file.sized && (low != INVALID_FILE_SIZE || GetLastError() == NO_ERROR)) {
            file.size = (static_cast<unsigned long long>(high) << 32) | low;
            file.sized = true;
        }
    }
    if (!file.sized) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
            return;
        file.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                    data.nFileSizeLow;
    }
    bytes_ += file.size;
}

void CBackupEstimate::OnAboutToRemove(const RemovalTarget &target)
{
    // What the backup keeps rather than saves is no part of it: another user's hive.
    bool registry = target.kind == kTargetKey || target.kind == kTargetValue;
    if (registry && RootKeyName(target.root).empty())
        return;
    switch (target.kind) {
    case kTargetFile:
    case kTargetShortcut:
        CountFile(target.path);
        return;
    case kTargetKey: {
        std::string comparable = ViewedKey(target);
        if (InCountedKey(comparable))
            return;
        std::string text;
        RegistryCounts counts;
        if (ExportKeyTree(target.root, target.subKey, target.view, text, counts) !=
            ERROR_SUCCESS)
            return;
        // What an earlier item counted inside this key went with that item before the run
        // comes to this one (a key_if_empty key after its value, a key after a key below it):
        // the run's copy of this key no longer holds it.
        size_t keys = counts.keys;
        size_t values = counts.values;
        for (auto tree = keyTrees_.begin(); tree != keyTrees_.end();) {
            if (!IsInside(tree->key, comparable)) {
                ++tree;
                continue;
            }
            keys -= std::min(keys, tree->keys);
            values -= std::min(values, tree->values);
            tree = keyTrees_.erase(tree);
        }
        for (auto value = singleValues_.begin(); value != singleValues_.end();) {
            if (!IsInside(value->first, comparable)) {
                ++value;
                continue;
            }
            values -= std::min<size_t>(values, 1);
            value = singleValues_.erase(value);
        }
        keyTrees_.push_back({comparable, counts.keys, counts.values});
        keys_ += keys;
        values_ += values;
        return;
    }
    case kTargetValue: {
        std::string comparable = ViewedKey(target);
        std::string text;
        if (InCountedKey(comparable) ||
            !singleValues_.insert({comparable, FoldedCase(target.name)}).second ||
            ExportValue(target.root, target.subKey, target.name, target.view, text) !=
                ERROR_SUCCESS)
            return;
        ++values_;
        return;
    }
    case kTargetFolder:
    case kTargetLink:
    case kTargetProcess:
    case kTargetTool:
    case kTargetIniEntry:
    case kTargetNothing:
    case kTargetKindCount:
        break;
    }
}
