// Restoring files and folders: what is absent comes back; what exists stays unless forced,
// and each such skip is listed.
#include "RestorePaths.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "BackupFiles.h"
#include "BackupFolderRights.h"
#include "ComparablePaths.h"
#include "CanonicalPath.h"
#include "ContentHash.h"
#include "FinalPath.h"
#include "ProtectedFolders.h"
#include "RestartQueueEdit.h"
#include "RestoreJournal.h"
#include "RestoreScope.h"
#include "RestoreWay.h"
#include "UninstallOperations.h"

namespace {

const char kForceHint[] = "it exists (--force overwrites it)";

const char kLinkNow[] = "refused: it is a junction or symbolic link now, which restore does "
                        "not follow";
// The backup keeps no links: one inside it was put there, and could lead restore to copy from
// anywhere.
const char kLinkInBackup[] = "refused: its copy is a junction or symbolic link, which the backup "
                             "never holds";

// Nothing the run removed or saved was a link, and restore writes nothing through one: a link
// found where it puts something back was planted since.
bool IsLinkNow(const std::string &path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The comparable form of the folder a canonical path lies in.
std::string ParentKey(const std::string &canonical)
{
    return ComparablePath(canonical.substr(0, canonical.find_last_of('\\')));
}

// Whether the folder the path lies in was found, with its whole way down, free of links by
// this restore: from then on the held way answers for it, each write into it compared with the
// folder held open, and the look is not taken again for every file put back there.
bool WayKnownClear(const RestoreState &state, const std::string &path)
{
    std::string canonical;
    return CanonicalPath(path, canonical) == kPathFull &&
           state.clearFolders.count(ParentKey(canonical)) != 0;
}

// The first folder above the path, from the one below its root down, that is a link now;
// empty when none. The run removed nothing through a link, so one found higher up than what
// it removed was planted since, and would carry what restore writes anywhere. Each folder is
// judged by the entry its parent lists, not by opening it: the system folder a 32-bit process
// opens on 64-bit Windows ends in SysWOW64, and is still no link.
std::string RedirectedAbove(RestoreState &state, const std::string &path)
{
    std::string canonical;
    if (CanonicalPath(path, canonical) != kPathFull)
        return std::string();
    std::string parent = ParentKey(canonical);
    if (state.clearFolders.count(parent) != 0)
        return std::string();
    std::string link = LinkOnTheWay(*state.calls, canonical);
    if (!link.empty())
        return link;
    state.clearFolders.insert(parent);
    return std::string();
}

// The protected folder the file would go into where it is not the place the item's run took
// it from; empty when it may go there. A folder tree never lands in one: each of its folders
// is refused first when it is or holds one.
std::string ProtectedFolderOf(const RestoreState &state, const std::string &original,
                              const std::string &folder)
{
    std::string canonical;
    if (state.protectedFolders == nullptr || state.item == nullptr || folder.empty() ||
        CanonicalPath(FullLongPath(folder.size() == 2 ? folder + "\\" : folder), canonical) !=
            kPathFull)
        return std::string();
    std::string met = state.protectedFolders->Met(canonical);
    return met.empty() || IsRemovedFromThere(*state.item, original) ? std::string() : met;
}

// A write refused for a folder swapped on its way is named by that folder, as a link found
// before the write is.
void Fail(RestoreState &state, PartCounts &parts, const std::string &what, DWORD error)
{
    std::string swapped = state.way != nullptr ? state.way->TakeSwapped() : std::string();
    if (!swapped.empty())
        state.lines.push_back({kRestoreFailed, "folder " + swapped, CRestoreWay::kSwappedText});
    else
        state.lines.push_back({kRestoreFailed, what, "error " + std::to_string(error)});
    ++parts.failed;
}

// Makes the folder, and any missing one above it, each stamped later from its copy.
DWORD MakeOriginalFolders(RestoreState &state, const std::string &place,
                          const std::string &original)
{
    std::string folded = FoldedCase(original);
    if (state.presentFolders.count(folded) != 0)
        return ERROR_SUCCESS;
    DWORD attributes = GetFileAttributesA(original.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return ERROR_ALREADY_EXISTS;
        state.presentFolders.insert(folded);
        return ERROR_SUCCESS;
    }
    size_t placeSeparator = place.find_last_of('\\');
    std::string trimmed = WithoutTrailingSeparators(original);
    size_t originalSeparator = trimmed.find_last_of('\\');
    // A separator left at the end is a root's: nothing is above it.
    if (placeSeparator != std::string::npos && originalSeparator != std::string::npos &&
        originalSeparator + 1 < trimmed.size()) {
        std::string above = original.substr(0, originalSeparator);
        if (above.size() == 2 && above[1] == ':')
            above += '\\';
        DWORD made = MakeOriginalFolders(state, place.substr(0, placeSeparator), above);
        if (made != ERROR_SUCCESS)
            return made;
    }
    if (!state.calls->createDirectory(original.c_str(), nullptr))
        return GetLastError();
    state.presentFolders.insert(folded);
    state.madeFolders.push_back({original, JoinPath(state.backupFolder, place)});
    state.back.insert(ComparablePath(original));
    return ERROR_SUCCESS;
}

// copyAttributes, when the copy's listing gave them, spare asking for them again. inMadeFolder
// says restore made the file's folder itself: nothing was in it then, so the file is taken for
// absent without a look (a look for a missing name makes the system search the folder), and
// is made only where nothing is yet; one found there after all is judged as any file that is.
void RestoreFile(RestoreState &state, PartCounts &parts, const std::string &place,
                 const std::string &original, const char *kind,
                 DWORD copyAttributes = INVALID_FILE_ATTRIBUTES, bool inMadeFolder = false)
{
    std::string what = std::string(kind) + " " + original;
    size_t folderEnd = original.find_last_of('\\');
    std::string folderAbove = folderEnd == std::string::npos ? std::string()
                                                             : original.substr(0, folderEnd);
    // The listing of the copy's folder told its attributes already.
    bool copyIsLink = copyAttributes != INVALID_FILE_ATTRIBUTES
                          ? (copyAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
                          : IsLinkNow(JoinPath(state.backupFolder, place));
    if (copyIsLink) {
        state.lines.push_back({kRestoreFailed, what, kLinkInBackup});
        ++parts.failed;
        return;
    }
    DWORD attributes =
        inMadeFolder ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(original.c_str());
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    bool originalIsLink = exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    bool wayClear = WayKnownClear(state, original);
    if (originalIsLink || (!folderAbove.empty() && !wayClear && IsLinkNow(folderAbove))) {
        state.lines.push_back({kRestoreFailed, originalIsLink ? what : "folder " + folderAbove,
                               kLinkNow});
        ++parts.failed;
        return;
    }
    std::string redirected = wayClear ? std::string() : RedirectedAbove(state, original);
    if (!redirected.empty()) {
        state.lines.push_back({kRestoreFailed, "folder " + redirected, kLinkNow});
        ++parts.failed;
        return;
    }
    std::string protectedFolder = ProtectedFolderOf(state, original, folderAbove);
    if (!protectedFolder.empty()) {
        state.lines.push_back({kRestoreFailed, what,
                               "refused: the run removed no such file from the protected "
                               "folder " + protectedFolder});
        ++parts.failed;
        return;
    }
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        state.lines.push_back({kRestoreFailed, what, "a folder of that name is there"});
        ++parts.failed;
        return;
    }
    std::string comparable = ComparablePath(original);
    // A later item's folder tree held it too, and put it back already.
    if (exists && state.copied.count(comparable) != 0) {
        ++parts.alreadyBack;
        return;
    }
    // An earlier restore, stopped, was writing it: it may be cut short, and is written again
    // where it still holds the start of its copy and nothing else. A read-only one got its
    // attributes, which restore gives last, and is whole.
    bool unfinished = exists && (attributes & FILE_ATTRIBUTE_READONLY) == 0 &&
                      state.journal != nullptr && state.journal->Unfinished(comparable);
    if (exists && !unfinished && state.pendingMode) {
        ++parts.inPlace;
        return;
    }
    if (exists && !unfinished && state.queued.count(QueuedEntryOf(comparable)) != 0) {
        // Never removed, only queued: the file is the one saved, and only the queue entry goes.
        state.back.insert(comparable);
        ++parts.inPlace;
        return;
    }
    if (exists && !unfinished && !state.force) {
        state.lines.push_back({kKept, what, kForceHint});
        ++parts.kept;
        return;
    }
    size_t separator = place.find_last_of('\\');
    size_t originalSeparator = original.find_last_of('\\');
    std::string folder = original.substr(0, originalSeparator);
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';
    // Who could have written the copy is asked of the very file then read, open and shut to
    // writers, not of its name a moment before.
    std::string writer;
    CopyChecks checks;
    checks.admit = [&state, &writer](HANDLE source) {
        writer = state.trustBackup ? std::string() : BackupFileWriter(source);
        return writer.empty();
    };
    bool differs = false;
    checks.overItsOwnStart = unfinished && !state.force;
    checks.differs = &differs;
    // Only the copy the run made goes back: one changed since is no copy of what it removed.
    // Its digest is taken from the bytes that are then written, so the copy is read once.
    std::string copy = JoinPath(state.backupFolder, place);
    bool refused = false;
    DWORD result = CopyCheckedFile(
        copy, copyAttributes, original, exists, *state.calls,
        [&state, &place](const std::string &hash) { return ContentMatches(state, place, hash); },
        [&state, &place, &folder, &comparable, separator]() {
            DWORD made = MakeOriginalFolders(state, place.substr(0, separator), folder);
            if (made == ERROR_SUCCESS && state.journal != nullptr)
                state.journal->AboutToWrite(comparable);
            return made;
        },
        refused, checks);
    // Whatever stopped it, a file found there now is judged as one found before.
    if (inMadeFolder && (refused || result != ERROR_SUCCESS) &&
        GetFileAttributesA(original.c_str()) != INVALID_FILE_ATTRIBUTES) {
        RestoreFile(state, parts, place, original, kind, copyAttributes, false);
        return;
    }
    if (refused && !writer.empty()) {
        state.lines.push_back({kRestoreFailed, what, UntrustedText(writer)});
        ++parts.failed;
        return;
    }
    if (differs) {
        // Changed since the stop by someone else: theirs now, as any file found there is.
        state.lines.push_back({kKept, what, kForceHint});
        ++parts.kept;
        return;
    }
    if (refused) {
        state.lines.push_back({kRestoreFailed, what,
                               "refused: its copy is not the one the run saved (" + place + ")"});
        ++parts.failed;
        return;
    }
    if (result != ERROR_SUCCESS) {
        Fail(state, parts, what, result);
        return;
    }
    state.back.insert(comparable);
    state.copied.insert(comparable);
    ++parts.restored;
}

void RestoreTree(RestoreState &state, PartCounts &parts, const std::string &place,
                 const std::string &original)
{
    if (IsLinkNow(JoinPath(state.backupFolder, place))) {
        state.lines.push_back({kRestoreFailed, "folder " + original, kLinkInBackup});
        ++parts.failed;
        return;
    }
    if (IsLinkNow(original)) {
        state.lines.push_back({kRestoreFailed, "folder " + original, kLinkNow});
        ++parts.failed;
        return;
    }
    std::string redirected = RedirectedAbove(state, original);
    if (!redirected.empty()) {
        state.lines.push_back({kRestoreFailed, "folder " + redirected, kLinkNow});
        ++parts.failed;
        return;
    }
    // What such a folder's copy holds would land among the system's own files, in a place
    // the run took nothing from.
    std::string canonical;
    std::string met = state.protectedFolders != nullptr &&
                              CanonicalPath(FullLongPath(original), canonical) == kPathFull
                          ? state.protectedFolders->Met(canonical)
                          : std::string();
    if (!met.empty()) {
        state.lines.push_back({kRestoreFailed, "folder " + original,
                               "refused: it is or holds the protected folder " + met +
                                   ", which no run removes"});
        ++parts.failed;
        return;
    }
    size_t madeBefore = state.madeFolders.size();
    DWORD made = MakeOriginalFolders(state, place, original);
    if (made != ERROR_SUCCESS) {
        Fail(state, parts, "folder " + original, made);
        return;
    }
    bool madeHere = state.madeFolders.size() > madeBefore &&
                    state.madeFolders.back().first == original;
    // A folder is back once it is there; its queued removal goes with the content's.
    state.back.insert(ComparablePath(original));
    std::vector<WIN32_FIND_DATAA> entries;
    if (!ListFolder(JoinPath(state.backupFolder, place), entries)) {
        Fail(state, parts, "folder " + original, GetLastError());
        return;
    }
    for (const WIN32_FIND_DATAA &child : entries) {
        std::string childPlace = JoinPath(place, child.cFileName);
        std::string childOriginal = JoinPath(original, child.cFileName);
        if (child.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            RestoreTree(state, parts, childPlace, childOriginal);
        else
            RestoreFile(state, parts, childPlace, childOriginal, "file",
                        child.dwFileAttributes, madeHere);
    }
}

}  // namespace

PartCounts RestoreSavedFile(RestoreState &state, const std::string &place,
                            const std::string &original, const char *kind)
{
    PartCounts parts;
    RestoreFile(state, parts, place, original, kind);
    return parts;
}

PartCounts RestoreSavedFolder(RestoreState &state, const std::string &place,
                              const std::string &original)
{
    PartCounts parts;
    size_t before = state.madeFolders.size();
    RestoreTree(state, parts, place, original);
    parts.restored += state.madeFolders.size() - before;
    return parts;
}

void StampMadeFolders(RestoreState &state)
{
    std::vector<std::pair<std::string, std::string>> &made = state.madeFolders;
    std::stable_sort(made.begin(), made.end(),
                     [](const std::pair<std::string, std::string> &a,
                        const std::pair<std::string, std::string> &b) {
                         return a.first.size() > b.first.size();
                     });
    for (const std::pair<std::string, std::string> &folder : made) {
        PathStamp stamp;
        DWORD result = ReadStamp(folder.second, stamp)
                           ? ApplyFolderStamp(folder.first, stamp, *state.calls)
                           : GetLastError();
        std::string swapped =
            state.way != nullptr && result != ERROR_SUCCESS ? state.way->TakeSwapped() : "";
        if (!swapped.empty())
            state.lines.push_back(
                {kRestoreFailed, "folder " + swapped, CRestoreWay::kSwappedText});
        else if (result != ERROR_SUCCESS)
            state.lines.push_back({kRestoreFailed, "folder " + folder.first,
                                   "its attributes and times (error " +
                                       std::to_string(result) + ")"});
    }
    made.clear();
}
