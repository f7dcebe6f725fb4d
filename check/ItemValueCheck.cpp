// The findings about an item's values, each asked of the lookup the run itself uses.
#include "ItemValueCheck.h"

#include <windows.h>

#include <string>
#include <vector>

#include "AsciiCase.h"
#include "IfEmptyNames.h"
#include "NameSuggestion.h"
#include "SectionTable.h"
#include "UninstallEngine.h"

namespace scriptcheck {

namespace {

// This text serves the finding only; ParseRegistryPath decides what is accepted. A root name added
// there has to be added here as well, or the finding lists too few.
const char kRootNames[] =
    "HKLM, HKEY_LOCAL_MACHINE, HKCU, HKEY_CURRENT_USER, HKCR, HKEY_CLASSES_ROOT, HKU, "
    "HKEY_USERS, HKCC, HKEY_CURRENT_CONFIG";

// Asks the tool's own resolver, so the check accepts exactly what a run accepts.
bool KeywordKnown(CheckContext &context, const std::string &keyword)
{
    // The answer is kept for both known and unknown keywords, so the resolver is asked once for
    // each spelling in a context.
    std::map<std::string, bool>::const_iterator cached = context.keywordsKnown.find(keyword);
    if (cached != context.keywordsKnown.end())
        return cached->second;
    std::string folder;
    // Only kResultUnknownCode means unknown. A keyword whose folder cannot be found on this
    // machine still counts as known, and the folder itself is not used.
    bool known =
        context.engine.operations.GetSpecialFolder(keyword.c_str(), folder) != kResultUnknownCode;
    context.keywordsKnown[keyword] = known;
    return known;
}

// The item's name written the way a tool that does not know if_empty skips.
std::string NamedIfEmpty(CheckContext &context, const CXmlElement *item)
{
    // The name is read from the element again, because the context's request has been refilled by
    // later items when the note for the whole script is written.
    std::string name;
    context.Attribute(item, "name", name);
    return std::string(kNameIfEmpty) + "=" + Quoted(name);
}

}  // namespace

// The pointer to member selects the flag, so one function lists the readers of either. The names
// come in the order of OperationKinds(), and no reader at all gives an empty string.
std::string FlagReaders(bool OperationKind::*reads)
{
    std::vector<std::string> readers;
    for (const OperationKind &kind : OperationKinds())
        if (kind.*reads)
            readers.push_back(kind.opCode);
    std::string listed;
    for (size_t index = 0; index < readers.size(); ++index) {
        // The separator goes in front of every name but the first, and the last one gets " and ".
        // With three names, index 1 gives ", " since 2 is not 3, and index 2 gives " and ".
        if (index > 0)
            listed += index + 1 == readers.size() ? " and " : ", ";
        listed += readers[index];
    }
    return listed;
}

// Only the op codes whose rows read the flag know it, and only builds that know it honour it.
void CheckIfEmpty(CheckContext &context, const CXmlElement *item, const char *attribute,
                  const std::string &value, const std::string &opCode)
{
    // A section without a usable op code carries out none of its items, and says so.
    const OperationKind *kind = FindOperation(opCode.c_str());
    if (kind == nullptr)
        return;
    // The lowered copy is for comparing, so "YES" is accepted; the finding quotes the value as
    // written.
    std::string flag = AsciiLowered(value);
    if (!kind->readsIfEmpty) {
        // "no" asks for what happens anyway, so nothing is lost when it is ignored.
        if (flag != "no")
            context.Report(item, std::string(attribute) + " is ignored under op_code " + opCode +
                                     ": only " + IfEmptyReaders() + " read it");
        return;
    }
    // This says what an unusable value leads to: the flag then holds nothing back and the whole
    // target goes.
    const char *whole = kind->target == kTargetFolder
                            ? "the folder goes with all it holds"
                            : "the key goes with all its subkeys and values";
    // The count rises only for "yes", because the right side of && is not evaluated otherwise. The
    // postfix increment yields the old count, so 0 marks the first such item. Its pointer is kept
    // for NoteIfEmptyForOlderTools, so the document must live until then.
    if (flag != "yes" && flag != "no")
        context.Report(item, std::string(attribute) + " " + Quoted(value) +
                                 " is neither yes nor no: " + whole);
    else if (flag == "yes" && context.ifEmptyItems++ == 0)
        context.firstIfEmptyItem = item;
}

void NoteIfEmptyForOlderTools(CheckContext &context)
{
    // This has to run after all items are checked, as the count and the first item are gathered by
    // CheckIfEmpty.
    if (context.ifEmptyItems == 0)
        return;
    context.Note(context.firstIfEmptyItem,
                 "if_empty=\"yes\" is known to this tool and later builds only (" +
                     std::to_string(context.ifEmptyItems) +
                     (context.ifEmptyItems == 1 ? " item" : " items") +
                     ", this line first): an older UninstallTool.exe ignores it, and there the "
                     "folder goes with all it holds, the key with all its subkeys and values; "
                     "write " + NamedIfEmpty(context, context.firstIfEmptyItem) +
                     " in place of name and if_empty, which such a tool skips, here and on the "
                     "others");
}

void CheckKeyword(CheckContext &context, const CXmlElement *item, const char *attribute,
                  const std::string &keyword, bool ntFamily)
{
    // An empty keyword means that none was given, which is no fault of the keyword.
    if (keyword.empty())
        return;
    // An unknown keyword ends the check, so it does not get a second finding about Windows 9x.
    if (!KeywordKnown(context, keyword)) {
        context.Report(item, std::string(attribute) + " names the unknown folder keyword " +
                                 Quoted(keyword) + ": the item removes nothing" +
                                 Suggestion(AsciiLowered(keyword), FolderKeywordNames()));
        return;
    }
    if (ntFamily)
        return;
    // The row can be null even for a keyword the resolver accepts; then nothing is said about
    // older systems.
    const FolderKeyword *row = FindFolderKeyword(keyword);
    if (row != nullptr && row->ntOnly)
        context.Report(item, std::string(attribute) + " names " + keyword +
                                 ", which Windows 9x and Me do not have: the item removes "
                                 "nothing there");
}

void CheckRegistryPath(CheckContext &context, const CXmlElement *element, const char *attribute,
                       const std::string &path)
{
    HKEY root = nullptr;
    std::string subKey;
    // The root is an output the call requires, but only the result code and the subkey are judged
    // here.
    int parsed = context.engine.operations.ParseRegistryPath(path.c_str(), root, subKey);
    if (parsed == kResultRegPathWithoutSeparator)
        context.Report(element,
                       std::string(attribute) + " " + Quoted(path) +
                           " has no \"\\\" after its root name: it is not a registry path");
    else if (parsed == kResultRegRootUnknown)
        context.Report(element, std::string(attribute) + " " + Quoted(path) +
                                    " does not begin with a root name the tool knows (" +
                                    kRootNames + ", in capitals)");
    else if (subKey.find_first_not_of('\\') == std::string::npos)
        context.Report(element, std::string(attribute) + " " + Quoted(path) +
                                    " names a whole registry root: the tool refuses it");
}

void CheckTool(CheckContext &context, const CXmlElement *item, const std::string &toolName,
               const std::string &path)
{
    DWORD attributes = GetFileAttributesA(path.c_str());
    // A folder with the tool's name cannot be started, so it counts as absent. This is a note,
    // since the tool may still be put there before a run.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        context.Note(
            item, "tool " + Quoted(toolName) + " is not beside the script: a run cannot start it");
}

}  // namespace scriptcheck
