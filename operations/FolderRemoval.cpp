// Folder removal: a whole tree, depth first, each folder right after its content.
#include <shlwapi.h>

#include <cstring>
#include <memory>
#include <string>

#include "CanonicalPath.h"
#include "DebugTrace.h"
#include "LinkEntries.h"
#include "ListedFile.h"
#include "OpenedEntries.h"
#include "OwnedHandles.h"
#include "PathErrors.h"
#include "PathGuard.h"
#include "RestartQueuePath.h"
#include "UninstallOperations.h"
#include "Wow64.h"

namespace {

bool EndsWith(const std::string &text, const char *tail)
{
    size_t length = strlen(tail);
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

// The log line and the report of a refusal.
void Refuse(CUninstallOperations &operations, TargetKind kind, const std::string &path,
            const PathRefusal &refusal)
{
    DebugTrace("Refusing to remove %s: %s", path.c_str(), refusal.Text().c_str());
    ReportRefusal(operations.reporting, kind, WithoutTrailingSeparators(path), refusal);
}

// What DelDir met where a folder was expected.
void ReportNotAFolder(CUninstallOperations &operations, const std::string &path)
{
    if (!operations.reporting.Watched())
        return;
    EntryReport entry;
    entry.kind = kTargetFolder;
    entry.path = path;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        entry.error = GetLastError();
    } else {
        entry.outcome = kOutcomeFailed;
        entry.reason = "a file, not a folder";
    }
    operations.reporting.Entry(entry);
}

// A junction or symbolic link goes as a link: what it points to lies outside the tree. Through
// the handle when one holds the link itself, else by name.
void RemoveLink(CUninstallOperations &operations, const std::string &path, bool isFolder,
                OpenedEntry *opened = nullptr)
{
    DebugTrace("Removing link %s without following it", path.c_str());
    if (!operations.reporting.AboutToRemove(kTargetLink, path))
        return;
    const SystemCalls &calls = operations.systemCalls;
    BOOL removed = FALSE;
    if (opened != nullptr) {
        removed = calls.deleteOpen(opened->handle.Get(), opened->widePath.c_str(),
                                   isFolder ? TRUE : FALSE);
    } else {
        removed = isFolder ? calls.removeDirectory(path.c_str()) : calls.deleteFile(path.c_str());
    }
    DWORD error = removed ? 0 : GetLastError();
    // The link goes as its last handle closes.
    if (opened != nullptr)
        opened->handle.Close();
    if (removed)
        operations.shortcutTargets.Forget(path);
    else
        DebugTrace("Failed to remove link %s because of error %d", path.c_str(),
                   static_cast<int>(error));
    operations.reporting.Entry(kTargetLink, path, removed ? kOutcomeRemoved : kOutcomeFailed,
                               error);
}

// The walk below a folder already logged, known to exist and allowed; canonical is its
// canonical form. True when a refusal inside kept something in place: the folder then stays
// too, and is not left for the restart, which could not remove it either.
bool RemoveFolderTree(CUninstallOperations &operations, const std::string &path,
                      const std::string &canonical, int &result)
{
    std::string folder = path;
    if (!EndsWith(folder, "\\"))
        folder += '\\';

    WIN32_FIND_DATAA entry;
    COwnedListing listing(FindFirstEntry(operations.systemCalls, (folder + "*.*").c_str(), entry));
    if (!listing.Valid()) {
        DWORD error = GetLastError();
        DebugTrace("Error listing directory %s", folder.c_str());
        operations.reporting.Entry(kTargetFolder, WithoutTrailingSeparators(folder),
                                   kOutcomeFailed, error);
        result = kResultCannotListFolder;
        return false;
    }
    bool kept = false;
    do {
        std::string child = folder + entry.cFileName;
        if (EndsWith(child, "\\.") || EndsWith(child, "\\.."))
            continue;
        // The listing already tells what each entry is; no need to ask the system again.
        bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        std::string childCanonical = JoinPath(canonical, entry.cFileName);
        if (IsLinkEntry(entry)) {
            // The link goes by itself, unless where it leads is protected.
            PathRefusal refusal = isFolder ? FolderRefusal(operations.FolderRuleInputs(), child)
                                           : PathRefusal();
            if (!refusal.Refused()) {
                RemoveLink(operations, child, isFolder);
            } else {
                Refuse(operations, kTargetLink, child, refusal);
                kept = true;
            }
        } else if (isFolder) {
            DebugTrace("Trying dir %s", child.c_str());
            PathRefusal refusal =
                FolderInTreeRefusal(operations.FolderRuleInputs(), childCanonical);
            int ignored = kResultDone;
            if (refusal.Refused()) {
                Refuse(operations, kTargetFolder, child, refusal);
                kept = true;
            } else if (RemoveFolderTree(operations, child, childCanonical, ignored)) {
                kept = true;
            }
        } else {
            DelListedFile(operations, child.c_str(), entry.dwFileAttributes);
        }
    } while (FindNextEntry(operations.systemCalls, listing.Get(), entry));

    if (kept) {
        DebugTrace("Leaving %s in place: a refused folder inside it stays", folder.c_str());
        return true;
    }
    operations.DelEmptyDir(folder.c_str());
    return false;
}

// The longest folder the name calls can list: its pattern ("\\*.*" added) fits the path size.
bool NameCallsList(const std::string &folder)
{
    return WithoutTrailingSeparators(folder).size() + 4 < MAX_PATH;
}

std::string LastName(const std::string &path)
{
    size_t separator = path.rfind('\\');
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

PathRefusal BecameLink(const SystemCalls &calls, const OpenedEntry &opened)
{
    PathRefusal refusal;
    std::string where = FinalPathText(calls, opened);
    refusal.reason = "it was swapped for a link" +
                     (where.empty() ? std::string() : " to " + where) +
                     " while the removal ran";
    return refusal;
}

// An entry whose path the name calls cannot reach: left to them, as it always was.
bool RemoveEntryByName(CUninstallOperations &operations, const std::string &child,
                       const std::string &childCanonical, const OpenFolderEntry &listed)
{
    bool isFolder = (listed.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    bool isLink = (listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                  (listed.reparseTag == 0 || IsReparseTagNameSurrogate(listed.reparseTag));
    if (isLink) {
        PathRefusal refusal = isFolder ? FolderRefusal(operations.FolderRuleInputs(), child)
                                       : PathRefusal();
        if (!refusal.Refused()) {
            RemoveLink(operations, child, isFolder);
            return false;
        }
        Refuse(operations, kTargetLink, child, refusal);
        return true;
    }
    if (!isFolder) {
        DelListedFile(operations, child.c_str(), listed.attributes);
        return false;
    }
    DebugTrace("Trying dir %s", child.c_str());
    PathRefusal refusal = FolderInTreeRefusal(operations.FolderRuleInputs(), childCanonical);
    if (refusal.Refused()) {
        Refuse(operations, kTargetFolder, child, refusal);
        return true;
    }
    int ignored = kResultDone;
    return RemoveFolderTree(operations, child, childCanonical, ignored);
}

int RemoveEmptyFolder(CUninstallOperations &operations, const std::string &path,
                      OpenedEntry *opened);

bool RemoveOpenedTree(CUninstallOperations &operations, OpenedEntry &folder,
                      const std::string &canonical, int &result);

// One entry of a folder the walk holds open; true when a refusal kept something in place.
bool RemoveOpenedEntry(CUninstallOperations &operations, const OpenedEntry &folder,
                       const OpenFolderEntry &listed, const std::string &canonical)
{
    bool exact = true;
    std::string child = ChildPath(folder.path, listed, exact);
    std::string childCanonical = JoinPath(canonical, LastName(child));
    bool isFolder = (listed.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (exact && (child.size() >= MAX_PATH || (isFolder && !NameCallsList(child))))
        return RemoveEntryByName(operations, child, childCanonical, listed);
    bool listedLink = (listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                      (listed.reparseTag == 0 || IsReparseTagNameSurrogate(listed.reparseTag));

    const SystemCalls &calls = operations.systemCalls;
    OpenedEntry opened;
    DWORD error = 0;
    if (!OpenChild(calls, folder, listed, isFolder && !listedLink, opened, error)) {
        if (listedLink)
            return RemoveEntryByName(operations, child, childCanonical, listed);
        if (isFolder) {
            DebugTrace("Trying dir %s", child.c_str());
            DebugTrace("Error listing directory %s\\", child.c_str());
            operations.reporting.Entry(kTargetFolder, child, kOutcomeFailed, error);
            return false;
        }
        opened.handle.Close();
        return DelUnopenedFile(operations, opened, error) == kResultProtectedFolder;
    }
    bool openedFolder = (opened.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    bool openedLink = IsOpenedLink(opened);
    // A link as the listing gave it, which the open followed all the same: by name, as ever.
    if (listedLink && !openedLink) {
        opened.handle.Close();
        return RemoveEntryByName(operations, child, childCanonical, listed);
    }
    if (!openedLink && ReachedElsewhere(opened, listed)) {
        // The handle holds what a link put in the entry's place leads to: nothing of it goes.
        PathRefusal refusal = BecameLink(calls, opened);
        Refuse(operations, kTargetLink, child, refusal);
        return true;
    }
    if (listedLink || openedLink) {
        PathRefusal refusal =
            isFolder || openedFolder ? FolderRefusal(operations.FolderRuleInputs(), child)
                                     : PathRefusal();
        if (refusal.Refused()) {
            Refuse(operations, kTargetLink, child, refusal);
            return true;
        }
        RemoveLink(operations, child, isFolder || openedFolder, openedLink ? &opened : nullptr);
        return false;
    }
    if (!openedFolder)
        return DelOpenedFile(operations, opened) == kResultProtectedFolder;

    DebugTrace("Trying dir %s", child.c_str());
    PathRefusal refusal = FolderInTreeRefusal(operations.FolderRuleInputs(), childCanonical);
    if (refusal.Refused()) {
        Refuse(operations, kTargetFolder, child, refusal);
        return true;
    }
    if (!isFolder) {
        // A file when listed, a folder now: opened again with the right to list it.
        opened.handle.Close();
        if (!OpenChild(calls, folder, listed, true, opened, error) ||
            !(opened.attributes & FILE_ATTRIBUTE_DIRECTORY) || IsOpenedLink(opened) ||
            ReachedElsewhere(opened, listed)) {
            Refuse(operations, kTargetFolder, child, BecameLink(calls, opened));
            return true;
        }
    }
    int ignored = kResultDone;
    return RemoveOpenedTree(operations, opened, childCanonical, ignored);
}

// The walk below a folder the caller holds open and has judged, each entry opened through the
// folder's handle and judged by its own; the same results as the walk by name.
bool RemoveOpenedTree(CUninstallOperations &operations, OpenedEntry &folder,
                      const std::string &canonical, int &result)
{
    std::string folderPath = folder.path;
    if (!EndsWith(folderPath, "\\"))
        folderPath += '\\';
    std::vector<OpenFolderEntry> entries;
    if (!operations.systemCalls.listOpenFolder(folder.handle.Get(), folder.widePath.c_str(),
                                               &entries)) {
        DWORD error = GetLastError();
        DebugTrace("Error listing directory %s", folderPath.c_str());
        operations.reporting.Entry(kTargetFolder, WithoutTrailingSeparators(folderPath),
                                   kOutcomeFailed, error);
        result = kResultCannotListFolder;
        return false;
    }
    bool kept = false;
    for (const OpenFolderEntry &listed : entries)
        if (RemoveOpenedEntry(operations, folder, listed, canonical))
            kept = true;
    if (kept) {
        DebugTrace("Leaving %s in place: a refused folder inside it stays", folderPath.c_str());
        return true;
    }
    RemoveEmptyFolder(operations, folderPath, &folder);
    return false;
}

// The tree's top through a handle; false when it cannot be opened, for the walk by name to
// report as it always did.
bool RemoveTreeByHandle(CUninstallOperations &operations, const std::string &path,
                        const std::string &canonical, int &result)
{
    std::string named = WithoutTrailingSeparators(path);
    if (!RemovesByHandle(operations.systemCalls) || !NameCallsList(named))
        return false;
    OpenedEntry top;
    DWORD error = 0;
    if (!OpenPath(operations.systemCalls, named, true, top, error))
        return false;
    top.path = path;
    // What was judged by name may have been swapped since; the handle holds what is there now.
    if (IsOpenedLink(top)) {
        RemoveLink(operations, named, true, &top);
        result = kResultDone;
        return true;
    }
    if (!(top.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        top.handle.Close();
        ReportNotAFolder(operations, path);
        result = kResultNotAFolder;
        return true;
    }
    std::string finalPath = FinalPathText(operations.systemCalls, top);
    PathRefusal refusal;
    if (!finalPath.empty())
        refusal = FolderInTreeRefusal(operations.FolderRuleInputs(), finalPath);
    if (refusal.Refused()) {
        Refuse(operations, kTargetFolder, path, refusal);
        result = kResultProtectedFolder;
        return true;
    }
    RemoveOpenedTree(operations, top, canonical, result);
    return true;
}

// A folder item's target that is a junction or symbolic link goes as a link, whatever it points
// to (where it leads was judged before); true when the path is one. Asked of the name without
// its trailing separator: with one, the system answers for what a link points to.
bool RemovedAsLink(CUninstallOperations &operations, const std::string &folder)
{
    WIN32_FIND_DATAA own;
    if (!FindOwnEntry(operations.systemCalls, folder, own) || !IsLinkEntry(own))
        return false;
    RemoveLink(operations, WithoutTrailingSeparators(folder), true);
    return true;
}

// The rules a folder item's target must pass before anything is looked at: true, with the
// refusal logged and reported, when it may not be removed.
bool Refused(CUninstallOperations &operations, const std::string &folder)
{
    PathRefusal refusal = FolderRefusal(operations.FolderRuleInputs(), folder);
    if (!refusal.Refused())
        return false;
    Refuse(operations, kTargetFolder, folder, refusal);
    return true;
}

// What an if_empty folder holds: the entries this run queued for the restart, and the others,
// which keep it.
struct FolderContent {
    unsigned queued = 0;
    unsigned others = 0;
    std::string firstOther;
};

// Listed through the system-call table, so that a preview sees what it recorded removed as gone.
bool ListContent(CUninstallOperations &operations, const std::string &folder,
                 FolderContent &content, DWORD &error)
{
    WIN32_FIND_DATAA entry;
    COwnedListing listing(operations.systemCalls.findFirstFile((folder + "*.*").c_str(), &entry));
    if (!listing.Valid()) {
        error = GetLastError();
        return false;
    }
    do {
        if (strcmp(entry.cFileName, ".") == 0 || strcmp(entry.cFileName, "..") == 0)
            continue;
        if (operations.queuedForRestart.Holds(folder + entry.cFileName)) {
            ++content.queued;
        } else if (content.others++ == 0) {
            content.firstOther = entry.cFileName;
        }
    } while (operations.systemCalls.findNextFile(listing.Get(), &entry));
    return true;
}

std::string HeldContent(const FolderContent &content)
{
    std::string held = "not empty: it holds " + content.firstOther;
    if (content.others > 1)
        held += " and " + std::to_string(content.others - 1) +
                (content.others == 2 ? " more entry" : " more entries");
    return held;
}

// What both folder removals settle before they look inside: a refusal, a path that is no
// folder, a link removed as itself. False when the folder's content is still to be dealt with.
bool SettledBeforeContent(CUninstallOperations &operations, const std::string &folder,
                          int &result)
{
    // A relative name that leads to no folder from here names nothing a removal could reach:
    // it is reported as missing, as any other missing folder.
    std::string canonical;
    if (CanonicalPath(folder, canonical) == kPathRelative && !PathIsDirectoryA(folder.c_str())) {
        ReportNotAFolder(operations, folder);
        result = kResultNotAFolder;
        return true;
    }
    if (Refused(operations, folder)) {
        result = kResultProtectedFolder;
        return true;
    }
    if (!PathIsDirectoryA(folder.c_str())) {
        ReportNotAFolder(operations, folder);
        result = kResultNotAFolder;
        return true;
    }
    if (RemovedAsLink(operations, folder)) {
        result = kResultDone;
        return true;
    }
    return false;
}

}  // namespace

int CUninstallOperations::DelDir(const char *path)
{
    std::string folder = path;
    DebugTrace("Trying dir %s", folder.c_str());
    int settled = kResultDone;
    if (SettledBeforeContent(*this, folder, settled))
        return settled;
    std::string canonical;
    CanonicalPath(folder, canonical);
    int result = kResultDone;
    if (!RemoveTreeByHandle(*this, folder, canonical, result))
        RemoveFolderTree(*this, folder, canonical, result);
    return result;
}

int CUninstallOperations::DelDirIfEmpty(const char *path)
{
    std::string folder = path;
    DebugTrace("Trying dir %s if it is empty", folder.c_str());
    int settled = kResultDone;
    if (SettledBeforeContent(*this, folder, settled))
        return settled;
    if (!EndsWith(folder, "\\"))
        folder += '\\';

    FolderContent content;
    DWORD error = 0;
    if (!ListContent(*this, folder, content, error)) {
        DebugTrace("Error listing directory %s", folder.c_str());
        bool missing = IsMissingOrInvalidPath(error);
        reporting.Entry(kTargetFolder, WithoutTrailingSeparators(folder),
                        missing ? kOutcomeNotFound : kOutcomeFailed, error);
        return missing ? kResultNotAFolder : kResultCannotListFolder;
    }
    if (content.others > 0) {
        std::string held = HeldContent(content);
        DebugTrace("Keeping %s: %s", folder.c_str(), held.c_str());
        if (reporting.Watched()) {
            EntryReport entry;
            entry.kind = kTargetFolder;
            entry.path = WithoutTrailingSeparators(folder);
            entry.outcome = kOutcomeKept;
            entry.reason = held;
            reporting.Entry(entry);
        }
        return kResultFolderNotEmpty;
    }
    // What it holds waits for the restart; the folder, refused now, is queued after it, and the
    // system removes it then only if nothing else has come into it. An earlier item of this run
    // may have queued it already.
    if (content.queued > 0) {
        DebugTrace("%s holds only what waits for the restart", folder.c_str());
        if (queuedForRestart.Holds(folder)) {
            DebugTrace("%s already waits for the restart", folder.c_str());
            reporting.Entry(kTargetFolder, WithoutTrailingSeparators(folder), kOutcomeAtRestart,
                            ERROR_DIR_NOT_EMPTY, kRestartForContent);
            return kResultScheduledAtRestart;
        }
    }
    return DelEmptyDir(folder.c_str());
}

std::string CUninstallOperations::FolderHeldNow(const std::string &path)
{
    std::string folder = path;
    if (!EndsWith(folder, "\\"))
        folder += '\\';
    FolderContent content;
    DWORD error = 0;
    if (!ListContent(*this, folder, content, error) || content.others == 0)
        return std::string();
    return HeldContent(content);
}

int CUninstallOperations::DelEmptyDir(const char *path)
{
    return RemoveEmptyFolder(*this, path, nullptr);
}

namespace {

// DelEmptyDir, through the folder's handle where the walk holds one (it is closed here).
int RemoveEmptyFolder(CUninstallOperations &operations, const std::string &path,
                      OpenedEntry *opened)
{
    CItemReporting &reporting = operations.reporting;
    const SystemCalls &systemCalls = operations.systemCalls;
    std::string folder = path;
    DebugTrace("Trying empty dir %s", folder.c_str());
    std::string reported = WithoutTrailingSeparators(folder);
    if (!reporting.AboutToRemove(kTargetFolder, reported))
        return kResultNotSaved;

    BOOL cleared = opened != nullptr
                       ? systemCalls.clearOpenAttributes(opened->handle.Get(),
                                                         opened->widePath.c_str())
                       : systemCalls.setFileAttributes(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!cleared && IsMissingOrInvalidPath(GetLastError())) {
        DWORD error = GetLastError();
        DebugTrace("Failed in %s because of attributes", folder.c_str());
        reporting.Entry(kTargetFolder, reported, kOutcomeNotFound, error);
        return kResultNotFound;
    }
    BOOL removed = FALSE;
    if (opened != nullptr) {
        removed = systemCalls.deleteOpen(opened->handle.Get(), opened->widePath.c_str(), TRUE);
        DWORD failure = removed ? 0 : GetLastError();
        // The folder goes as its last handle closes.
        opened->handle.Close();
        SetLastError(failure);
    } else {
        removed = systemCalls.removeDirectory(folder.c_str());
    }
    if (removed) {
        DebugTrace("Succeded deleting empty dir %s", folder.c_str());
        reporting.Entry(kTargetFolder, reported, kOutcomeRemoved);
        return kResultDone;
    }
    DWORD error = GetLastError();
    if (IsMissingOrInvalidPath(error)) {
        DebugTrace("Failed in %s because of error %d", folder.c_str(), static_cast<int>(error));
        reporting.Entry(kTargetFolder, reported, kOutcomeNotFound, error);
        return kResultEmptyFolderRemovalFailed;
    }

    // Not empty (something inside waits for the restart), in use, or refused: the folder
    // follows its content at the next restart.
    DWORD queueError = 0;
    if (opened != nullptr && !opened->nameExact) {
        DebugTrace("Cannot queue %s for the restart: its name has no form in the code page",
                   folder.c_str());
        if (reporting.Watched()) {
            EntryReport entry;
            entry.kind = kTargetFolder;
            entry.path = reported;
            entry.outcome = kOutcomeFailed;
            entry.error = error;
            entry.reason = "its name has no form in the code page, so the restart cannot name it";
            reporting.Entry(entry);
        }
        return kResultScheduleFailed;
    }
    switch (operations.platformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
        queueError = operations.AddWininitDelete(folder.c_str());
        if (queueError != 0) {
            reporting.Entry(kTargetFolder, reported, kOutcomeFailed, queueError);
            return kResultScheduleFailed;
        }
        break;
    case VER_PLATFORM_WIN32_NT: {
        bool redirectionOff = false;
        std::string queued = RestartQueuePath(folder, redirectionOff);
        std::unique_ptr<CFileRedirectionOff> native(redirectionOff ? new CFileRedirectionOff()
                                                                   : nullptr);
        if (!systemCalls.moveFileEx(queued.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
            queueError = GetLastError();
            DebugTrace("MoveFileEx FAILED !!!!!!");
            reporting.Entry(kTargetFolder, reported, kOutcomeFailed, queueError);
            return kResultScheduleFailed;
        }
        break;
    }
    default:
        DebugTrace("Wrong OS!!!!!!!");
        reporting.Entry(kTargetFolder, reported, kOutcomeFailed);
        return kResultUnknownPlatform;
    }
    operations.restartNeeded = 1;
    operations.queuedForRestart.Add(folder);
    DebugTrace("Will delete empty dir %s after restart", folder.c_str());
    reporting.Entry(kTargetFolder, reported, kOutcomeAtRestart, error,
                    error == ERROR_DIR_NOT_EMPTY ? kRestartForContent : kRestartInUse);
    return kResultScheduledAtRestart;
}

}  // namespace
