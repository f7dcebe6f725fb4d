// Paths and registry keys in the form used to compare them and to tell what lies inside what.
#include "ComparablePaths.h"

#include "RegistryRoots.h"

std::string FullLongPath(const std::string &path)
{
    std::string full = PathFrom([&path](char *room, DWORD size) {
        return GetFullPathNameA(path.c_str(), size, room, nullptr);
    });
    // Without a full path the text as given goes on, and its long form is still asked for.
    if (full.empty())
        full = path;
    std::string longForm = AskedLongForm(full);
    return longForm.empty() ? full : longForm;
}

std::string ComparablePath(const std::string &path)
{
    return FoldedCase(WithoutTrailingSeparators(FullLongPath(path)));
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
    // Runs of separators shrink to one. As key already ends in "\", a leading one in subKey goes
    // too: "HKLM" with "/Software\\App\" becomes "hklm\software\app". An empty subKey leaves just
    // "hklm", the final "\" being trimmed below.
    for (char c : subKey) {
        char separator = c == '/' ? '\\' : c;
        if (separator == '\\' && key[key.size() - 1] == '\\')
            continue;
        key += separator;
    }
    return FoldedCase(WithoutTrailingSeparators(key));
}
