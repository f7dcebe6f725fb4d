// Confining restore to the run's own targets: paths compared in their canonical, long forms
// by whole names; keys by whole names without regard to ASCII case, as the registry compares
// them (a difference beyond ASCII is counted as another key, so it is refused).
#include "RestoreScope.h"

#include <windows.h>

#include "BackupFiles.h"
#include "CanonicalPath.h"
#include "RegistryExport.h"
#include "UninstallOperations.h"
#include "WideRegistryExport.h"

namespace {

// The restart-only marker a script puts in a file's name; the target names the file without it.
const char kRestartOnlyMarker[] = "#####";

bool WellFormedPlace(const std::string &place)
{
    size_t start = 0;
    while (start <= place.size()) {
        size_t end = place.find('\\', start);
        if (end == std::string::npos)
            end = place.size();
        std::string part = place.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." ||
            part.find_first_of(":/") != std::string::npos || part.back() == '.' ||
            part.back() == ' ')
            return false;
        start = end + 1;
    }
    return true;
}

// The canonical path in its long form, from the deepest folder of it that still exists: the
// target itself is gone once the run removed it.
std::string ResolvedForm(const std::string &canonical)
{
    std::string existing = canonical;
    std::string rest;
    while (GetFileAttributesA(existing.c_str()) == INVALID_FILE_ATTRIBUTES &&
           !IsRootPath(existing)) {
        size_t separator = existing.find_last_of('\\');
        if (separator == std::string::npos)
            return canonical;
        rest = existing.substr(separator) + rest;
        existing = existing.substr(0, separator);
        if (existing.size() == 2 && existing[1] == ':')
            existing += '\\';
    }
    std::string resolved = LongFormOf(existing);
    if (!rest.empty() && resolved[resolved.size() - 1] == '\\')
        rest.erase(0, 1);
    return resolved + rest;
}

std::string Folded(const std::string &text)
{
    std::string folded = text;
    for (char &c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// The manifest's key, "HKCU\Software\X" or "HKEY_CURRENT_USER\Software\X", as the root's full
// name and the tidy subkey; false for a root the registry file cannot name.
bool TargetKey(const std::string &target, std::string &rootName, std::string &subKey)
{
    size_t separator = target.find('\\');
    if (separator == std::string::npos)
        return false;
    std::string root = target.substr(0, separator);
    const HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_USERS,
                          HKEY_CURRENT_CONFIG};
    for (HKEY candidate : roots) {
        if (root == RootKeyName(candidate) || root == RegistryRootLabel(candidate)) {
            rootName = RootKeyName(candidate);
            subKey = TidyKeyPath(target.substr(separator + 1));
            return !subKey.empty();
        }
    }
    return false;
}

bool KeyAtOrBelow(const std::string &inner, const std::string &outer)
{
    std::string a = Folded(inner);
    std::string b = Folded(outer);
    return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '\\');
}

// The target as the run resolved it, without the restart-only marker; false when it is no
// whole path.
bool CanonicalTarget(const ManifestItem &item, std::string &canonical)
{
    std::string target = item.target;
    size_t marker = target.find(kRestartOnlyMarker);
    if (marker != std::string::npos)
        target.erase(marker, sizeof kRestartOnlyMarker - 1);
    return CanonicalPath(target, canonical) == kPathFull;
}

bool SamePath(const std::string &a, const std::string &b)
{
    return Folded(WithoutTrailingSeparators(a)) == Folded(WithoutTrailingSeparators(b));
}

}  // namespace

bool IsRemovedFromThere(const ManifestItem &item, const std::string &path)
{
    std::string target;
    std::string canonical;
    if (!CanonicalTarget(item, target) || CanonicalPath(path, canonical) != kPathFull)
        return false;
    return SamePath(canonical, target) || SamePath(canonical, ResolvedForm(target));
}

bool PathWithinTarget(const ManifestItem &item, std::string &original, std::string &why)
{
    if (!WellFormedPlace(item.saved) || !OriginalPath(item.saved, original)) {
        why = "refused: the manifest names a copy that is no place of the backup (" +
              item.saved + ")";
        return false;
    }
    std::string canonicalTarget;
    std::string canonicalOriginal;
    if (!CanonicalTarget(item, canonicalTarget) ||
        CanonicalPath(original, canonicalOriginal) != kPathFull ||
        (!IsPathAtOrBelow(canonicalOriginal, canonicalTarget) &&
         !IsPathAtOrBelow(canonicalOriginal, ResolvedForm(canonicalTarget)))) {
        why = "refused: its copy stands for " + original + ", which the run did not remove";
        return false;
    }
    return true;
}

std::vector<std::string> RegistryOutsideTarget(const ManifestItem &item, const SavedBlock &block)
{
    std::vector<std::string> outside;
    std::string rootName;
    std::string subKey;
    bool known = TargetKey(item.target, rootName, subKey);
    // A Unicode file's names are UTF-8; the manifest's are the script's, in the code page.
    if (block.unicode)
        subKey = CodePageToUtf8(subKey);
    std::string valueName = block.unicode ? CodePageToUtf8(item.detail) : item.detail;
    bool isValue = item.kind.target == kTargetValue;
    for (const SavedSection &section : block.sections) {
        std::string key = RootKeyName(section.root) + "\\" + section.subKey;
        bool sameRoot = known && RootKeyName(section.root) == rootName;
        bool inside = sameRoot && (isValue ? Folded(TidyKeyPath(section.subKey)) == Folded(subKey)
                                           : KeyAtOrBelow(TidyKeyPath(section.subKey), subKey));
        if (!inside) {
            outside.push_back("key " + key);
            continue;
        }
        if (!isValue)
            continue;
        for (const SavedValue &value : section.values)
            if (Folded(value.name) != Folded(valueName))
                outside.push_back("value \"" + value.name + "\" of " + key);
    }
    return outside;
}
