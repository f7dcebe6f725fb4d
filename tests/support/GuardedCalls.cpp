// The guarded file calls behind GuardFileChanges.
#include "GuardedCalls.h"

namespace testsupport {

namespace {

// The guarded functions take no context argument, so the guard's state lives here, and
// GuardFileChanges sets all four variables anew together.
std::string allowedFolder;
GuardRules guardRules;
int changesOutside = 0;
std::vector<std::string> queued;

std::string WithoutTrailingSeparators(std::string text)
{
    while (!text.empty() && text[text.size() - 1] == '\\')
        text.erase(text.size() - 1);
    return text;
}

// The final path of the path, or of the nearest folder above it that is there; empty when the
// system cannot tell.
std::string Reached(const std::string &path)
{
    // Looked up at run time because systems before Windows Vista lack it. Without it the result is
    // empty, which Allowed counts as outside.
    typedef DWORD(WINAPI * FinalPathFn)(HANDLE, LPSTR, DWORD, DWORD);
    FinalPathFn finalPath = reinterpret_cast<FinalPathFn>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    std::string at = path;
    while (finalPath != nullptr && !at.empty()) {
        // Backup semantics let CreateFileA open folders too, and without the reparse-point flag it
        // follows links to their target.
        HANDLE file = CreateFileA(at.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char reached[2 * MAX_PATH];
            DWORD length = finalPath(file, reached, sizeof reached, 0);
            CloseHandle(file);
            if (length == 0 || length >= sizeof reached)
                return std::string();
            // For C:\a\link\new\x with only C:\a\link present, the loop stops at the link, and
            // "\new\x" is appended to the place it leads to.
            return std::string(reached, length) + path.substr(at.size());
        }
        size_t separator = at.find_last_of('\\');
        at = separator == std::string::npos ? std::string() : at.substr(0, separator);
    }
    return std::string();
}

bool Allowed(LPCSTR path)
{
    std::string text = path != nullptr ? path : "";
    // With this rule a link inside the folder that points elsewhere counts as outside, even when
    // the link itself is what would be deleted.
    if (guardRules.throughLinks)
        text = Reached(text);
    bool inside = IsAtOrBelow(text, allowedFolder);
    if (!inside)
        ++changesOutside;
    return inside;
}

BOOL WINAPI GuardedDeleteFile(LPCSTR path)
{
    return Allowed(path) ? DeleteFileA(path) : FALSE;
}

BOOL WINAPI GuardedRemoveDirectory(LPCSTR path)
{
    return Allowed(path) ? RemoveDirectoryA(path) : FALSE;
}

BOOL WINAPI GuardedSetFileAttributes(LPCSTR path, DWORD attributes)
{
    return Allowed(path) ? SetFileAttributesA(path, attributes) : FALSE;
}

BOOL WINAPI GuardedMoveFileEx(LPCSTR from, LPCSTR, DWORD)
{
    // Judged before the rule is looked at, so an outside path is counted even when the entry is
    // refused anyway. No move is ever passed on to the system.
    bool inside = Allowed(from);
    if (!guardRules.recordQueued)
        return FALSE;
    if (inside)
        queued.push_back(from);
    // With recording on, an outside entry also reports success; it shows up only in
    // ChangesOutside, not in the queue.
    return TRUE;
}

DWORD GuardedWininitDelete(const char *path)
{
    bool inside = Allowed(path);
    if (!guardRules.recordQueued)
        return ERROR_ACCESS_DENIED;
    if (inside)
        queued.push_back(path);
    return ERROR_SUCCESS;
}

}  // namespace

bool IsAtOrBelow(const std::string &path, const std::string &folder)
{
    std::string inner = WithoutTrailingSeparators(path);
    std::string outer = WithoutTrailingSeparators(folder);
    if (outer.empty() || inner.size() < outer.size() ||
        lstrcmpiA(inner.substr(0, outer.size()).c_str(), outer.c_str()) != 0)
        return false;
    // After an equal prefix the next character decides: for "C:\App" it is the one at index 6,
    // which must be a separator.
    return inner.size() == outer.size() || inner[outer.size()] == '\\';
}

void GuardFileChanges(SystemCalls &calls, const std::string &allowed, const GuardRules &rules)
{
    guardRules = rules;
    // Both sides must be in the same form: the system's final paths start with "\\?\", so an
    // unresolved folder would never match a resolved path.
    allowedFolder = rules.throughLinks ? Reached(allowed) : allowed;
    changesOutside = 0;
    queued.clear();
    calls.deleteFile = GuardedDeleteFile;
    calls.removeDirectory = GuardedRemoveDirectory;
    calls.setFileAttributes = GuardedSetFileAttributes;
    calls.moveFileEx = GuardedMoveFileEx;
    calls.addWininitDelete = GuardedWininitDelete;
}

int ChangesOutside()
{
    return changesOutside;
}

const std::vector<std::string> &QueuedChanges()
{
    return queued;
}

}  // namespace testsupport
