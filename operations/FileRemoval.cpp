// File removal: at once when possible, else queued for the next restart.
#include <shlwapi.h>

#include <memory>
#include <string>

#include "DebugTrace.h"
#include "ListedFile.h"
#include "OpenedEntries.h"
#include "PathErrors.h"
#include "PathGuard.h"
#include "RestartQueuePath.h"
#include "UninstallOperations.h"
#include "Wow64.h"

namespace {

// Asks for "remove at the next restart only"; the first occurrence is cut out of the path.
const char kRestartOnlyMarker[] = "#####";
const size_t kRestartOnlyMarkerLength = sizeof kRestartOnlyMarker - 1;

// Room for the short form of a marked file's folder.
const DWORD kShortFolderRoom = 255;

// Turns a marked path into the path to queue: marker cut out, folder in its short form so the
// entry survives on systems that only read 8.3 names at boot. Result 0 or kResultNotFound.
int PrepareMarkedPath(std::string &path, size_t marker)
{
    DebugTrace("%s is a special file to be deleted after restart", path.c_str());
    path.erase(marker, kRestartOnlyMarkerLength);
    DebugTrace("The file has been renamed:%s", path.c_str());

    size_t lastSeparator = path.rfind('\\');
    if (lastSeparator == std::string::npos) {
        DebugTrace("%s is not a valid path", path.c_str());
        return kResultNotFound;
    }
    std::string folder = path.substr(0, lastSeparator);
    char shortFolder[kShortFolderRoom];
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetShortPathNameA(folder.c_str(), shortFolder, kShortFolderRoom);
    if (length == 0 || length >= kShortFolderRoom) {
        // A short form that does not fit sets no error of its own.
        DWORD error = length == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW;
        DebugTrace("GetShortPath (%s) failed with error %d", folder.c_str(),
                   static_cast<int>(error));
        return kResultNotFound;
    }
    path = std::string(shortFolder, length) + path.substr(lastSeparator);
    return kResultDone;
}

// Read-only, hidden and system files refuse deletion until their attributes go.
const DWORD kAttributesInTheWay =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Queues a file the deletion could not take now, as DelFile always did.
int QueueRefused(CUninstallOperations &operations, const std::string &file, DWORD refused,
                 RestartCause cause)
{
    CItemReporting &reporting = operations.reporting;
    DebugTrace("Will delete %s the hard way after restart", file.c_str());
    DWORD queueError = 0;
    int queued = operations.ScheduleRemovalAtRestart(file.c_str(), &queueError);
    if (queued == kResultScheduledAtRestart) {
        reporting.Entry(kTargetFile, file, kOutcomeAtRestart, refused, cause);
    } else if (reporting.Watched()) {
        EntryReport entry;
        entry.path = file;
        entry.outcome = kOutcomeFailed;
        entry.error = queueError;
        if (queued == kResultUnknownPlatform)
            entry.reason = "no restart-time removal on an unknown Windows family";
        reporting.Entry(entry);
    }
    return queued;
}

// The deletion of a file the caller holds open and has judged: what was opened is what goes.
// listed is false for a script's own item, whose attributes are always reset first.
int RemoveOpenedFile(CUninstallOperations &operations, OpenedEntry &opened, bool listed)
{
    CItemReporting &reporting = operations.reporting;
    const std::string &file = opened.path;
    const SystemCalls &calls = operations.systemCalls;
    bool clear = !listed || (opened.attributes & kAttributesInTheWay) != 0;
    if (clear && !calls.clearOpenAttributes(opened.handle.Get(), opened.widePath.c_str())) {
        DWORD error = GetLastError();
        if (IsMissingOrInvalidPath(error)) {
            reporting.Entry(kTargetFile, file, kOutcomeNotFound, error);
            return kResultNotFound;
        }
    }
    BOOL deleted = calls.deleteOpen(opened.handle.Get(), opened.widePath.c_str(), FALSE);
    DWORD refused = deleted ? 0 : GetLastError();
    // The file goes as its last handle closes.
    opened.handle.Close();
    if (deleted) {
        operations.shortcutTargets.Forget(file);
        DebugTrace("Succeeded deleting %s", file.c_str());
        reporting.Entry(kTargetFile, file, kOutcomeRemoved);
        return kResultDone;
    }
    if (IsMissingOrInvalidPath(refused)) {
        reporting.Entry(kTargetFile, file, kOutcomeNotFound, refused);
        return kResultNotFound;
    }
    return QueueRefusedByName(operations, opened, refused);
}

// A script's file item, opened as itself (a link at the end not followed) and deleted through
// that handle.
int RemoveFileItemByHandle(CUninstallOperations &operations, const std::string &file)
{
    OpenedEntry opened;
    DWORD error = 0;
    if (!OpenPath(operations.systemCalls, file, false, opened, error)) {
        if (IsMissingOrInvalidPath(error)) {
            operations.reporting.Entry(kTargetFile, file, kOutcomeNotFound, error);
            return kResultNotFound;
        }
        return QueueRefused(operations, file, error, kRestartInUse);
    }
    opened.path = file;
    if ((opened.attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsOpenedLink(opened)) {
        if (operations.reporting.Watched()) {
            EntryReport entry;
            entry.path = file;
            entry.outcome = kOutcomeFailed;
            entry.reason = "a folder, not a file";
            operations.reporting.Entry(entry);
        }
        return kResultIsAFolder;
    }
    return RemoveOpenedFile(operations, opened, false);
}

// A name's form the rules refuse, logged and reported.
bool Refused(CItemReporting &reporting, const std::string &file)
{
    PathRefusal refusal = FileRefusal(file);
    if (!refusal.Refused())
        return false;
    DebugTrace("Refusing to remove %s: %s", file.c_str(), refusal.Text().c_str());
    ReportRefusal(reporting, kTargetFile, file, refusal);
    return true;
}

// DelFile's steps; a file from a listing comes with its attributes, else it is looked at here.
int RemoveFile(CUninstallOperations &operations, const char *path, const DWORD *listedAttributes)
{
    CItemReporting &reporting = operations.reporting;
    std::string file = path;
    DebugTrace("Trying file %s", file.c_str());
    RestartCause cause = kRestartInUse;
    DWORD refused = 0;
    size_t marker = file.find(kRestartOnlyMarker);
    if (marker != std::string::npos) {
        // A marked file is never looked at or deleted now: it goes straight to the queue. The
        // marker is cut out first, so the rules below judge the name that would be queued.
        if (PrepareMarkedPath(file, marker) != kResultDone) {
            reporting.Entry(kTargetFile, file, kOutcomeNotFound);
            return kResultNotFound;
        }
        cause = kRestartByName;
    }
    if (listedAttributes == nullptr && Refused(reporting, file))
        return kResultProtectedFolder;

    if (marker != std::string::npos) {
        if (!reporting.AboutToRemove(kTargetFile, file))
            return kResultNotSaved;
    } else {
        if (listedAttributes == nullptr && PathIsDirectoryA(file.c_str())) {
            if (reporting.Watched()) {
                EntryReport entry;
                entry.path = file;
                entry.outcome = kOutcomeFailed;
                entry.reason = "a folder, not a file";
                reporting.Entry(entry);
            }
            return kResultIsAFolder;
        }
        if (!reporting.AboutToRemove(kTargetFile, file))
            return kResultNotSaved;
        if (listedAttributes == nullptr && RemovesByHandle(operations.systemCalls) &&
            file.size() < MAX_PATH)
            return RemoveFileItemByHandle(operations, file);
        // Clearing costs as much as the deletion itself, so a listed file with none of those
        // attributes is spared it; a missing one then fails the deletion the same way.
        bool clear = listedAttributes == nullptr || (*listedAttributes & kAttributesInTheWay) != 0;
        if (clear &&
            !operations.systemCalls.setFileAttributes(file.c_str(), FILE_ATTRIBUTE_NORMAL)) {
            DWORD error = GetLastError();
            if (IsMissingOrInvalidPath(error)) {
                reporting.Entry(kTargetFile, file, kOutcomeNotFound, error);
                return kResultNotFound;
            }
        }
        if (operations.systemCalls.deleteFile(file.c_str())) {
            operations.shortcutTargets.Forget(file);
            DebugTrace("Succeeded deleting %s", file.c_str());
            reporting.Entry(kTargetFile, file, kOutcomeRemoved);
            return kResultDone;
        }
        refused = GetLastError();
        if (IsMissingOrInvalidPath(refused)) {
            reporting.Entry(kTargetFile, file, kOutcomeNotFound, refused);
            return kResultNotFound;
        }
    }
    return QueueRefused(operations, file, refused, cause);
}

}  // namespace

int QueueRefusedByName(CUninstallOperations &operations, const OpenedEntry &opened,
                       DWORD refused)
{
    if (opened.nameExact)
        return QueueRefused(operations, opened.path, refused, kRestartInUse);
    // The restart finds files by name only, and this one has none in the code page.
    DebugTrace("Cannot queue %s for the restart: its name has no form in the code page",
               opened.path.c_str());
    if (operations.reporting.Watched()) {
        EntryReport entry;
        entry.path = opened.path;
        entry.outcome = kOutcomeFailed;
        entry.error = refused;
        entry.reason = "its name has no form in the code page, so the restart cannot name it";
        operations.reporting.Entry(entry);
    }
    return kResultScheduleFailed;
}

int DelUnopenedFile(CUninstallOperations &operations, const OpenedEntry &opened, DWORD error)
{
    DebugTrace("Trying file %s", opened.path.c_str());
    if (!operations.reporting.AboutToRemove(kTargetFile, opened.path))
        return kResultNotSaved;
    if (IsMissingOrInvalidPath(error)) {
        operations.reporting.Entry(kTargetFile, opened.path, kOutcomeNotFound, error);
        return kResultNotFound;
    }
    return QueueRefusedByName(operations, opened, error);
}

int DelOpenedFile(CUninstallOperations &operations, OpenedEntry &opened)
{
    DebugTrace("Trying file %s", opened.path.c_str());
    if (!operations.reporting.AboutToRemove(kTargetFile, opened.path))
        return kResultNotSaved;
    return RemoveOpenedFile(operations, opened, true);
}

int CUninstallOperations::DelFile(const char *path)
{
    return RemoveFile(*this, path, nullptr);
}

int DelListedFile(CUninstallOperations &operations, const char *path, DWORD listedAttributes)
{
    return RemoveFile(operations, path, &listedAttributes);
}

int CUninstallOperations::ScheduleRemovalAtRestart(const char *path, DWORD *error)
{
    bool queued = false;
    DWORD failure = 0;
    switch (platformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
        failure = AddWininitDelete(path);
        queued = failure == 0;
        break;
    case VER_PLATFORM_WIN32_NT: {
        bool redirectionOff = false;
        std::string queuedPath = RestartQueuePath(path, redirectionOff);
        std::unique_ptr<CFileRedirectionOff> native(redirectionOff ? new CFileRedirectionOff()
                                                                   : nullptr);
        queued = systemCalls.moveFileEx(queuedPath.c_str(), nullptr,
                                        MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
        if (!queued)
            failure = GetLastError();
        break;
    }
    default:
        return kResultUnknownPlatform;
    }
    if (!queued) {
        if (error != nullptr)
            *error = failure;
        return kResultScheduleFailed;
    }
    restartNeeded = 1;
    queuedForRestart.Add(path);
    return kResultScheduledAtRestart;
}

DWORD CUninstallOperations::AddWininitDelete(const char *path)
{
    return systemCalls.addWininitDelete(path);
}
