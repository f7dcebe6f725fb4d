// The paths a run queued, kept in the forms the file system treats as one: a marked file is
// queued below the short form of its folder, a listing names it by its long one.
#include "QueuedForRestart.h"

#include <windows.h>

#include "PathText.h"

namespace {

// Full, without trailing separators, in the code page's lower case, as names are compared.
std::string Comparable(const std::string &path)
{
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    std::string text = length > 0 && length < MAX_PATH ? std::string(full, length) : path;
    return FoldedCase(WithoutTrailingSeparators(text));
}

std::string ShortForm(const std::string &path)
{
    char shortPath[MAX_PATH];
    DWORD length = GetShortPathNameA(path.c_str(), shortPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    return std::string(shortPath, length);
}

}  // namespace

void CQueuedForRestart::Add(const std::string &path)
{
    paths_.insert(Comparable(path));
    std::string shortPath = ShortForm(path);
    if (!shortPath.empty())
        paths_.insert(Comparable(shortPath));
}

bool CQueuedForRestart::Holds(const std::string &path) const
{
    if (paths_.empty())
        return false;
    if (paths_.count(Comparable(path)) != 0)
        return true;
    std::string shortPath = ShortForm(path);
    return !shortPath.empty() && paths_.count(Comparable(shortPath)) != 0;
}
