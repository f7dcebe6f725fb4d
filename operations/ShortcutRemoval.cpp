// Shortcut removal: one .lnk file, or every .lnk below a folder whose target matches.
#include "UninstallOperations.h"

#include <shlwapi.h>

#include "DebugTrace.h"
#include "LinkEntries.h"
#include "OwnedHandles.h"
#include "PathGuard.h"
#include "PathText.h"
#include "ShortcutEnds.h"

namespace {

bool EndsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The search of one folder (or the removal of one file). The target is shared by reference
// with the deeper levels: it is lower-cased where the first shortcut is compared, and from
// then on every level logs and compares the lower-cased text.
int RemoveMatchingShortcuts(CUninstallOperations &operations, const std::string &path,
                            std::string &target, int exact)
{
    DebugTrace("Entering delete shortcut with path=%s target=%s   %d", path.c_str(),
               target.c_str(), exact);
    if (!PathIsDirectoryA(path.c_str()))
        return operations.DelFile(path.c_str());

    // An end that names no file ("", "exe", ".exe") matches every shortcut there is: a script
    // item like that must not empty a whole start menu.
    if (exact == 0 && !EndNamesAFile(target)) {
        DebugTrace("Refusing to delete every shortcut in %s: %s", path.c_str(),
                   target.empty() ? "no target given" : "the target's end names no file");
        if (operations.reporting.Watched()) {
            EntryReport entry;
            entry.kind = kTargetShortcut;
            entry.path = path;
            entry.outcome = kOutcomeRefused;
            entry.protectedTarget = path;
            entry.reason = target.empty()
                               ? "no target given: every shortcut there would match"
                               : "the target's end names no file: every shortcut to such a "
                                 "file would match";
            operations.reporting.Entry(entry);
        }
        return kResultShortcutTargetEmpty;
    }

    std::string folder = path;
    if (folder[folder.size() - 1] != '\\')
        folder += '\\';
    std::string pattern = folder + "*.*";
    WIN32_FIND_DATAA entry;
    COwnedListing listing(FindFirstEntry(operations.systemCalls, pattern.c_str(), entry));
    if (!listing.Valid()) {
        DWORD error = GetLastError();
        DebugTrace("Error listing directory %s = %d", pattern.c_str(), static_cast<int>(error));
        operations.reporting.Entry(kTargetShortcut, path, kOutcomeFailed, error);
        return kResultCannotListFolder;
    }
    do {
        std::string full = folder + entry.cFileName;
        if (EndsWith(full, "\\.") || EndsWith(full, "\\.."))
            continue;
        if (PathIsDirectoryA(full.c_str())) {
            // A junction or a folder link leads out of the tree the script named.
            if (IsLinkEntry(entry)) {
                DebugTrace("Not searching through reparse point %s", full.c_str());
                continue;
            }
            RemoveMatchingShortcuts(operations, full, target, exact);
            continue;
        }
        if (full.size() < 4 || FoldedCase(full.substr(full.size() - 4)) != ".lnk")
            continue;

        char found[MAX_PATH] = {};
        if (FAILED(operations.GetShortcutTarget(full.c_str(), found))) {
            DebugTrace("Failed to get target for %s", full.c_str());
            continue;
        }
        std::string foundLowered = FoldedCase(found);
        target = FoldedCase(target);
        if (exact == 1) {
            if (foundLowered == target) {
                DebugTrace("Deleting shortcut : %s to %s", full.c_str(), found);
                operations.reporting.ShortcutMatched(full, found);
                operations.DelFile(full.c_str());
            }
        } else if (EndsWith(foundLowered, target)) {
            DebugTrace("Deleting shortcut : %s to %s, target %s", full.c_str(), found,
                       target.c_str());
            operations.reporting.ShortcutMatched(full, found);
            operations.DelFile(full.c_str());
        }
    } while (FindNextEntry(operations.systemCalls, listing.Get(), entry));
    return kResultDone;
}

}  // namespace

int CUninstallOperations::DelShortcut(const char *path, const char *target, int exact)
{
    PathRefusal refusal = FileRefusal(path);
    if (refusal.Refused()) {
        DebugTrace("Refusing to search %s for shortcuts: %s", path, refusal.Text().c_str());
        ReportRefusal(reporting, kTargetShortcut, path, refusal);
        return kResultProtectedFolder;
    }
    std::string wanted = target;
    // One apartment and one shell-link object serve every file of the search: making them for
    // each file cost more than reading it.
    CShortcutSearchReads reads(shortcutTargets);
    return RemoveMatchingShortcuts(*this, path, wanted, exact);
}

HRESULT CUninstallOperations::GetShortcutTarget(const char *shortcutPath, char target[MAX_PATH])
{
    return shortcutTargets.Read(shortcutPath, target);
}
