// Folder removal: a whole tree, depth first, each folder right after its content.
#include <shlwapi.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DebugTrace.h"
#include "ListedFile.h"
#include "OwnedHandles.h"
#include "PathErrors.h"
#include "RestartQueuePath.h"
#include "UninstallOperations.h"
#include "Wow64.h"

namespace {

// The folders a script may name through a keyword but must never remove as a whole.
const char *const kProtectedKeywords[] = {
    "common_files",      "program_files",       "desktop_folder",
    "common_desktop",    "common_start_menu",   "common_start_menu_programs",
    "start_menu",        "start_menu_programs", "windows_folder",
    "windows_system_drivers", "windows_system",
    // The native twins of a 64-bit Windows, as this 32-bit process reaches them.
    "common_files64",    "program_files64",     "windows_system_drivers64",
    "windows_system64",
};

bool EndsWith(const std::string &text, const char *tail)
{
    size_t length = strlen(tail);
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

std::string WithoutTrailingSeparators(std::string path)
{
    while (!path.empty() && path[path.size() - 1] == '\\')
        path.erase(path.size() - 1);
    return path;
}

// The absolute form ("." and ".." resolved), without a trailing "\"; empty on failure.
std::string FullForm(const std::string &path)
{
    std::string full(MAX_PATH, '\0');
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, &full[0], nullptr);
    if (length >= MAX_PATH) {
        full.assign(length, '\0');
        length = GetFullPathNameA(path.c_str(), length, &full[0], nullptr);
    }
    if (length == 0 || length >= full.size())
        return std::string();
    full.resize(length);
    return WithoutTrailingSeparators(full);
}

// The 8.3 form of an existing folder, so C:\PROGRA~1 is known as Program Files; empty when
// the system gives none.
std::string ShortForm(const std::string &path)
{
    char shortPath[MAX_PATH];
    DWORD length = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    return WithoutTrailingSeparators(std::string(shortPath, length));
}

bool IsDriveOrShareRoot(const std::string &fullPath)
{
    if (fullPath.empty())
        return true;
    if (fullPath.size() == 2 && fullPath[1] == ':')
        return true;
    if (fullPath.compare(0, 2, "\\\\") == 0) {
        // \\server\share is the root of a share; a third part is a folder on it.
        size_t share = fullPath.find('\\', 2);
        return share == std::string::npos || fullPath.find('\\', share + 1) == std::string::npos;
    }
    return false;
}

// The folders the keywords name on this machine, looked up once for a whole tree.
class CProtectedFolders {
public:
    explicit CProtectedFolders(CUninstallOperations &operations)
    {
        // The lookups are a means here, not operations of the script: keep them out of the
        // log so the log shows the removal exactly as it happened.
        CTraceSilence quiet;
        bool programFilesKnown = false;
        for (const char *keyword : kProtectedKeywords) {
            std::string folder;
            if (operations.GetSpecialFolder(keyword, folder) != kResultDone || folder.empty())
                continue;
            programFilesKnown = programFilesKnown || strcmp(keyword, "program_files") == 0;
            Add(FullForm(folder));
            Add(ShortForm(folder));
        }
        // An installation folder then falls back to the usual Program Files (SetAppPath),
        // which must be as safe as the one the system names.
        if (!programFilesKnown) {
            Add(FullForm(kFallbackProgramFiles));
            Add(ShortForm(kFallbackProgramFiles));
        }
    }

    bool Contains(const std::string &path) const
    {
        std::string full = FullForm(path);
        if (full.empty())
            full = WithoutTrailingSeparators(path);
        if (IsDriveOrShareRoot(full))
            return true;
        std::string shortPath = ShortForm(path);
        for (const std::string &folder : folders_)
            if (lstrcmpiA(folder.c_str(), full.c_str()) == 0 ||
                (!shortPath.empty() && lstrcmpiA(folder.c_str(), shortPath.c_str()) == 0))
                return true;
        return false;
    }

private:
    void Add(const std::string &folder)
    {
        if (!folder.empty())
            folders_.push_back(folder);
    }

    std::vector<std::string> folders_;
};

// The protected folders are matched whole, so the folder met is the one the path stands for.
void ReportRefused(CUninstallOperations &operations, TargetKind kind, const std::string &path)
{
    if (!operations.reporting.Watched())
        return;
    EntryReport entry;
    entry.kind = kind;
    entry.path = WithoutTrailingSeparators(path);
    entry.outcome = kOutcomeRefused;
    std::string full = FullForm(path);
    entry.protectedTarget = full.empty() ? entry.path : full.size() == 2 ? full + "\\" : full;
    entry.reason = "a drive root or a system folder";
    operations.reporting.Entry(entry);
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

// A junction or symbolic link goes as a link: what it points to lies outside the tree.
void RemoveLink(CUninstallOperations &operations, const std::string &path, bool isFolder)
{
    DebugTrace("Removing link %s without following it", path.c_str());
    if (!operations.reporting.AboutToRemove(kTargetLink, path))
        return;
    BOOL removed = isFolder ? operations.systemCalls.removeDirectory(path.c_str())
                            : operations.systemCalls.deleteFile(path.c_str());
    DWORD error = removed ? 0 : GetLastError();
    if (removed)
        operations.shortcutTargets.Forget(path);
    else
        DebugTrace("Failed to remove link %s because of error %d", path.c_str(),
                   static_cast<int>(error));
    operations.reporting.Entry(kTargetLink, path, removed ? kOutcomeRemoved : kOutcomeFailed,
                               error);
}

// The walk below a folder already logged and known to exist.
int RemoveFolderTree(CUninstallOperations &operations, const std::string &path,
                     const CProtectedFolders &protectedFolders)
{
    std::string folder = path;
    if (!EndsWith(folder, "\\"))
        folder += '\\';
    // Checked on what is really listed: a bare "C:" becomes the root of the drive here.
    if (protectedFolders.Contains(folder)) {
        DebugTrace("Refusing to remove %s: a drive root or a system folder", path.c_str());
        ReportRefused(operations, kTargetFolder, folder);
        return kResultProtectedFolder;
    }

    WIN32_FIND_DATAA entry;
    COwnedListing listing(FindFirstFileA((folder + "*.*").c_str(), &entry));
    if (!listing.Valid()) {
        DWORD error = GetLastError();
        DebugTrace("Error listing directory %s", folder.c_str());
        operations.reporting.Entry(kTargetFolder, WithoutTrailingSeparators(folder),
                                   kOutcomeFailed, error);
        return kResultCannotListFolder;
    }
    do {
        std::string child = folder + entry.cFileName;
        if (EndsWith(child, "\\.") || EndsWith(child, "\\.."))
            continue;
        // The listing already tells what each entry is; no need to ask the system again.
        bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            RemoveLink(operations, child, isFolder);
        } else if (isFolder) {
            DebugTrace("Trying dir %s", child.c_str());
            RemoveFolderTree(operations, child, protectedFolders);
        } else {
            DelListedFile(operations, child.c_str(), entry.dwFileAttributes);
        }
    } while (FindNextFileA(listing.Get(), &entry));

    operations.DelEmptyDir(folder.c_str());
    return kResultDone;
}

// A folder item's target that is a junction or symbolic link goes as a link, whatever it points
// to; true when the path is one, with its result.
bool RemovedAsLink(CUninstallOperations &operations, const std::string &folder,
                   const CProtectedFolders &protectedFolders, int &result)
{
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    if (protectedFolders.Contains(folder)) {
        DebugTrace("Refusing to remove %s: a drive root or a system folder", folder.c_str());
        ReportRefused(operations, kTargetLink, folder);
        result = kResultProtectedFolder;
        return true;
    }
    RemoveLink(operations, WithoutTrailingSeparators(folder), true);
    result = kResultDone;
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

}  // namespace

int CUninstallOperations::DelDir(const char *path)
{
    std::string folder = path;
    DebugTrace("Trying dir %s", folder.c_str());
    if (!PathIsDirectoryA(folder.c_str())) {
        ReportNotAFolder(*this, folder);
        return kResultNotAFolder;
    }

    CProtectedFolders protectedFolders(*this);
    int result = kResultDone;
    if (RemovedAsLink(*this, folder, protectedFolders, result))
        return result;
    return RemoveFolderTree(*this, folder, protectedFolders);
}

int CUninstallOperations::DelDirIfEmpty(const char *path)
{
    std::string folder = path;
    DebugTrace("Trying dir %s if it is empty", folder.c_str());
    if (!PathIsDirectoryA(folder.c_str())) {
        ReportNotAFolder(*this, folder);
        return kResultNotAFolder;
    }

    CProtectedFolders protectedFolders(*this);
    int result = kResultDone;
    if (RemovedAsLink(*this, folder, protectedFolders, result))
        return result;
    if (!EndsWith(folder, "\\"))
        folder += '\\';
    if (protectedFolders.Contains(folder)) {
        DebugTrace("Refusing to remove %s: a drive root or a system folder", path);
        ReportRefused(*this, kTargetFolder, folder);
        return kResultProtectedFolder;
    }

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

int CUninstallOperations::DelEmptyDir(const char *path)
{
    std::string folder = path;
    DebugTrace("Trying empty dir %s", folder.c_str());
    std::string reported = WithoutTrailingSeparators(folder);
    if (!reporting.AboutToRemove(kTargetFolder, reported))
        return kResultNotSaved;

    if (!systemCalls.setFileAttributes(folder.c_str(), FILE_ATTRIBUTE_NORMAL) &&
        IsMissingOrInvalidPath(GetLastError())) {
        DWORD error = GetLastError();
        DebugTrace("Failed in %s because of attributes", folder.c_str());
        reporting.Entry(kTargetFolder, reported, kOutcomeNotFound, error);
        return kResultNotFound;
    }
    if (systemCalls.removeDirectory(folder.c_str())) {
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
    switch (platformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
        queueError = AddWininitDelete(folder.c_str());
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
    restartNeeded = 1;
    queuedForRestart.Add(folder);
    DebugTrace("Will delete empty dir %s after restart", folder.c_str());
    reporting.Entry(kTargetFolder, reported, kOutcomeAtRestart, error,
                    error == ERROR_DIR_NOT_EMPTY ? kRestartForContent : kRestartInUse);
    return kResultScheduledAtRestart;
}
