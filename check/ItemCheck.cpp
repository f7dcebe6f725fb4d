// The findings about an item: attributes its section does not read, what the run's own reader
// refuses, and then each value by its use, its redirection and its protected targets.
#include "ItemCheck.h"

#include <vector>

#include "AsciiCase.h"
#include "IfEmptyFormCheck.h"
#include "IfEmptyNames.h"
#include "ItemValueCheck.h"
#include "KeyIfEmptyCheck.h"
#include "NameSuggestion.h"
#include "PortablePathCheck.h"
#include "ProtectedItemCheck.h"
#include "RedirectionCheck.h"
#include "ScriptQueries.h"
#include "ScriptText.h"
#include "SharedParentCheck.h"
#include "ShortcutEnds.h"
#include "UninstallEngine.h"
#include "XmlDocument.h"

namespace scriptcheck {

namespace {

// A shortcut file named as such goes without its target being read.
bool NamesOneShortcutFile(const std::string &path)
{
    // The length test keeps size() - 4 from wrapping around on a short path, and a bare ".lnk"
    // does not count as a name. "Tool.LNK" has 8 characters, so its last 4 are compared from index
    // 4 and match in lower case.
    std::string lower = AsciiLowered(path);
    return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".lnk") == 0;
}

// The attribute names the section reads, the if_empty spellings among them.
std::vector<std::string> KnownAttributes(const SectionLayout &layout)
{
    std::vector<std::string> known;
    for (const ItemAttribute &attribute : layout.attributes) {
        // A null name ends the part of the table in use; the entries after it must not be read.
        if (attribute.name == nullptr)
            break;
        known.push_back(attribute.name);
        // IfEmptySpelling gives null for an attribute that has no second spelling, so such an
        // attribute adds one name only.
        if (const char *spelling = IfEmptySpelling(layout, attribute))
            known.push_back(spelling);
    }
    return known;
}

// Asked of every attribute of every item: the table itself, without building the list of
// names that only a finding's suggestion needs.
bool IsKnownAttribute(const SectionLayout &layout, const char *name)
{
    for (const ItemAttribute &attribute : layout.attributes) {
        if (attribute.name == nullptr)
            break;
        // Letter case is ignored here, so an attribute written "NAME" is not reported as unknown
        // when the table has "name".
        if (EqualIgnoringAsciiCase(attribute.name, name))
            return true;
        const char *spelling = IfEmptySpelling(layout, attribute);
        if (spelling != nullptr && EqualIgnoringAsciiCase(spelling, name))
            return true;
    }
    return false;
}

}  // namespace

// Unknown attributes are reported first, so they are named even for an item that is then skipped.
// After that the item is read into the request, each value is checked by its use, and the checks
// that need several fields together come last, since they rely on a completely read request.
void CheckItem(CheckContext &context, CXmlElement *item, const SectionLayout &layout,
               const std::string &opCode, bool ntFamily)
{
    // NextAttribute(nullptr) gives the first attribute; passing the last one back gives the next,
    // until null ends the walk.
    for (CXmlAttribute *attribute = item->NextAttribute(nullptr); attribute != nullptr;
         attribute = item->NextAttribute(attribute))
        if (!IsKnownAttribute(layout, attribute->Name()))
            context.Report(item, "attribute " + std::string(attribute->Name()) + " of item " +
                                     Tag(item) + " in <" + layout.name + "> is ignored" +
                                     Suggestion(attribute->Name(), KnownAttributes(layout)));

    // What the run would hand to the operations, read by the run's own reader.
    OperationRequest &request = context.request;
    // The request belongs to the context and is used again for the next item, so the values of the
    // item before must be gone before ReadItem fills it.
    request.Clear();
    ItemReading reading = ReadItem(context.engine, layout, item, request);
    // Each of the three outcomes below ends the check after one finding: a run skips such an item,
    // so findings about its values would describe something that does not happen.
    if (reading.outcome == kItemAttributeMissing) {
        context.Report(item, "item " + Tag(item) + " in <" + layout.name + "> has no " +
                                 reading.attribute + " attribute: it is skipped");
        return;
    }
    if (reading.outcome == kItemNamedTwice) {
        context.Report(item, "item " + Tag(item) + " in <" + layout.name +
                                 "> names its target with both name and " + reading.attribute +
                                 ": it is skipped");
        return;
    }
    if (reading.outcome == kItemValueUnfit) {
        context.Report(item, "item " + Tag(item) + " in <" + layout.name + "> is skipped: its " +
                                 reading.attribute + " " + ScriptValueFault(reading.fit));
        return;
    }
    const OperationKind &operation = OperationOf(layout);
    for (const ItemAttribute &attribute : layout.attributes) {
        if (attribute.name == nullptr)
            break;
        // The field is a pointer to a member of the request, which lets one loop reach every value
        // the table names.
        const std::string &value = request.*attribute.field;
        // Asked under any op code, so that one which does not read it is said to ignore it.
        if (attribute.field == kKeyIfEmpty) {
            CheckKeyIfEmpty(context, item, attribute.name, request, opCode);
            continue;
        }
        // The use depends on the operation as well as the attribute, so the same attribute can be
        // checked differently in another section.
        switch (UseOf(operation, attribute)) {
        case kUseFolderKeyword:
            CheckKeyword(context, item, attribute.name, value, ntFamily);
            break;
        case kUseRegistryPath:
            // An optional path may be left out, but a required one is checked even when it is
            // empty.
            if (attribute.required || !value.empty())
                CheckRegistryPath(context, item, attribute.name, value);
            break;
        case kUseToolName:
            // The value must begin with toolsFolder, whose length is cut off to get the name for
            // the finding: with "C:\Kit\" in front, "C:\Kit\clean.exe" gives "clean.exe". The
            // whole value is passed too, for the lookup on disk.
            CheckTool(context, item, value.substr(context.engine.operations.toolsFolder.size()),
                      value);
            break;
        case kUseRegistryView:
            if (!value.empty())
                CheckView(context, item, layout.name, value);
            break;
        case kUseYesFlag:
            CheckIfEmptyForm(context, item, attribute, request, opCode);
            break;
        case kUsePlain:
            break;
        }
    }
    if (ntFamily)
        CheckRedirection(context, item, layout, request);
    RecordPlace(context, item, layout, opCode, request);
    TargetKind target = operation.target;
    // With a keyword the name is relative to that keyword's folder, so only a name without one can
    // be a full path. The strings from AttributeName are temporaries that live until the call
    // ends; CheckFullPath must not keep their pointers.
    if ((target == kTargetFile || target == kTargetFolder) && (request.*kFileKeyword).empty())
        CheckFullPath(context, item, AttributeName(layout, kFileName).c_str(),
                      AttributeName(layout, kFileKeyword).c_str(), request.*kFileName, ntFamily);
    else if (target == kTargetShortcut && (request.*kShortcutKeyword).empty())
        CheckFullPath(context, item, AttributeName(layout, kShortcutName).c_str(),
                      AttributeName(layout, kShortcutKeyword).c_str(), request.*kShortcutName,
                      ntFamily);
    // These findings carry their own severity, which is passed on instead of the default.
    for (const ScriptFinding &finding :
         ProtectedItemFindings(context.engine.operations, layout, opCode, request))
        context.Report(item, finding.text, finding.severity);
    TargetKind kind = operation.target;
    // Both cases concern a shortcut item without a target keyword. With no target name either, the
    // search is refused. With one, the warning comes only if the shortcut name is not a single
    // .lnk file and the target names a file: "Tool" with target "tool.exe" is warned about,
    // "Tool.lnk" is not.
    if (kind == kTargetShortcut && (request.*kTargetName).empty() &&
        (request.*kTargetKeyword).empty())
        context.Report(item, "item " + Tag(item) + " in <" + layout.name + "> has an empty " +
                                 AttributeName(layout, kTargetName) +
                                 ": a search of a folder for it is refused");
    else if (kind == kTargetShortcut && (request.*kTargetKeyword).empty() &&
             !NamesOneShortcutFile(request.*kShortcutName) &&
             EndNamesAFile(request.*kTargetName))
        context.Warn(item, "item " + Tag(item) + " in <" + layout.name + "> has no " +
                               AttributeName(layout, kTargetKeyword) +
                               ": a run removes every shortcut whose target merely ends with " +
                               Quoted(request.*kTargetName) +
                               ", another product's too; add rel_target=\"app_path\" (or the "
                               "keyword of the target's folder) so that only the whole path "
                               "matches");
}

std::string AttributeName(const SectionLayout &layout, RequestField field)
{
    // A section without such an attribute gives null here, which becomes an empty string so that
    // callers can use the result unchecked.
    const ItemAttribute *attribute = AttributeFilling(layout, field);
    return attribute != nullptr ? attribute->name : "";
}

}  // namespace scriptcheck
