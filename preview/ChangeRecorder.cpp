// The recording calls. Each answers with what the real call would return during a run, so the
// primitives take the path they take in a run: a file that exists and is free is "deleted", a
// file in use refuses and goes to the restart queue, a folder is only "removed" once everything
// in it was, and what was "removed" is gone for every later call. What each item comes to is
// reported by the operations themselves, exactly as in a run.
#include "ChangeRecorder.h"

#include <cstring>

#include "AnsiText.h"
#include "BackupFiles.h"
#include "ComparablePaths.h"
#include "DeletionOpen.h"
#include "LoadingProcesses.h"
#include "OwnedHandles.h"
#include "PathText.h"
#include "RecordingTable.h"
#include "RegistryReader.h"
#include "RegistryViewDeletion.h"
#include "RestartQueueFormat.h"

namespace {

std::string ProgramOf(const char *commandLine)
{
    std::string line = commandLine != nullptr ? commandLine : "";
    if (!line.empty() && line[0] == '"') {
        size_t end = line.find('"', 1);
        return line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    return line.substr(0, line.find(' '));
}

// Windows tries the name as given and, without an extension, with ".exe" added.
DWORD FindProgram(const std::string &program)
{
    DWORD attributes = GetFileAttributesA(program.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    DWORD error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_ACCESS_DENIED;
    size_t name = program.find_last_of('\\');
    if (program.find('.', name == std::string::npos ? 0 : name) == std::string::npos) {
        std::string withExtension = program + ".exe";
        attributes = GetFileAttributesA(withExtension.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return 0;
    }
    return error;
}

typedef HANDLE(WINAPI *ReOpenFileFn)(HANDLE file, DWORD access, DWORD sharing, DWORD flags);

// Windows Vista and later; kernel32 is in every process, so nothing is loaded to ask.
ReOpenFileFn ReOpenCall()
{
    static const ReOpenFileFn reopen =
        LookupFunction<ReOpenFileFn>(GetModuleHandleA("kernel32.dll"), "ReOpenFile");
    return reopen;
}

// The path as the recorder keeps it: in the code page, a stand-in for what it cannot hold.
std::string Narrowed(const wchar_t *path)
{
    std::string text;
    WideToCodePage(path != nullptr ? path : L"", CP_ACP, VER_PLATFORM_WIN32_NT, text);
    if (text.compare(0, 8, "\\\\?\\UNC\\") == 0)
        return "\\\\" + text.substr(8);
    if (text.compare(0, 4, "\\\\?\\") == 0)
        return text.substr(4);
    return text;
}

}  // namespace

CChangeRecorder::CChangeRecorder(CUninstallOperations &operations) : operations_(operations)
{
    operations_.systemCalls = RecordingSystemCalls();
    operations_.AddObserver(this);
    SetActiveRecorder(this);
}

CChangeRecorder::~CChangeRecorder()
{
    operations_.RemoveObserver(this);
    // The operations object keeps the recording table: without a recorder it refuses every
    // call, so nothing recorded before can turn into a real change afterwards.
    if (ActiveRecorder() == this)
        SetActiveRecorder(nullptr);
}

void CChangeRecorder::OnAboutToRemove(const RemovalTarget &target)
{
    if (target.kind == kTargetValue)
        valueKey_ = Comparable(target.root, target.subKey, target.view);
}

void CChangeRecorder::OnProcessStopped(const std::string &moduleName, DWORD)
{
    std::string stopped = moduleName;
    if (!stopped.empty())
        CharUpperBuffA(&stopped[0], static_cast<DWORD>(stopped.size()));
    stoppedNames_.insert(stopped);
}

std::string CChangeRecorder::Comparable(HKEY root, const std::string &subKey, REGSAM view) const
{
    // Another user's HKCU is that user's hive, whose handle no root label names.
    const UserProfile *user = operations_.userProfile;
    std::string comparable = user != nullptr && root == user->hive
                                 ? ComparableKey("HKU\\" + user->hiveName, subKey)
                                 : ComparableKey(root, subKey);
    if (!(view & KEY_WOW64_64KEY))
        return comparable;
    // A mark on the root, so that what lies below either view is told apart as well.
    size_t separator = comparable.find('\\');
    return comparable.substr(0, separator) + "@64" +
           (separator == std::string::npos ? std::string() : comparable.substr(separator));
}

bool CChangeRecorder::IsRemoved(const std::string &comparable) const
{
    for (std::string path = comparable;;) {
        if (removed_.count(path) != 0)
            return true;
        size_t separator = path.rfind('\\');
        if (separator == std::string::npos || separator == 0)
            return false;
        path.erase(separator);
    }
}

DWORD CChangeRecorder::AttributesUnlessRemoved(LPCSTR path, const std::string &comparable) const
{
    if (IsRemoved(comparable)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    auto listed = listedAttributes_.find(comparable);
    if (listed != listedAttributes_.end())
        return listed->second;
    return GetFileAttributesA(path);
}

void CChangeRecorder::Served(const std::string &comparable, const WIN32_FIND_DATAA &entry)
{
    listedAttributes_[comparable] = entry.dwFileAttributes;
    WalkedFile &walked = walked_[comparable];
    walked.attributes = entry.dwFileAttributes;
    walked.size = (static_cast<unsigned long long>(entry.nFileSizeHigh) << 32) |
                  entry.nFileSizeLow;
    walked.sized = true;
}

bool CChangeRecorder::Walked(const std::string &comparable, WalkedFile &file) const
{
    auto known = walked_.find(comparable);
    if (known == walked_.end())
        return false;
    file = known->second;
    return true;
}

bool CChangeRecorder::ListedContent(const std::string &comparable, bool &holdsSomething) const
{
    auto listed = listedContent_.find(comparable);
    if (listed == listedContent_.end())
        return false;
    holdsSomething = false;
    for (const std::string &entry : listed->second)
        holdsSomething = holdsSomething || !IsRemoved(entry);
    return true;
}

DWORD CChangeRecorder::DeletionBlocked(const std::string &path, bool folder) const
{
    DWORD blocked = OpenAsDeletionDoes(path.c_str(), folder);
    // Windows 9x itself documents no delete sharing: where the system refuses the sharing asked
    // for rather than a holder, no holder keeps the deletion back by not sharing it.
    if (blocked == ERROR_INVALID_PARAMETER && operations_.platformId != VER_PLATFORM_WIN32_NT)
        return 0;
    return blocked;
}

DWORD CChangeRecorder::LoadedByRunningProgram(const std::string &path,
                                              const std::string &comparable, DWORD attributes,
                                              HANDLE opened, WalkedFile *walked) const
{
    // A program or library a process has loaded cannot be deleted, though it can be opened for
    // deletion; it can never be opened for writing. A read-only file cannot either, until the
    // run clears its attributes: for such a file the question stays open.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return 0;
    bool ntFamily = operations_.platformId == VER_PLATFORM_WIN32_NT;
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | (ntFamily ? FILE_SHARE_DELETE : 0);
    // Opened again from the run's handle, the file is not looked up by its path once more.
    ReOpenFileFn reopen = opened != INVALID_HANDLE_VALUE ? ReOpenCall() : nullptr;
    // A holder that lets the file be read and written lets it be written: where the backup
    // shares as this open does, one open answers its question as well, the common case.
    if (reopen != nullptr && walked != nullptr && share == ReadSharing()) {
        COwnedHandle both(reopen(opened, GENERIC_READ | GENERIC_WRITE, share, 0));
        if (both.Valid()) {
            // Asked of the run's handle, which the system has already looked at, not of the new.
            DWORD high = 0;
            DWORD low = GetFileSize(opened, &high);
            if (low != INVALID_FILE_SIZE || GetLastError() == NO_ERROR) {
                walked->size = (static_cast<unsigned long long>(high) << 32) | low;
                walked->sized = true;
                walked->readable = true;
            }
            return 0;
        }
    }
    COwnedHandle handle(reopen != nullptr
                            ? reopen(opened, GENERIC_WRITE, share, 0)
                            : CreateFileA(path.c_str(), GENERIC_WRITE, share, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.Valid())
        return 0;
    if (GetLastError() != ERROR_SHARING_VIOLATION)
        return 0;
    // Someone holds it against writing only: deletion still works. Otherwise it waits unless
    // every process that loaded it is one the run stops first (by its program's name on the
    // NT family, by any of its modules' names on the 9x family, as the run finds them).
    for (const LoadingProcess &process : ProcessesLoading(comparable, operations_.platformId)) {
        bool stopped = stoppedNames_.count(process.programName) != 0;
        if (!ntFamily)
            for (const std::string &module : process.moduleNames)
                stopped = stopped || stoppedNames_.count(module) != 0;
        if (!stopped)
            return ERROR_ACCESS_DENIED;
    }
    return 0;
}

BOOL CChangeRecorder::SetFileAttributesCall(LPCSTR path)
{
    return AttributesUnlessRemoved(path, ComparablePath(path)) != INVALID_FILE_ATTRIBUTES;
}

BOOL CChangeRecorder::DeleteFileCall(LPCSTR path)
{
    std::string comparable = ComparablePath(path);
    DWORD attributes = AttributesUnlessRemoved(path, comparable);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A link goes by itself, whatever holds its target. A file nobody holds is the common case:
    // one open that asks for writing as well answers both questions then, and a file that went
    // missing since its listing fails it as the deletion would.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        !OpensForEverything(path, comparable, attributes) &&
        OpenAsDeletionDoes(path, false, GENERIC_WRITE) != 0) {
        DWORD blocked = DeletionBlocked(path, false);
        if (blocked == 0)
            blocked = LoadedByRunningProgram(path, comparable, attributes);
        if (blocked != 0) {
            SetLastError(blocked);
            return FALSE;
        }
    }
    removed_.insert(comparable);
    return TRUE;
}

bool CChangeRecorder::OpensForEverything(const std::string &path, const std::string &comparable,
                                         DWORD attributes)
{
    COwnedHandle handle(CreateFileA(path.c_str(), kDeletionAccess | GENERIC_WRITE | GENERIC_READ,
                                    ReadSharing(), nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid())
        return false;
    WalkedFile &walked = walked_[comparable];
    walked.attributes = attributes;
    // A listed file's size came with its listing; only a file named alone is asked.
    DWORD high = 0;
    DWORD low = walked.sized ? 0 : GetFileSize(handle.Get(), &high);
    if (!walked.sized && (low != INVALID_FILE_SIZE || GetLastError() == NO_ERROR)) {
        walked.size = (static_cast<unsigned long long>(high) << 32) | low;
        walked.sized = true;
    }
    walked.readable = walked.sized;
    return true;
}

BOOL CChangeRecorder::RemoveDirectoryCall(LPCSTR path)
{
    std::string comparable = ComparablePath(path);
    DWORD attributes = AttributesUnlessRemoved(path, comparable);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // A link goes by itself, whatever lies where it points.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        removed_.insert(comparable);
        return TRUE;
    }

    std::string folder = WithoutTrailingSeparators(path);
    bool holdsSomething = false;
    if (ListedContent(comparable, holdsSomething)) {
        if (holdsSomething) {
            SetLastError(ERROR_DIR_NOT_EMPTY);
            return FALSE;
        }
    } else if (DWORD listed = ListingHolds(folder)) {
        SetLastError(listed);
        return FALSE;
    }
    DWORD blocked = DeletionBlocked(folder, true);
    if (blocked != 0) {
        SetLastError(blocked);
        return FALSE;
    }
    removed_.insert(comparable);
    return TRUE;
}

DWORD CChangeRecorder::ListingHolds(const std::string &folder) const
{
    WIN32_FIND_DATAA entry;
    COwnedListing listing(FindFirstFileA(JoinPath(folder, "*.*").c_str(), &entry));
    if (listing.Valid()) {
        bool empty = true;
        do {
            if (strcmp(entry.cFileName, ".") == 0 || strcmp(entry.cFileName, "..") == 0)
                continue;
            if (!IsRemoved(ComparablePath(JoinPath(folder, entry.cFileName))))
                empty = false;
        } while (empty && FindNextFileA(listing.Get(), &entry));
        // The folder is opened for deletion next; the listing must not hold it then.
        listing.Close();
        if (!empty)
            return ERROR_DIR_NOT_EMPTY;
    }
    return 0;
}

BOOL CChangeRecorder::MoveFileExCall(LPCSTR, LPCSTR to, DWORD flags)
{
    if (to != nullptr || !(flags & MOVEFILE_DELAY_UNTIL_REBOOT)) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    // The queue is a value of the session manager's key: without the right to write it the
    // real call fails.
    COwnedKey key;
    LONG opened =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManagerKey, 0, KEY_SET_VALUE, key.Receive());
    if (opened != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(opened));
        return FALSE;
    }
    return TRUE;
}

DWORD CChangeRecorder::AddWininitDeleteCall(const char *)
{
    return 0;
}

DWORD CChangeRecorder::DeleteKeyCall(HKEY root, LPCSTR subKey, REGSAM view)
{
    std::string comparable = Comparable(root, subKey, view);
    if (IsRemoved(comparable))
        return ERROR_FILE_NOT_FOUND;
    // The access the real deletion needs.
    COwnedKey key;
    LONG opened = OpenRegistryKey(root, subKey, kKeyDeletionAccess | view, key);
    if (opened != ERROR_SUCCESS)
        return static_cast<DWORD>(opened);
    removed_.insert(comparable);
    return ERROR_SUCCESS;
}

LONG CChangeRecorder::DeleteValueCall(HKEY key, LPCSTR valueName)
{
    // A run cannot open a key it deleted before, nor delete one value twice.
    std::string value = valueKey_ + '\x01' + FoldedCase(valueName != nullptr ? valueName : "");
    if (IsRemoved(valueKey_) || removedValues_.count(value) != 0)
        return ERROR_FILE_NOT_FOUND;
    LONG queried = RegQueryValueExA(key, valueName, nullptr, nullptr, nullptr, nullptr);
    if (queried != ERROR_SUCCESS)
        return queried;
    removedValues_.insert(value);
    return ERROR_SUCCESS;
}

BOOL CChangeRecorder::TerminateProcessCall()
{
    // The process keeps running; the operations name it once this returns.
    return TRUE;
}

BOOL CChangeRecorder::CreateProcessCall(LPSTR commandLine, LPPROCESS_INFORMATION processInfo)
{
    DWORD missing = FindProgram(ProgramOf(commandLine));
    if (missing != 0) {
        SetLastError(missing);
        return FALSE;
    }
    // No process, so no handles: the dispatcher then neither waits nor closes anything.
    if (processInfo != nullptr)
        memset(processInfo, 0, sizeof *processInfo);
    return TRUE;
}

BOOL CChangeRecorder::WriteProfileStringCall(LPCSTR section, LPCSTR key, LPCSTR value)
{
    // Only a deletion is expected; anything else is refused, as the table refuses it unrecorded.
    if (value != nullptr || section == nullptr || key == nullptr) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    return TRUE;
}

bool CChangeRecorder::SkipRemoved(HANDLE listing, LPWIN32_FIND_DATAA entry, BOOL found)
{
    OpenListing &open = listings_[listing];
    while (found) {
        if (strcmp(entry->cFileName, ".") == 0 || strcmp(entry->cFileName, "..") == 0)
            return true;
        std::string comparable = ComparablePath(open.folder + "\\" + entry->cFileName);
        if (!IsRemoved(comparable)) {
            Served(comparable, *entry);
            open.served.push_back(comparable);
            return true;
        }
        found = FindNextFileA(listing, entry);
    }
    if (open.whole)
        listedContent_[ComparablePath(open.folder)].swap(open.served);
    // A handle the system hands out again later names another listing.
    listings_.erase(listing);
    return false;
}

HANDLE CChangeRecorder::FindFirstFileCall(LPCSTR pattern, LPWIN32_FIND_DATAA entry)
{
    std::string folder = pattern != nullptr ? pattern : "";
    size_t separator = folder.find_last_of('\\');
    folder.erase(separator == std::string::npos ? 0 : separator);
    if (!folder.empty() && IsRemoved(ComparablePath(folder))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE listing = FindFirstFileA(pattern, entry);
    if (listing == INVALID_HANDLE_VALUE)
        return listing;
    OpenListing &open = listings_[listing];
    open.folder = folder;
    // A pattern that picks some entries tells nothing of the folder's whole content.
    const std::string all = "\\*.*";
    std::string named = pattern != nullptr ? pattern : "";
    open.whole = !folder.empty() && named.size() == folder.size() + all.size() &&
                 named.compare(folder.size(), all.size(), all) == 0;
    open.served.clear();
    if (!SkipRemoved(listing, entry, TRUE)) {
        FindClose(listing);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return listing;
}

BOOL CChangeRecorder::FindNextFileCall(HANDLE listing, LPWIN32_FIND_DATAA entry)
{
    if (SkipRemoved(listing, entry, FindNextFileA(listing, entry)))
        return TRUE;
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
}

LONG CChangeRecorder::CountKeyContentCall(HKEY root, const char *subKey, REGSAM view,
                                          DWORD *subKeys, DWORD *values)
{
    std::string comparable = Comparable(root, subKey != nullptr ? subKey : "", view);
    if (IsRemoved(comparable))
        return ERROR_FILE_NOT_FOUND;
    COwnedKey key;
    LONG opened = RegOpenKeyExA(root, subKey, 0, KEY_READ | view, key.Receive());
    if (opened != ERROR_SUCCESS)
        return opened;
    *subKeys = 0;
    *values = 0;
    std::string name;
    for (DWORD index = 0;; ++index) {
        LONG listed = SubKeyNameAt(key.Get(), index, name);
        if (listed == ERROR_NO_MORE_ITEMS)
            break;
        if (listed != ERROR_SUCCESS)
            return listed;
        if (!IsRemoved(comparable + "\\" + FoldedCase(name)))
            ++*subKeys;
    }
    for (DWORD index = 0;; ++index) {
        LONG listed = ValueNameAt(key.Get(), index, name);
        if (listed == ERROR_NO_MORE_ITEMS)
            break;
        if (listed != ERROR_SUCCESS)
            return listed;
        std::string value = comparable + '\x01' + FoldedCase(name);
        if (removedValues_.count(value) == 0)
            ++*values;
    }
    return ERROR_SUCCESS;
}

BOOL CChangeRecorder::ListOpenFolderCall(HANDLE folder, const wchar_t *path,
                                         std::vector<OpenFolderEntry> *entries)
{
    std::string named = WithoutTrailingSeparators(Narrowed(path));
    if (IsRemoved(ComparablePath(named))) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::vector<OpenFolderEntry> listed;
    if (!RealSystemCalls().listOpenFolder(folder, path, &listed))
        return FALSE;
    std::vector<std::string> content;
    for (const OpenFolderEntry &entry : listed) {
        std::string name;
        WideToCodePage(entry.name, CP_ACP, VER_PLATFORM_WIN32_NT, name);
        std::string comparable = ComparablePath(named + "\\" + name);
        if (IsRemoved(comparable))
            continue;
        entries->push_back(entry);
        content.push_back(comparable);
    }
    listedContent_[ComparablePath(named)].swap(content);
    return TRUE;
}

BOOL CChangeRecorder::ClearOpenAttributesCall(HANDLE, const wchar_t *path)
{
    if (IsRemoved(ComparablePath(Narrowed(path)))) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

void CChangeRecorder::DescribedCall(HANDLE entry, DWORD attributes)
{
    described_[entry] = attributes;
}

BOOL CChangeRecorder::DeleteOpenCall(HANDLE entry, const wchar_t *path, BOOL folder)
{
    std::string named = WithoutTrailingSeparators(Narrowed(path));
    std::string comparable = ComparablePath(named);
    if (IsRemoved(comparable)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    DWORD attributes = 0;
    auto described = described_.find(entry);
    if (described != described_.end()) {
        attributes = described->second;
        described_.erase(described);
    } else {
        DWORD tag = 0;
        ULONGLONG fileId = 0;
        if (!RealSystemCalls().openEntryAttributes(entry, &attributes, &tag, &fileId))
            return FALSE;
    }
    // The handle was opened for deletion beside whoever holds the entry, so only what holds a
    // deletion back after the open is left to ask: content still there, or a loaded program.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        removed_.insert(comparable);
        return TRUE;
    }
    if (folder) {
        bool holdsSomething = false;
        if (!ListedContent(comparable, holdsSomething)) {
            std::vector<OpenFolderEntry> content;
            if (!ListOpenFolderCall(entry, path, &content))
                return FALSE;
            holdsSomething = !content.empty();
        }
        if (holdsSomething) {
            SetLastError(ERROR_DIR_NOT_EMPTY);
            return FALSE;
        }
    } else {
        WalkedFile &walked = walked_[comparable];
        walked.attributes = attributes;
        DWORD blocked = LoadedByRunningProgram(named, comparable, attributes, entry, &walked);
        if (blocked != 0) {
            SetLastError(blocked);
            return FALSE;
        }
    }
    removed_.insert(comparable);
    return TRUE;
}
