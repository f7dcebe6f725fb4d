// File removal: at once when possible, else queued for the next restart.
#include <shlwapi.h>

#include <memory>
#include <string>

#include "DebugTrace.h"
#include "ListedFile.h"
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

// DelFile's steps; a file from a listing comes with its attributes, else it is looked at here.
int RemoveFile(CUninstallOperations &operations, const char *path, const DWORD *listedAttributes)
{
    CItemReporting &reporting = operations.reporting;
    std::string file = path;
    DebugTrace("Trying file %s", file.c_str());
    if (listedAttributes == nullptr) {
        PathRefusal refusal = FileRefusal(file);
        if (refusal.Refused()) {
            DebugTrace("Refusing to remove %s: %s", file.c_str(), refusal.Text().c_str());
            ReportRefusal(reporting, kTargetFile, file, refusal);
            return kResultProtectedFolder;
        }
    }

    RestartCause cause = kRestartInUse;
    DWORD refused = 0;
    size_t marker = file.find(kRestartOnlyMarker);
    if (marker != std::string::npos) {
        // A marked file is never looked at or deleted now: it goes straight to the queue.
        if (PrepareMarkedPath(file, marker) != kResultDone) {
            reporting.Entry(kTargetFile, file, kOutcomeNotFound);
            return kResultNotFound;
        }
        cause = kRestartByName;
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

}  // namespace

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
