// A vendor's folder or key removed whole although the script itself names a product inside it.
#include "SharedParentCheck.h"

#include <windows.h>

#include <cstring>

#include "AsciiCase.h"
#include "ElementLines.h"
#include "ItemCheck.h"
#include "UninstallEngine.h"

namespace scriptcheck {

namespace {

// The folders that hold every vendor's folders; their native twins hold the same for 64-bit
// programs.
const char *const kSharedKeywords[] = {"program_files",   "program_files64", "common_files",
                                       "common_files64",  "common_app_data", "app_data",
                                       "local_app_data"};

// The path below its base as the check compares it: lower case, one separator, none at either
// end.
std::string Comparable(const std::string &path)
{
    std::string result;
    for (char c : AsciiLowered(path)) {
        if (c == '/')
            c = '\\';
        if (c == '\\' && (result.empty() || result.back() == '\\'))
            continue;
        result += c;
    }
    while (!result.empty() && result.back() == '\\')
        result.pop_back();
    return result;
}

// In any case, as the script may write it.
bool IsSharedKeyword(const std::string &keyword)
{
    for (const char *shared : kSharedKeywords)
        if (LowersTo(keyword, shared))
            return true;
    return false;
}

void Record(CheckContext &context, const CXmlElement *item, const std::string &base,
            const std::string &below, const std::string &shown, bool isRegistry,
            bool removesWhole)
{
    ItemPlace place;
    place.item = item;
    place.base = base;
    place.below = below;
    place.shown = shown;
    place.isRegistry = isRegistry;
    place.removesWhole = removesWhole;
    context.places.push_back(place);
}

// HKLM\SOFTWARE and HKCU\Software hold every vendor's keys: the key path from there on.
bool BelowSharedKey(CheckContext &context, const std::string &path, std::string &root,
                    std::string &below)
{
    HKEY parsedRoot = nullptr;
    std::string subKey;
    if (context.engine.operations.ParseRegistryPath(path.c_str(), parsedRoot, subKey) !=
        kResultDone)
        return false;
    if (parsedRoot == HKEY_LOCAL_MACHINE)
        root = "HKLM\\SOFTWARE";
    else if (parsedRoot == HKEY_CURRENT_USER)
        root = "HKCU\\Software";
    else
        return false;
    std::string key = Comparable(subKey);
    if (key.compare(0, 9, "software\\") != 0)
        return false;
    below = key.substr(9);
    return true;
}

}  // namespace

void RecordPlace(CheckContext &context, const CXmlElement *item, const SectionLayout &layout,
                 const std::string &opCode, const OperationRequest &request)
{
    bool whole = !LowersTo(request.*kIfEmpty, "yes");
    TargetKind target = OperationOf(layout).target;
    if (target == kTargetFile || target == kTargetFolder) {
        // Only a shared folder's items are ever compared: an item below any other keyword is
        // neither a vendor's folder nor one that could be inside it.
        const std::string &keyword = request.*kFileKeyword;
        const std::string &name = request.*kFileName;
        if (IsSharedKeyword(keyword))
            Record(context, item, AsciiLowered(keyword), Comparable(name), name, false,
                   whole && opCode == "del_folder");
    } else if (target == kTargetShortcut) {
        const std::string &keyword = request.*kShortcutKeyword;
        const std::string &path = request.*kShortcutName;
        if (IsSharedKeyword(keyword))
            Record(context, item, AsciiLowered(keyword), Comparable(path), path, false, false);
    } else if (target == kTargetKey || target == kTargetValue) {
        const std::string &path = request.*kKeyPath;
        std::string root;
        std::string below;
        if (BelowSharedKey(context, path, root, below))
            Record(context, item, root, below, path, true, whole && opCode == "del_regkey");
    }
}

void WarnOfSharedParents(CheckContext &context)
{
    for (const ItemPlace &parent : context.places) {
        bool directlyBelow = !parent.below.empty() &&
                             parent.below.find('\\') == std::string::npos;
        if (!parent.removesWhole || !directlyBelow)
            continue;
        const ItemPlace *inside = nullptr;
        for (const ItemPlace &other : context.places)
            if (&other != &parent && other.isRegistry == parent.isRegistry &&
                other.base == parent.base &&
                other.below.compare(0, parent.below.size() + 1, parent.below + "\\") == 0) {
                inside = &other;
                break;
            }
        if (inside == nullptr)
            continue;
        std::string what = parent.isRegistry
                               ? "key " + Quoted(parent.shown)
                               : "folder " + Quoted(parent.shown) + " below " + parent.base;
        std::string holds = parent.isRegistry ? "with all its subkeys and values"
                                              : "with all it holds";
        context.Warn(parent.item,
                     what + " is removed " + holds + ", and this script names something inside "
                            "it (line " + std::to_string(context.lines.LineOf(inside->item)) +
                         "): a vendor's " + (parent.isRegistry ? "key" : "folder") +
                         " there is shared with its other products; write if_empty=\"yes\" so "
                         "that it goes only once nothing is left in it");
    }
}

}  // namespace scriptcheck
