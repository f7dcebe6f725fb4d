// Path text: the one place that says how a path's end, case and long form are read.
#include "PathText.h"

namespace {

typedef DWORD(WINAPI *LongPathFn)(LPCSTR shortPath, LPSTR longPath, DWORD room);

// Windows 98 and 2000 on. kernel32 is mapped into every process: asking it by name is safe.
LongPathFn LongPathLookup()
{
    static LongPathFn lookup = reinterpret_cast<LongPathFn>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetLongPathNameA")));
    return lookup;
}

// Where the root of the path ends: after "\" of "\..." or of "C:\...", else 0.
size_t RootLength(const std::string &path)
{
    if (!path.empty() && IsPathSeparator(path[0]))
        return 1;
    if (path.size() >= 3 && path[1] == ':' && IsPathSeparator(path[2]))
        return 3;
    return 0;
}

}  // namespace

std::string FoldedCase(const std::string &text)
{
    std::string folded = text;
    if (!folded.empty())
        CharLowerBuffA(&folded[0], static_cast<DWORD>(folded.size()));
    return folded;
}

std::string WithoutTrailingSeparators(std::string path)
{
    size_t root = RootLength(path);
    while (path.size() > root && IsPathSeparator(path[path.size() - 1]))
        path.erase(path.size() - 1);
    return path;
}

bool IsFoldedPathAtOrBelow(const std::string &inner, const std::string &outer)
{
    if (outer.empty() || inner.size() < outer.size() ||
        inner.compare(0, outer.size(), outer) != 0)
        return false;
    return inner.size() == outer.size() || outer[outer.size() - 1] == '\\' ||
           inner[outer.size()] == '\\';
}

bool IsPathAtOrBelow(const std::string &inner, const std::string &outer)
{
    return IsFoldedPathAtOrBelow(FoldedCase(inner), FoldedCase(outer));
}

std::string AskedLongForm(const std::string &path)
{
    LongPathFn lookup = LongPathLookup();
    if (path.find('~') == std::string::npos || lookup == nullptr)
        return std::string();
    return PathFrom([&path, lookup](char *room, DWORD size) {
        return lookup(path.c_str(), room, size);
    });
}
