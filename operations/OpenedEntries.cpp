// Opening files and folders for removal, and telling from the handle what each one is.
#include "OpenedEntries.h"

#include <vector>

#include "AnsiText.h"
#include "CanonicalPath.h"

namespace {

// Enough for any path in the "\\?\" form.
const DWORD kFinalPathRoom = 32768;

// Converts in two passes, one to measure and one to fill. Empty text and a failed conversion both
// come back as an empty string, so a caller cannot tell them apart.
std::wstring Widened(const std::string &text)
{
    // MultiByteToWideChar treats a source length of zero as an error, so empty text is answered
    // before the call.
    if (text.empty())
        return std::wstring();
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0],
                            length);
    return wide;
}

std::wstring FinalPathOf(const SystemCalls &calls, HANDLE handle)
{
    if (calls.getFinalPathNameW == nullptr)
        return std::wstring();
    std::vector<wchar_t> buffer(kFinalPathRoom);
    DWORD length = calls.getFinalPathNameW(handle, buffer.data(), kFinalPathRoom, 0);
    // On success the call returns the length without the terminator; when the buffer is too small
    // it returns the size needed instead. A value of 32768 or more therefore means the buffer
    // holds no path.
    if (length == 0 || length >= kFinalPathRoom)
        return std::wstring();
    return std::wstring(buffer.data(), length);
}

// Fills in what the open handle refers to. On failure it also closes the handle, so callers can
// return at once without cleaning up.
bool Described(const SystemCalls &calls, OpenedEntry &entry, DWORD &error)
{
    if (!calls.openEntryAttributes(entry.handle.Get(), &entry.attributes, &entry.reparseTag,
                                   &entry.fileId)) {
        // Read before Close, which may overwrite the thread's last error.
        error = GetLastError();
        entry.handle.Close();
        return false;
    }
    return true;
}

}  // namespace

bool RemovesByHandle(const SystemCalls &calls)
{
    // One missing call is enough for false, since opening, listing, clearing attributes and
    // deleting are all needed.
    return calls.openEntry != nullptr && calls.openEntryAttributes != nullptr &&
           calls.listOpenFolder != nullptr && calls.clearOpenAttributes != nullptr &&
           calls.deleteOpen != nullptr;
}

bool OpenPath(const SystemCalls &calls, const std::string &path, bool folder, OpenedEntry &entry,
              DWORD &error)
{
    // The system reads the name as the name calls would (dots, blanks, "..") once, here; the
    // "\\?\" form then takes it as it stands.
    std::wstring wide = Widened(path);
    // The system's own form of "\\?\", which the full-path call would take for a folder name.
    if (wide.compare(0, 4, L"\\??\\") == 0)
        wide = L"\\\\?\\" + wide.substr(4);
    DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::vector<wchar_t> full(length + 1);
    if (length == 0 || GetFullPathNameW(wide.c_str(), length + 1, full.data(), nullptr) == 0) {
        error = GetLastError();
        return false;
    }
    std::wstring resolved = full.data();
    // The prefixed forms must be tested first because they too begin with two backslashes.
    // Otherwise "C:\App\a.txt" becomes "\\?\C:\App\a.txt", and "\\server\share\a" becomes
    // "\\?\UNC\server\share\a".
    if (resolved.compare(0, 4, L"\\\\?\\") == 0 || resolved.compare(0, 4, L"\\\\.\\") == 0)
        entry.widePath = resolved;
    else if (resolved.compare(0, 2, L"\\\\") == 0)
        entry.widePath = L"\\\\?\\UNC\\" + resolved.substr(2);
    else
        entry.widePath = L"\\\\?\\" + resolved;
    entry.path = path;
    entry.handle = COwnedHandle(calls.openEntry(nullptr, entry.widePath.c_str(), folder));
    if (!entry.handle.Valid()) {
        error = GetLastError();
        return false;
    }
    if (!Described(calls, entry, error))
        return false;
    // An empty answer here does not fail the open; FinalPathText asks again later.
    entry.finalPath = FinalPathOf(calls, entry.handle.Get());
    return true;
}

std::string ChildPath(const std::string &folderPath, const OpenFolderEntry &listed, bool &exact)
{
    std::string name;
    exact = WideToCodePage(listed.name, CP_ACP, VER_PLATFORM_WIN32_NT, name);
    std::string shortName;
    // The short name is tried only when the long one has no exact form; if both fail, exact stays
    // false.
    if (!exact && !listed.shortName.empty() &&
        WideToCodePage(listed.shortName, CP_ACP, VER_PLATFORM_WIN32_NT, shortName)) {
        name = shortName;
        exact = true;
    }
    std::string path = folderPath;
    // A drive root already ends in a backslash: "C:\" gives "C:\a", while "C:\App" gives
    // "C:\App\a".
    if (path.empty() || path[path.size() - 1] != '\\')
        path += '\\';
    return path + name;
}

bool OpenChild(const SystemCalls &calls, const OpenedEntry &parent, const OpenFolderEntry &listed,
               bool folder, OpenedEntry &child, DWORD &error)
{
    child.path = ChildPath(parent.path, listed, child.nameExact);
    child.widePath = parent.widePath;
    if (child.widePath.empty() || child.widePath[child.widePath.size() - 1] != L'\\')
        child.widePath += L'\\';
    child.widePath += listed.name;
    // Opened by the listed wide name relative to the parent's handle, so characters lost in
    // child.path do not affect which entry is opened.
    child.handle =
        COwnedHandle(calls.openEntry(parent.handle.Get(), listed.name.c_str(), folder));
    if (!child.handle.Valid()) {
        error = GetLastError();
        return false;
    }
    return Described(calls, child, error);
}

bool IsOpenedLink(const OpenedEntry &entry)
{
    if (!(entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // A reparse point whose tag is zero counts as a link. Otherwise the tag's name surrogate bit
    // decides: junctions and symbolic links carry it, while reparse points that do not stand for
    // another name lack it.
    return entry.reparseTag == 0 || IsReparseTagNameSurrogate(entry.reparseTag);
}

bool ReachedElsewhere(const OpenedEntry &child, const OpenFolderEntry &listed)
{
    // Zero on either side means the number is unknown and gives false: 41 against 42 is a swap, 0
    // against 42 is not.
    return listed.fileId != 0 && child.fileId != 0 && listed.fileId != child.fileId;
}

std::string FinalPathText(const SystemCalls &calls, const OpenedEntry &entry)
{
    std::string text;
    // Works on a copy because the entry is const; a path asked for here is not kept, so the next
    // call asks again.
    std::wstring finalPath = entry.finalPath;
    if (finalPath.empty() && entry.handle.Valid())
        finalPath = FinalPathOf(calls, entry.handle.Get());
    if (finalPath.empty())
        return text;
    WideToCodePage(finalPath, CP_ACP, VER_PLATFORM_WIN32_NT, text);
    std::string canonical;
    return CanonicalPath(text, canonical) == kPathFull ? canonical : std::string();
}
