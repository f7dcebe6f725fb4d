// Paths and registry keys in the form used to compare them and to tell what lies inside what.
#include "ComparablePaths.h"

#include "UninstallOperations.h"

namespace {

typedef DWORD(WINAPI *GetLongPathNameFn)(LPCSTR shortPath, LPSTR longPath, DWORD size);

// Windows 98 and 2000 on; NT 4 has no long-name lookup.
GetLongPathNameFn LongPathLookup()
{
    static GetLongPathNameFn lookup = reinterpret_cast<GetLongPathNameFn>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("kernel32.dll"),
                                                "GetLongPathNameA")));
    return lookup;
}

std::string CallWithRoom(const std::string &path, bool longForm)
{
    std::string result(MAX_PATH, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD length = 0;
        if (longForm) {
            GetLongPathNameFn lookup = LongPathLookup();
            if (lookup == nullptr)
                return std::string();
            length = lookup(path.c_str(), &result[0], static_cast<DWORD>(result.size()));
        } else {
            length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(result.size()),
                                      &result[0], nullptr);
        }
        if (length == 0)
            return std::string();
        if (length < result.size()) {
            result.resize(length);
            return result;
        }
        result.assign(length + 1, '\0');
    }
    return std::string();
}


}  // namespace

std::string LowerCased(const std::string &text)
{
    std::string lowered = text;
    if (!lowered.empty())
        CharLowerBuffA(&lowered[0], static_cast<DWORD>(lowered.size()));
    return lowered;
}


std::string WithoutTrailingSeparators(std::string text)
{
    while (text.size() > 1 && text[text.size() - 1] == '\\')
        text.erase(text.size() - 1);
    return text;
}

// The program a command line starts: its quoted first part, or up to the first blank.


std::string FullLongPath(const std::string &path)
{
    std::string full = CallWithRoom(path, false);
    if (full.empty())
        full = path;
    std::string longForm = CallWithRoom(full, true);
    return longForm.empty() ? full : longForm;
}

std::string ComparablePath(const std::string &path)
{
    return LowerCased(WithoutTrailingSeparators(FullLongPath(path)));
}

std::string RootLabel(HKEY root)
{
    return RegistryRootLabel(root);
}

std::string ComparableKey(HKEY root, const std::string &subKey)
{
    return ComparableKey(RootLabel(root), subKey);
}

std::string ComparableKey(const std::string &rootLabel, const std::string &subKey)
{
    std::string key = rootLabel + "\\";
    for (char c : subKey) {
        char separator = c == '/' ? '\\' : c;
        if (separator == '\\' && key[key.size() - 1] == '\\')
            continue;
        key += separator;
    }
    return LowerCased(WithoutTrailingSeparators(key));
}

bool IsInside(const std::string &inner, const std::string &outer)
{
    if (inner.size() < outer.size() || inner.compare(0, outer.size(), outer) != 0)
        return false;
    return inner.size() == outer.size() || inner[outer.size()] == '\\' ||
           outer[outer.size() - 1] == '\\';
}

