// Shortcut removal: one .lnk file, or every .lnk below a folder whose target matches.
#include "UninstallOperations.h"

#include <shlwapi.h>

#include <vector>

#include "DebugTrace.h"
#include "ListedFile.h"
#include "LinkEntries.h"
#include "OpenedEntries.h"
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

// What one search compares each shortcut with. The target is shared by every level: it is
// lower-cased where the first shortcut is compared, and from then on every level logs and
// compares the lower-cased text.
struct ShortcutSearch {
    CUninstallOperations &operations;
    std::string &target;
    int exact;
};

// Each folder the search enters says so, with the target as it stands by then.
void LogEntering(const ShortcutSearch &search, const std::string &path)
{
    DebugTrace("Entering delete shortcut with path=%s target=%s   %d", path.c_str(),
               search.target.c_str(), search.exact);
}

bool IsShortcutName(const std::string &path)
{
    return path.size() >= 4 && FoldedCase(path.substr(path.size() - 4)) == ".lnk";
}

// True, logged and reported as matched, when the shortcut leads to the search's target.
bool Matches(ShortcutSearch &search, const std::string &full)
{
    char found[MAX_PATH] = {};
    if (FAILED(search.operations.GetShortcutTarget(full.c_str(), found))) {
        DebugTrace("Failed to get target for %s", full.c_str());
        return false;
    }
    std::string foundLowered = FoldedCase(found);
    search.target = FoldedCase(search.target);
    if (search.exact == 1) {
        if (foundLowered != search.target)
            return false;
        DebugTrace("Deleting shortcut : %s to %s", full.c_str(), found);
    } else {
        if (!EndsWith(foundLowered, search.target))
            return false;
        DebugTrace("Deleting shortcut : %s to %s, target %s", full.c_str(), found,
                   search.target.c_str());
    }
    search.operations.reporting.ShortcutMatched(full, found);
    return true;
}

void ReportCannotList(CUninstallOperations &operations, const std::string &path,
                      const std::string &pattern, DWORD error)
{
    DebugTrace("Error listing directory %s = %d", pattern.c_str(), static_cast<int>(error));
    operations.reporting.Entry(kTargetShortcut, path, kOutcomeFailed, error);
}

// The search of one folder by name: the 9x family, and paths too long for the handle's walk.
int SearchByName(ShortcutSearch &search, const std::string &path)
{
    CUninstallOperations &operations = search.operations;
    std::string folder = path;
    if (folder[folder.size() - 1] != '\\')
        folder += '\\';
    std::string pattern = folder + "*.*";
    WIN32_FIND_DATAA entry;
    COwnedListing listing(FindFirstEntry(operations.systemCalls, pattern.c_str(), entry));
    if (!listing.Valid()) {
        ReportCannotList(operations, path, pattern, GetLastError());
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
            LogEntering(search, full);
            SearchByName(search, full);
            continue;
        }
        if (IsShortcutName(full) && Matches(search, full))
            operations.DelFile(full.c_str());
    } while (FindNextEntry(operations.systemCalls, listing.Get(), entry));
    return kResultDone;
}

bool NameCallsList(const std::string &folder)
{
    return WithoutTrailingSeparators(folder).size() + 4 < MAX_PATH;
}

bool ListedLink(const OpenFolderEntry &listed)
{
    return (listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (listed.reparseTag == 0 || IsReparseTagNameSurrogate(listed.reparseTag));
}

// An entry whose handle holds another file than the listing named: what a link put in its
// place leads to, which the search leaves alone.
void RefuseSwapped(CUninstallOperations &operations, const std::string &path,
                   const OpenedEntry &opened)
{
    PathRefusal refusal;
    std::string where = FinalPathText(operations.systemCalls, opened);
    refusal.reason = "it was swapped for a link" +
                     (where.empty() ? std::string() : " to " + where) + " while the search ran";
    DebugTrace("Not searching %s: %s", path.c_str(), refusal.Text().c_str());
    ReportRefusal(operations.reporting, kTargetLink, path, refusal);
}

// A matching shortcut of a folder the search holds open: judged by name as DelFile judges it,
// then deleted through its own handle, so that what goes is the file the listing gave.
void DelListedShortcut(ShortcutSearch &search, const OpenedEntry &folder,
                       const OpenFolderEntry &listed, const std::string &full)
{
    CUninstallOperations &operations = search.operations;
    PathRefusal refusal = FileRefusal(full);
    if (refusal.Refused()) {
        DebugTrace("Trying file %s", full.c_str());
        DebugTrace("Refusing to remove %s: %s", full.c_str(), refusal.Text().c_str());
        ReportRefusal(operations.reporting, kTargetFile, full, refusal);
        return;
    }
    OpenedEntry opened;
    DWORD error = 0;
    if (!OpenChild(operations.systemCalls, folder, listed, false, opened, error)) {
        DelUnopenedFile(operations, opened, error);
        return;
    }
    if (ReachedElsewhere(opened, listed)) {
        RefuseSwapped(operations, full, opened);
        return;
    }
    if ((opened.attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsOpenedLink(opened))
        return;
    DelOpenedFile(operations, opened);
}

// The search of a folder the caller holds open, each entry opened through the folder's handle
// without following links: a folder swapped for a link after the listing is never entered.
int SearchOpened(ShortcutSearch &search, const OpenedEntry &folder)
{
    CUninstallOperations &operations = search.operations;
    const SystemCalls &calls = operations.systemCalls;
    std::vector<OpenFolderEntry> entries;
    if (!calls.listOpenFolder(folder.handle.Get(), folder.widePath.c_str(), &entries)) {
        ReportCannotList(operations, folder.path,
                         WithoutTrailingSeparators(folder.path) + "\\*.*", GetLastError());
        return kResultCannotListFolder;
    }
    for (const OpenFolderEntry &listed : entries) {
        bool exactName = true;
        std::string full = ChildPath(folder.path, listed, exactName);
        if (!(listed.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (exactName && IsShortcutName(full) && full.size() < MAX_PATH &&
                Matches(search, full))
                DelListedShortcut(search, folder, listed, full);
            continue;
        }
        if (ListedLink(listed)) {
            DebugTrace("Not searching through reparse point %s", full.c_str());
            continue;
        }
        LogEntering(search, full);
        if (exactName && !NameCallsList(full)) {
            SearchByName(search, full);
            continue;
        }
        OpenedEntry opened;
        DWORD error = 0;
        if (!OpenChild(calls, folder, listed, true, opened, error)) {
            ReportCannotList(operations, full, full + "\\*.*", error);
            continue;
        }
        if (IsOpenedLink(opened)) {
            DebugTrace("Not searching through reparse point %s", full.c_str());
            continue;
        }
        if (ReachedElsewhere(opened, listed) || !(opened.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            RefuseSwapped(operations, full, opened);
            continue;
        }
        SearchOpened(search, opened);
    }
    return kResultDone;
}

// The search's top through a handle; false when it cannot be opened so, for the search by name.
bool SearchByHandle(ShortcutSearch &search, const std::string &path, int &result)
{
    const SystemCalls &calls = search.operations.systemCalls;
    std::string named = WithoutTrailingSeparators(path);
    if (!RemovesByHandle(calls) || !NameCallsList(named))
        return false;
    OpenedEntry top;
    DWORD error = 0;
    if (!OpenPath(calls, named, true, top, error))
        return false;
    if (IsOpenedLink(top) || !(top.attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    top.path = path;
    std::string finalPath = FinalPathText(calls, top);
    PathRefusal refusal;
    if (!finalPath.empty())
        refusal = FileRefusal(finalPath);
    if (refusal.Refused()) {
        DebugTrace("Refusing to search %s for shortcuts: %s", path.c_str(),
                   refusal.Text().c_str());
        ReportRefusal(search.operations.reporting, kTargetShortcut, path, refusal);
        result = kResultProtectedFolder;
        return true;
    }
    result = SearchOpened(search, top);
    return true;
}

// The search of one folder (or the removal of one file).
int RemoveMatchingShortcuts(CUninstallOperations &operations, const std::string &path,
                            std::string &target, int exact)
{
    DebugTrace("Entering delete shortcut with path=%s target=%s   %d", path.c_str(),
               target.c_str(), exact);
    if (!PathIsDirectoryA(path.c_str())) {
        operations.reporting.ShortcutFormFound(kShortcutFile);
        return operations.DelFile(path.c_str());
    }
    operations.reporting.ShortcutFormFound(kShortcutSearch);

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

    ShortcutSearch search = {operations, target, exact};
    int result = kResultDone;
    if (!SearchByHandle(search, path, result))
        return SearchByName(search, path);
    return result;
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
