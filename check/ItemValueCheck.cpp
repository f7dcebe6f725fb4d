// The findings about an item's values, each asked of the lookup the run itself uses.
#include "ItemValueCheck.h"

#include <windows.h>

#include "AsciiCase.h"
#include "NameSuggestion.h"
#include "SectionTable.h"
#include "UninstallEngine.h"

namespace scriptcheck {

namespace {

const char kRootNames[] =
    "HKLM, HKEY_LOCAL_MACHINE, HKCU, HKEY_CURRENT_USER, HKCR, HKEY_CLASSES_ROOT, HKU, "
    "HKEY_USERS, HKCC, HKEY_CURRENT_CONFIG";

// The shell folders shared by all users exist only on the NT family.
const char *const kNtOnlyKeywords[] = {"common_desktop", "common_start_menu",
                                       "common_start_menu_programs"};

// Asks the tool's own resolver, so the check accepts exactly what a run accepts.
bool KeywordKnown(CheckContext &context, const std::string &keyword)
{
    std::map<std::string, bool>::const_iterator cached = context.keywordsKnown.find(keyword);
    if (cached != context.keywordsKnown.end())
        return cached->second;
    std::string folder;
    bool known =
        context.engine.operations.GetSpecialFolder(keyword.c_str(), folder) != kResultUnknownCode;
    context.keywordsKnown[keyword] = known;
    return known;
}

}  // namespace

// Only del_folder and del_regkey know the flag, and only builds that know it honour it.
void CheckIfEmpty(CheckContext &context, const CXmlElement *item, const char *attribute,
                  const std::string &value, const std::string &opCode)
{
    // A section without a usable op code carries out none of its items, and says so.
    if (!IsOpCode(opCode.c_str()))
        return;
    std::string flag = AsciiLowered(value);
    bool folder = opCode == "del_folder";
    if (!folder && opCode != "del_regkey") {
        if (flag != "no")
            context.Report(item, std::string(attribute) + " is ignored under op_code " + opCode +
                                     ": only del_folder and del_regkey read it");
        return;
    }
    const char *whole = folder ? "the folder goes with all it holds"
                               : "the key goes with all its subkeys and values";
    if (flag != "yes" && flag != "no")
        context.Report(item, std::string(attribute) + " " + Quoted(value) +
                                 " is neither yes nor no: " + whole);
    else if (flag == "yes")
        context.Note(item, std::string(attribute) +
                               "=\"yes\" is known to this tool and later "
                               "builds only: an older UninstallTool.exe ignores "
                               "it, and there " +
                               whole + "; ship the script with this tool");
}

void CheckKeyword(CheckContext &context, const CXmlElement *item, const char *attribute,
                  const std::string &keyword, bool ntFamily)
{
    if (keyword.empty())
        return;
    if (!KeywordKnown(context, keyword)) {
        context.Report(item, std::string(attribute) + " names the unknown folder keyword " +
                                 Quoted(keyword) + ": the item removes nothing" +
                                 Suggestion(AsciiLowered(keyword), FolderKeywordNames()));
        return;
    }
    if (!ntFamily)
        for (const char *ntOnly : kNtOnlyKeywords)
            if (AsciiLowered(keyword) == ntOnly)
                context.Report(item, std::string(attribute) + " names " + keyword +
                                         ", which Windows 9x and Me do not have: the item removes "
                                         "nothing there");
}

void CheckRegistryPath(CheckContext &context, const CXmlElement *element, const char *attribute,
                       const std::string &path)
{
    HKEY root = nullptr;
    std::string subKey;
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
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        context.Note(
            item, "tool " + Quoted(toolName) + " is not beside the script: a run cannot start it");
}

}  // namespace scriptcheck
