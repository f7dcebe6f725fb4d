// Reading device prefixes, separators, "." and ".." and trailing dots the way the system does.
#include "CanonicalPath.h"

#include <windows.h>

#include <vector>

#include "LocalShares.h"
#include "TextParts.h"

namespace {

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool StartsWithIgnoringCase(const std::string &text, const char *head)
{
    for (size_t i = 0; head[i] != '\0'; ++i) {
        if (i >= text.size())
            return false;
        char a = text[i], b = head[i];
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

// "C:" or "C:\..." at the start.
bool HasDriveAndRoot(const std::string &path)
{
    return path.size() >= 2 && IsLetter(path[0]) && path[1] == ':' &&
           (path.size() == 2 || path[2] == '\\');
}

std::vector<std::string> Components(const std::string &text)
{
    return NonEmptyParts(text, '\\');
}

// Appends the components to the resolved list: "." stays, ".." climbs (never above the root),
// and a name loses what the system ignores at its end. A name of nothing but dots and blanks
// would be the folder itself once those go; so it is read, nearer the root.
void Resolve(const std::vector<std::string> &parts, std::vector<std::string> &resolved)
{
    for (std::string part : parts) {
        size_t colon = part.find(':');
        if (colon != std::string::npos)
            part.erase(colon);
        std::string bare = part;
        while (!bare.empty() && bare[bare.size() - 1] == ' ')
            bare.erase(bare.size() - 1);
        if (bare == "..") {
            if (!resolved.empty())
                resolved.pop_back();
            continue;
        }
        while (!part.empty() && (part[part.size() - 1] == '.' || part[part.size() - 1] == ' '))
            part.erase(part.size() - 1);
        if (!part.empty())
            resolved.push_back(part);
    }
}

std::string Joined(const std::string &root, const std::vector<std::string> &parts)
{
    std::string path = root;
    for (const std::string &part : parts) {
        if (path[path.size() - 1] != '\\')
            path += '\\';
        path += part;
    }
    return path;
}

}  // namespace

PathForm CanonicalPath(const std::string &path, std::string &canonical)
{
    canonical.clear();
    std::string text = path;
    for (char &c : text)
        if (c == '/')
            c = '\\';

    // The namespaces of the system's own paths lead to the same drives and shares, or to
    // devices and volumes that are no folder a script may name.
    if (text.compare(0, 4, "\\\\?\\") == 0 || text.compare(0, 4, "\\\\.\\") == 0 ||
        text.compare(0, 4, "\\??\\") == 0) {
        std::string rest = text.substr(4);
        if (StartsWithIgnoringCase(rest, "UNC\\"))
            text = "\\\\" + rest.substr(4);
        else if (HasDriveAndRoot(rest))
            text = rest.size() == 2 ? rest + "\\" : rest;
        else
            return kPathUnknownDevice;
    }

    std::vector<std::string> resolved;
    if (text.compare(0, 2, "\\\\") == 0) {
        std::vector<std::string> parts = Components(text.substr(2));
        if (parts.empty() || parts[0] == "." || parts[0] == ".." || parts[0] == "?")
            return kPathUnknownDevice;
        // The server and the share, trimmed as any name; neither may be "." or "..".
        std::ptrdiff_t rootParts = parts.size() > 1 ? 2 : 1;
        std::vector<std::string> names;
        Resolve(std::vector<std::string>(parts.begin(), parts.begin() + rootParts), names);
        if (names.size() != static_cast<size_t>(rootParts))
            return kPathUnknownDevice;
        std::string root = "\\\\" + names[0];
        if (names.size() > 1)
            root += "\\" + names[1];
        parts.erase(parts.begin(), parts.begin() + rootParts);
        Resolve(parts, resolved);
        // This machine's own share is the local folder it serves: every rule must see that
        // folder, which the system would not name by its drive through the share.
        if (IsThisMachine(names[0])) {
            std::string served, local;
            if (names.size() < 2 || !LocalFolderOfShare(names[1], served) ||
                CanonicalPath(served, local) != kPathFull)
                return kPathUnmappedShare;
            canonical = Joined(local, resolved);
            return kPathFull;
        }
        canonical = Joined(root, resolved);
        return kPathFull;
    }
    if (text.size() >= 3 && HasDriveAndRoot(text)) {
        Resolve(Components(text.substr(3)), resolved);
        canonical = Joined(text.substr(0, 3), resolved);
        return kPathFull;
    }
    return kPathRelative;
}

const char *PathFormProblem(PathForm form)
{
    switch (form) {
    case kPathFull:
        return "";
    case kPathRelative:
        return "a relative path, which would depend on the current folder";
    case kPathUnknownDevice:
        return "a device path that names no folder of a drive or share";
    case kPathUnmappedShare:
        return "a share of this machine whose folder cannot be learned";
    }
    return "";
}

bool IsRootPath(const std::string &canonical)
{
    if (canonical.size() == 3 && canonical[1] == ':')
        return true;
    if (canonical.compare(0, 2, "\\\\") != 0)
        return false;
    size_t share = canonical.find('\\', 2);
    return share == std::string::npos || canonical.find('\\', share + 1) == std::string::npos;
}

namespace {

// A name the system gives a short form of its own: longer than 8.3, or with a character 8.3
// names cannot hold.
bool HasLongName(const std::string &canonical)
{
    size_t start = canonical.compare(0, 2, "\\\\") == 0 ? 2 : 3;
    while (start < canonical.size()) {
        size_t end = canonical.find('\\', start);
        if (end == std::string::npos)
            end = canonical.size();
        std::string name = canonical.substr(start, end - start);
        size_t dot = name.find('.');
        size_t base = dot == std::string::npos ? name.size() : dot;
        size_t extension = dot == std::string::npos ? 0 : name.size() - dot - 1;
        if (base > 8 || extension > 3 || name.find_first_of(" +,;=[]") != std::string::npos ||
            (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos))
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string LongFormOf(const std::string &canonical)
{
    std::string asked = AskedLongForm(canonical);
    std::string longForm;
    return !asked.empty() && CanonicalPath(asked, longForm) == kPathFull ? longForm : canonical;
}

namespace {

// The short form the system gives an existing path, canonical; empty where it gives none.
std::string AskedShortForm(const std::string &path)
{
    char room[MAX_PATH];
    DWORD length = GetShortPathNameA(path.c_str(), room, MAX_PATH);
    std::string shortForm;
    if (length == 0 || length >= MAX_PATH ||
        CanonicalPath(std::string(room, length), shortForm) != kPathFull)
        return std::string();
    return shortForm;
}

}  // namespace

std::string ShortFormOf(const std::string &canonical)
{
    if (!HasLongName(canonical))
        return canonical;
    std::string asked = AskedShortForm(canonical);
    return asked.empty() ? canonical : asked;
}

std::string CShortForms::Of(const std::string &canonical)
{
    if (!HasLongName(canonical))
        return canonical;
    // A share's own names are the server's to shorten: asked whole, as ShortFormOf asks.
    if (canonical.size() < 4 || canonical[1] != ':' || canonical[2] != '\\')
        return ShortFormOf(canonical);
    std::string asked = Asked(canonical);
    return asked.empty() ? canonical : asked;
}

namespace {

bool HoldsShortName(const std::string &canonical)
{
    return canonical.find('~') != std::string::npos;
}

// The folder's entry below its parent, the parent already in short form, gives its short name,
// as the system's question reads it at each folder on the way.
std::string ShortFormBelow(const std::string &parentForm, const std::string &leaf)
{
    WIN32_FIND_DATAA entry;
    HANDLE found = FindFirstFileA((parentForm + leaf).c_str(), &entry);
    if (found == INVALID_HANDLE_VALUE)
        return std::string();
    FindClose(found);
    std::string shortForm;
    if (CanonicalPath(parentForm + (entry.cAlternateFileName[0] != '\0' ? entry.cAlternateFileName
                                                                         : entry.cFileName),
                      shortForm) != kPathFull)
        return std::string();
    return shortForm;
}

// A short name gives way to the entry's own name; any other name is its own long form, and only
// that the path is there is asked, as the whole-path question asks.
std::string LongFormBelow(const std::string &parentForm, const std::string &leaf)
{
    std::string path = parentForm + leaf;
    std::string name;
    if (HoldsShortName(leaf)) {
        WIN32_FIND_DATAA entry;
        HANDLE found = FindFirstFileA(path.c_str(), &entry);
        if (found != INVALID_HANDLE_VALUE) {
            FindClose(found);
            name = entry.cFileName;
        }
    } else if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        name = leaf;
    }
    std::string longForm;
    if (name.empty() || CanonicalPath(parentForm + name, longForm) != kPathFull)
        return std::string();
    return longForm;
}

// The other form of an existing path of a drive, canonical, each folder on the way asked once
// and kept in known by its folded path: the parent first, where its form may differ, then the
// last name below the parent's form. Empty where there is none; a name the listing would read
// as a pattern is asked no further.
std::string FormBelowKnownParents(std::map<std::string, std::string> &known,
                                  const std::string &canonical,
                                  bool (*mayDiffer)(const std::string &),
                                  std::string (*formBelow)(const std::string &,
                                                           const std::string &))
{
    std::string key = FoldedCase(canonical);
    std::map<std::string, std::string>::const_iterator found = known.find(key);
    if (found != known.end())
        return found->second;
    size_t cut = canonical.rfind('\\');
    std::string parent = cut <= 2 ? canonical.substr(0, 3) : canonical.substr(0, cut);
    std::string parentForm =
        mayDiffer(parent) ? FormBelowKnownParents(known, parent, mayDiffer, formBelow) : parent;
    std::string leaf = canonical.substr(cut + 1);
    std::string asked;
    if (!parentForm.empty() && leaf.find_first_of("*?") == std::string::npos) {
        if (parentForm[parentForm.size() - 1] != '\\')
            parentForm += '\\';
        asked = formBelow(parentForm, leaf);
    }
    known[key] = asked;
    return asked;
}

}  // namespace

std::string CShortForms::Asked(const std::string &canonical)
{
    return FormBelowKnownParents(asked_, canonical, HasLongName, ShortFormBelow);
}

std::string CLongForms::Of(const std::string &canonical)
{
    // Short names the system makes hold a "~": only such a path is asked (AskedLongForm).
    if (!HoldsShortName(canonical))
        return canonical;
    if (canonical.size() < 4 || canonical[1] != ':' || canonical[2] != '\\')
        return LongFormOf(canonical);
    std::string asked = Asked(canonical);
    return asked.empty() ? canonical : asked;
}

std::string CLongForms::Asked(const std::string &canonical)
{
    return FormBelowKnownParents(asked_, canonical, HoldsShortName, LongFormBelow);
}
