// Counting a backup before it is made. A preview removes nothing, so a target named twice is
// still there the second time: each is counted once.
#include "BackupEstimate.h"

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
    for (const std::string &tree : keyTrees_)
        if (IsInside(comparableKey, tree))
            return true;
    return false;
}

void CBackupEstimate::OnAboutToRemove(const RemovalTarget &target)
{
    // What the backup keeps rather than saves is no part of it: another user's hive.
    bool registry = target.kind == kTargetKey || target.kind == kTargetValue;
    if (registry && RootKeyName(target.root).empty())
        return;
    switch (target.kind) {
    case kTargetFile:
    case kTargetShortcut: {
        WIN32_FILE_ATTRIBUTE_DATA data;
        // Links and folders are not copied; what is not there is not saved.
        if (!GetFileAttributesExA(target.path.c_str(), GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            return;
        if (!files_.insert(ComparablePath(target.path)).second)
            return;
        COwnedHandle readable(CreateFileA(target.path.c_str(), GENERIC_READ, ReadSharing(),
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!readable.Valid()) {
            unreadable_.push_back({target.path, GetLastError()});
            return;
        }
        bytes_ += (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                  data.nFileSizeLow;
        return;
    }
    case kTargetKey: {
        std::string comparable = ViewedKey(target);
        if (InCountedKey(comparable))
            return;
        std::string text;
        RegistryCounts counts;
        if (ExportKeyTree(target.root, target.subKey, target.view, text, counts) !=
            ERROR_SUCCESS)
            return;
        keyTrees_.push_back(comparable);
        keys_ += counts.keys;
        values_ += counts.values;
        return;
    }
    case kTargetValue: {
        std::string comparable = ViewedKey(target);
        std::string text;
        if (InCountedKey(comparable) ||
            !singleValues_.insert(comparable + "\\" + FoldedCase(target.name)).second ||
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
