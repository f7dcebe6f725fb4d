// The final path of a file or folder, and the search for links on its way where there is none.
#include "FinalPath.h"

#include <windows.h>

#include <vector>

#include "CanonicalPath.h"
#include "LinkEntries.h"
#include "OwnedHandles.h"

namespace {

// Enough for any path the tool can reach through the ANSI calls, with the "\\?\" in front.
const DWORD kFinalPathRoom = 32768;

}  // namespace

bool FinalPathOf(const SystemCalls &calls, const std::string &path, std::string &finalPath)
{
    if (calls.getFinalPathName == nullptr)
        return false;
    // No access asked: only the name is wanted, and the open must not stand in anyone's way.
    COwnedHandle file(CreateFileA(path.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.Valid())
        return false;
    std::vector<char> buffer(kFinalPathRoom);
    DWORD length = calls.getFinalPathName(file.Get(), buffer.data(), kFinalPathRoom, 0);
    if (length == 0 || length >= kFinalPathRoom)
        return false;
    return CanonicalPath(std::string(buffer.data(), length), finalPath) == kPathFull;
}

std::string LinkOnTheWay(const SystemCalls &calls, const std::string &canonical)
{
    // From the first folder below the root to the parent of the path.
    size_t start = canonical.compare(0, 2, "\\\\") == 0 ? canonical.find('\\', 2) : 2;
    if (start == std::string::npos)
        return std::string();
    if (canonical.compare(0, 2, "\\\\") == 0)
        start = canonical.find('\\', start + 1);
    for (size_t at = start; at != std::string::npos && at + 1 < canonical.size();) {
        size_t next = canonical.find('\\', at + 1);
        if (next == std::string::npos)
            break;
        std::string folder = canonical.substr(0, next);
        WIN32_FIND_DATAA entry;
        if (FindOwnEntry(calls, folder, entry) && IsLinkEntry(entry))
            return folder;
        at = next;
    }
    return std::string();
}
