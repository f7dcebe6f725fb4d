// Holding the way to what restore writes. The numbers compared are those of two handles
// opened the same way, so the 64-bit Windows' redirection of the system folder, which gives
// System32's handle SysWOW64's final path, moves both alike; and a host's symbolic link, which
// Wine follows even where a link is asked to be opened as itself, still shows as another
// file's number.
#include "RestoreWay.h"

#include "CanonicalPath.h"
#include "ComparablePaths.h"
#include "FinalPath.h"
#include "LinkEntries.h"
#include "OpenEntryCalls.h"
#include "WideRegistryExport.h"

namespace {

CRestoreWay *g_way = nullptr;

// What a write was refused with where a swap was found; restore names the folder itself.
const DWORD kSwapError = ERROR_ACCESS_DENIED;

const DWORD kAttributeBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                             FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                             FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::string FolderOf(const std::string &path)
{
    std::string trimmed = WithoutTrailingSeparators(path);
    size_t separator = trimmed.find_last_of('\\');
    if (separator == std::string::npos)
        return std::string();
    std::string folder = trimmed.substr(0, separator);
    return folder.size() == 2 && folder[1] == ':' ? folder + "\\" : folder;
}

std::wstring LastPart(const std::string &path)
{
    std::string trimmed = WithoutTrailingSeparators(path);
    std::string name = trimmed.substr(trimmed.find_last_of('\\') + 1);
    return CodePageToWide(name);
}

bool Guarded()
{
    return g_way != nullptr && RemovesByHandle(g_way->Base());
}

// Where nothing is held (the 9x family has no links to swap in), the calls restore was given.
const SystemCalls &Unguarded()
{
    return g_way != nullptr ? g_way->Base() : RealSystemCalls();
}

BOOL WINAPI GuardedCreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES security)
{
    if (!Guarded())
        return Unguarded().createDirectory(path, security);
    const SystemCalls &base = g_way->Base();
    const OpenedEntry *folder = g_way->Held(path);
    if (folder == nullptr)
        return FALSE;
    if (!base.createDirectory(path, security))
        return FALSE;
    if (g_way->IsEntryOf(*folder, path))
        return TRUE;
    // Made where the way leads now, and empty: it goes, and whatever was there stays.
    base.removeDirectory(path);
    g_way->NoteSwapped(FolderOf(path));
    SetLastError(kSwapError);
    return FALSE;
}

// A file made, or opened as it is, through the held folder's handle, where the system can and
// the name calls would take the name as it stands: nothing swapped above can lead that open
// elsewhere, so what it reached needs no comparing. The rest go by name and are compared.
bool OpensInside(const SystemCalls &base, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                 DWORD flags, HANDLE model, const std::wstring &name)
{
    return base.createFileIn != nullptr && security == nullptr && model == nullptr &&
           (flags & FILE_FLAG_BACKUP_SEMANTICS) == 0 &&
           (disposition == CREATE_NEW || disposition == OPEN_EXISTING) &&
           NameCallsTakeAsItIs(name.c_str());
}

HANDLE OpenInside(const OpenedEntry &folder, const std::wstring &name, LPCSTR path,
                  DWORD access, DWORD sharing, DWORD disposition, DWORD flags)
{
    const SystemCalls &base = g_way->Base();
    HANDLE opened = base.createFileIn(folder.handle.Get(), name.c_str(), path, access, sharing,
                                      disposition, flags);
    if (opened == INVALID_HANDLE_VALUE)
        return opened;
    DWORD said = GetLastError();
    // A file made is no link; one that was there and is one was opened as itself.
    if (disposition != CREATE_NEW) {
        DWORD attributes = 0, tag = 0;
        ULONGLONG id = 0;
        if (!base.openEntryAttributes(opened, &attributes, &tag, &id) ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            CloseHandle(opened);
            g_way->NoteSwapped(FolderOf(path));
            SetLastError(kSwapError);
            return INVALID_HANDLE_VALUE;
        }
    }
    g_way->WroteInto(folder);
    SetLastError(said);
    return opened;
}

HANDLE WINAPI GuardedCreateFile(LPCSTR path, DWORD access, DWORD sharing,
                                LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                HANDLE model)
{
    if (!Guarded())
        return Unguarded().createFile(path, access, sharing, security, disposition, flags,
                                            model);
    const SystemCalls &base = g_way->Base();
    const OpenedEntry *folder = g_way->Held(path);
    if (folder == nullptr)
        return INVALID_HANDLE_VALUE;
    std::wstring name = LastPart(path);
    if (OpensInside(base, security, disposition, flags, model, name))
        return OpenInside(*folder, name, path, access, sharing, disposition, flags);
    // Nothing is emptied before it is known to be the one meant: a file of the same name where
    // a swapped link leads keeps its bytes.
    bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    DWORD opening = disposition == CREATE_ALWAYS       ? OPEN_ALWAYS
                    : disposition == TRUNCATE_EXISTING ? OPEN_EXISTING
                                                       : disposition;
    // The right to delete lets a file made in the wrong place go again.
    HANDLE opened =
        base.createFile(path, access | DELETE, sharing, security, opening, flags, model);
    if (opened == INVALID_HANDLE_VALUE)
        return opened;
    bool existed = opening == OPEN_EXISTING ||
                   (opening == OPEN_ALWAYS && GetLastError() == ERROR_ALREADY_EXISTS);
    if (!g_way->IsEntryOf(*folder, path, opened)) {
        if (!existed) {
            base.deleteOpen(opened, CodePageToWide(path).c_str(), FALSE);
        }
        CloseHandle(opened);
        g_way->NoteSwapped(FolderOf(path));
        SetLastError(kSwapError);
        return INVALID_HANDLE_VALUE;
    }
    if (truncate && existed) {
        SetFilePointer(opened, 0, nullptr, FILE_BEGIN);
        base.setEndOfFile(opened);
    }
    // Overwriting gives the attributes asked for, marked for archiving, as making does.
    if (disposition == CREATE_ALWAYS && existed)
        base.setFileAttributes(path, (flags & kAttributeBits) | FILE_ATTRIBUTE_ARCHIVE);
    SetLastError(existed && disposition == CREATE_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return opened;
}

// A change by name alone: the name is asked first to lead to the entry of the held folder.
bool LeadsInside(LPCSTR path)
{
    const OpenedEntry *folder = g_way->Held(path);
    if (folder == nullptr)
        return false;
    if (g_way->IsEntryOf(*folder, path))
        return true;
    g_way->NoteSwapped(FolderOf(path));
    SetLastError(kSwapError);
    return false;
}

BOOL WINAPI GuardedSetFileAttributes(LPCSTR path, DWORD attributes)
{
    if (!Guarded())
        return Unguarded().setFileAttributes(path, attributes);
    return LeadsInside(path) && g_way->Base().setFileAttributes(path, attributes);
}

BOOL WINAPI GuardedDeleteFile(LPCSTR path)
{
    if (!Guarded())
        return Unguarded().deleteFile(path);
    return LeadsInside(path) && g_way->Base().deleteFile(path);
}

// The checks only look: opened with the right to read attributes alone, what another program
// holds open, or has made its current folder, is looked at all the same.
HANDLE LookAt(HANDLE parent, const wchar_t *name, BOOL)
{
    return OpenEntryToLookAt(parent, name);
}

// Whether b, opened as itself, is the file of number idA (0 where the file system gave none).
bool SameEntry(const SystemCalls &calls, ULONGLONG idA, HANDLE b)
{
    DWORD attributesB = 0, tagB = 0;
    ULONGLONG idB = 0;
    if (!calls.openEntryAttributes(b, &attributesB, &tagB, &idB))
        return false;
    // Where the file system numbers nothing, only a link can be told.
    bool link = (attributesB & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    return !link && (idA == 0 || idB == 0 || idA == idB);
}

}  // namespace

const char CRestoreWay::kSwappedText[] =
    "refused: a folder on its way was swapped for a junction or symbolic link while restore "
    "wrote, and nothing was written through it";

CRestoreWay::CRestoreWay(const SystemCalls &base) : base_(base), guarded_(base), looking_(base)
{
    looking_.openEntry = LookAt;
    guarded_.createDirectory = GuardedCreateDirectory;
    guarded_.createFile = GuardedCreateFile;
    guarded_.setFileAttributes = GuardedSetFileAttributes;
    guarded_.deleteFile = GuardedDeleteFile;
    g_way = this;
}

CRestoreWay::~CRestoreWay()
{
    if (g_way == this)
        g_way = nullptr;
}

std::string CRestoreWay::TakeSwapped()
{
    std::string swapped;
    swapped.swap(swapped_);
    return swapped;
}

void CRestoreWay::NoteSwapped(const std::string &path)
{
    swapped_ = path;
}

const OpenedEntry *CRestoreWay::Held(const std::string &path)
{
    std::string folder = FolderOf(path);
    std::string key = ComparablePath(folder);
    std::map<std::string, std::unique_ptr<OpenedEntry>>::iterator found = held_.find(key);
    if (found != held_.end())
        return found->second.get();
    std::unique_ptr<OpenedEntry> entry(new OpenedEntry);
    DWORD error = 0;
    std::string canonical;
    // Asked once it is open: a folder swapped before the opening shows on the way now.
    if (folder.empty() || CanonicalPath(path, canonical) != kPathFull) {
        SetLastError(ERROR_BAD_PATHNAME);
        return nullptr;
    }
    if (!OpenPath(looking_, folder, true, *entry, error)) {
        SetLastError(error);
        return nullptr;
    }
    std::string link = IsOpenedLink(*entry) ? folder : LinkOnTheWay(base_, canonical);
    if (!link.empty()) {
        NoteSwapped(link);
        SetLastError(kSwapError);
        return nullptr;
    }
    return (held_[key] = std::move(entry)).get();
}

bool CRestoreWay::IsEntryOf(const OpenedEntry &folder, const std::string &path, HANDLE opened)
{
    std::wstring name = LastPart(path);
    if (name.empty())
        return false;
    // Wine opens a host's folder link as its target either way: the folder's entry says what
    // it is. A file's is not looked up by its name: a link at the name shows in the entry
    // opened as itself below (Windows), or not even in the listing (a host's link to a file,
    // under Wine), and a link to a folder is never opened as a file.
    DWORD attributes = 0, tag = 0;
    ULONGLONG id = 0;
    if (!base_.openEntryAttributes(opened, &attributes, &tag, &id))
        return false;
    WIN32_FIND_DATAA listed;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && FindOwnEntry(base_, path, listed) &&
        IsLinkEntry(listed))
        return false;
    COwnedHandle entry(looking_.openEntry(folder.handle.Get(), name.c_str(), FALSE));
    return entry.Valid() && SameEntry(base_, id, entry.Get());
}

void CRestoreWay::WroteInto(const OpenedEntry &folder)
{
    wroteInto_.insert(&folder);
}

std::string CRestoreWay::MovedAside()
{
    std::string moved;
    for (const OpenedEntry *folder : wroteInto_) {
        COwnedHandle now(looking_.openEntry(nullptr, folder->widePath.c_str(), TRUE));
        DWORD attributes = 0, tag = 0;
        ULONGLONG id = 0;
        bool there = now.Valid() && base_.openEntryAttributes(now.Get(), &attributes, &tag, &id) &&
                     (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
                     (id == 0 || folder->fileId == 0 || id == folder->fileId);
        if (there)
            continue;
        moved = folder->path;
        // Let go: the next write there opens the name again, and meets what is there now.
        for (std::map<std::string, std::unique_ptr<OpenedEntry>>::iterator at = held_.begin();
             at != held_.end(); ++at) {
            if (at->second.get() == folder) {
                held_.erase(at);
                break;
            }
        }
    }
    wroteInto_.clear();
    return moved;
}

bool CRestoreWay::IsEntryOf(const OpenedEntry &folder, const std::string &path)
{
    OpenedEntry named;
    DWORD error = 0;
    return OpenPath(looking_, path, false, named, error) &&
           IsEntryOf(folder, path, named.handle.Get());
}
