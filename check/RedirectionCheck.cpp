// The findings about registry views and redirection: what this 32-bit tool reaches on 64-bit
// Windows where the script's text seems to say otherwise.
#include "RedirectionCheck.h"

#include <windows.h>

#include "AsciiCase.h"
#include "ItemCheck.h"
#include "UninstallEngine.h"

namespace scriptcheck {

namespace {

void CheckAbsolutePath(CheckContext &context, const CXmlElement *item, const char *attribute,
                       const std::string &path)
{
    // The tests work on a lowered copy with backslashes throughout, while the finding quotes the
    // path as it was written.
    std::string lower = AsciiLowered(path);
    for (char &c : lower)
        if (c == '/')
            c = '\\';
    if (lower.compare(0, 4, "\\\\?\\") == 0)
        lower.erase(0, 4);
    // Goes on with drive paths such as "c:\x" alone; relative names, "c:x" and network paths end
    // here. The size is tested before the characters are read.
    if (lower.size() < 3 || lower[1] != ':' || lower[2] != '\\')
        return;
    // The added backslash lets a path that ends in the folder match: "c:\windows\system32" becomes
    // "\windows\system32\". The separators on both sides keep "system32x" from matching.
    std::string below = lower.substr(2) + "\\";
    // Program Files is reached as written; PortablePathCheck warns of it.
    if (below.find("\\system32\\") != std::string::npos)
        context.Report(item,
                       std::string(attribute) + " " + Quoted(path) +
                           " is an absolute System32 path: on 64-bit Windows this 32-bit tool "
                           "reaches SysWOW64 there; write the name below windows_system for "
                           "32-bit files or windows_system64 for 64-bit ones");
}

}  // namespace

void CheckView(CheckContext &context, const CXmlElement *element, const std::string &where,
               const std::string &view)
{
    // An empty view would be reported too, so the caller has to know that the item has one.
    if (view != "32" && view != "64")
        context.Report(element, "view " + Quoted(view) + " of " + where +
                                    " is neither \"32\" nor \"64\": the item acts on the 32-bit "
                                    "registry view, as without it");
}

void CheckRedirection(CheckContext &context, const CXmlElement *item, const SectionLayout &layout,
                      const OperationRequest &request)
{
    TargetKind kind = OperationOf(layout).target;
    // Any text counts as a view here, even "16"; CheckView is what reports a wrong one.
    bool viewed = !(request.*kView).empty();
    if (kind == kTargetFile || kind == kTargetFolder) {
        if ((request.*kFileKeyword).empty())
            CheckAbsolutePath(context, item, AttributeName(layout, kFileName).c_str(),
                              request.*kFileName);
    } else if (kind == kTargetShortcut) {
        if ((request.*kShortcutKeyword).empty())
            CheckAbsolutePath(context, item, AttributeName(layout, kShortcutName).c_str(),
                              request.*kShortcutName);
    } else if (kind == kTargetKey || kind == kTargetValue) {
        // Registry paths are counted, not reported one by one; NoteUnviewedSoftware turns the
        // count into a single note.
        CountUnviewedSoftware(context, item, request.*kKeyPath, viewed);
    }
}

void CountUnviewedSoftware(CheckContext &context, const CXmlElement *element,
                           const std::string &path, bool viewed)
{
    HKEY root = nullptr;
    std::string subKey;
    if (viewed ||
        context.engine.operations.ParseRegistryPath(path.c_str(), root, subKey) != kResultDone ||
        root != HKEY_LOCAL_MACHINE)
        return;
    // The added backslash makes the bare key "SOFTWARE" match the 9 characters of "software\",
    // while "SoftwareX" does not. A path that spells out Wow6432Node already says which keys it
    // means, so it is left out.
    std::string lower = AsciiLowered(subKey) + "\\";
    if (lower.compare(0, 9, "software\\") != 0 ||
        lower.compare(0, 21, "software\\wow6432node\\") == 0)
        return;
    // The old count is compared, so just the first such item is kept as the place of the note.
    if (context.unviewedSoftware++ == 0)
        context.firstUnviewedSoftware = element;
}

void NoteUnviewedSoftware(CheckContext &context)
{
    // Has to run after the checks that count, as in CheckLoadedScript; called earlier, it would
    // give too low a number.
    if (context.unviewedSoftware == 0)
        return;
    // The wording follows the count: "1 registry item names", "3 registry items name".
    context.Note(
        context.firstUnviewedSoftware,
        std::to_string(context.unviewedSoftware) + " registry item" +
            (context.unviewedSoftware == 1 ? " names" : "s name") +
            " HKLM\\SOFTWARE without a view (this line first): on 64-bit Windows this "
            "32-bit tool reaches those keys in the 32-bit view (HKLM\\SOFTWARE\\Wow6432Node); "
            "view=\"64\" reaches the 64-bit keys, view=\"32\" says the 32-bit ones are meant");
}

}  // namespace scriptcheck
