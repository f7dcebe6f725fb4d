// Listing entries with their reparse tag, and the test of a link on that tag.
#include "LinkEntries.h"

#include <string>

#include "OwnedHandles.h"
#include "PathText.h"

namespace {

// No reparse point carries tag 0; Wine leaves the field as it was and gives none at all.
const DWORD kNoTagGiven = 0;

}  // namespace

HANDLE FindFirstEntry(const SystemCalls &calls, const char *pattern, WIN32_FIND_DATAA &entry)
{
    entry.dwReserved0 = kNoTagGiven;
    return calls.findFirstFile(pattern, &entry);
}

bool FindNextEntry(const SystemCalls &calls, HANDLE listing, WIN32_FIND_DATAA &entry)
{
    entry.dwReserved0 = kNoTagGiven;
    return calls.findNextFile(listing, &entry) != FALSE;
}

bool IsLinkEntry(const WIN32_FIND_DATAA &entry)
{
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    return entry.dwReserved0 == kNoTagGiven || IsReparseTagNameSurrogate(entry.dwReserved0);
}

bool FindOwnEntry(const SystemCalls &calls, const std::string &path, WIN32_FIND_DATAA &entry)
{
    // A root has no entry of its own to find.
    std::string own = WithoutTrailingSeparators(path);
    if (own.empty() || IsPathSeparator(own[own.size() - 1]))
        return false;
    COwnedListing listing(FindFirstEntry(calls, own.c_str(), entry));
    return listing.Valid();
}
