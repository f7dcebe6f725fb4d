// The folder keywords a script's items name, read through the section table as the walkers read
// the items.
#include "ScriptKeywords.h"

#include "AsciiCase.h"
#include "FolderKeywords.h"
#include "ScriptBranch.h"
#include "ScriptQueries.h"
#include "SectionTable.h"
#include "UninstallEngine.h"
#include "XmlDocument.h"

// Goes from each version in version_list to its sections, items and attributes, and collects the
// values that the section table marks as folder keywords. Spellings that differ only in ASCII case
// become one entry of the set. Items are not put through ReadItem, so a keyword counts even when a
// run would skip its item. Without a version_list the set comes back empty.
std::set<std::string> FolderKeywordsInUse(CUninstallEngine &engine, const std::string &branchName)
{
    std::set<std::string> keywords;
    CXmlElement *list = engine.FindTopElement("version_list");
    if (list == nullptr)
        return keywords;
    for (CXmlElement *version = list->NextChild(nullptr); version != nullptr;
         version = list->NextChild(version)) {
        std::string branch = BranchPath(version->Name(), branchName);
        for (const SectionLayout &layout : kSections) {
            CXmlElement *section = engine.FindSection(branch.c_str(), layout.name);
            if (section == nullptr)
                continue;
            for (CXmlElement *item = section->NextChild(nullptr); item != nullptr;
                 item = section->NextChild(item)) {
                for (const ItemAttribute &attribute : layout.attributes) {
                    char value[ScriptBufferSize];
                    // The name test comes first because an unused slot has nothing for UseOf or
                    // GetAttribute to work with.
                    if (attribute.name == nullptr ||
                        UseOf(layout, attribute) != kUseFolderKeyword ||
                        !engine.GetAttribute(item, attribute.name, value, sizeof value) ||
                        value[0] == '\0')
                        continue;
                    // The installation folder is named once per version, not as a keyword.
                    const FolderKeyword *row = FindFolderKeyword(value);
                    // A value without a row is kept as well.
                    if (row == nullptr || row->source != kFromAppPath)
                        keywords.insert(AsciiLowered(value));
                }
            }
        }
    }
    return keywords;
}
