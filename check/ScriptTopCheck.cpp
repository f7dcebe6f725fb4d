// The findings about the script's top: its version list and what lies beside it unread.
#include "ScriptTopCheck.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "AsciiCase.h"
#include "DraftedPlaceholder.h"
#include "InstallElementCheck.h"
#include "NameSuggestion.h"
#include "RunTexts.h"
#include "ScriptBranding.h"
#include "ScriptText.h"
#include "ScriptQueries.h"
#include "UninstallEngine.h"
#include "VersionCheck.h"
#include "XmlDocument.h"

namespace scriptcheck {

// Fills two lists in step: entries[i] is the element that keys[i] was read from, and
// CheckLoadedScript relies on that when it walks both by one index. Without a version list both
// stay empty, and no version is checked.
std::vector<std::string> CheckVersionList(CheckContext &context,
                                          std::vector<CXmlElement *> &entries)
{
    std::vector<std::string> keys;
    CXmlElement *list = context.engine.FindTopElement("version_list");
    const std::string stop = std::string("a run stops at once with ") + Quoted(kNoVersionsText);
    if (list == nullptr) {
        context.Report(context.root, "no <version_list> element: " + stop);
        return keys;
    }
    int counted = 0;
    std::set<std::string> seen;
    for (CXmlElement *entry = list->NextChild(nullptr); entry != nullptr;
         entry = list->NextChild(entry)) {
        // Counted before a repeated entry is skipped, because the total is compared with the
        // list's own child count further down, and that comparison is about elements, not distinct
        // versions.
        ++counted;
        std::string key = entry->Name();
        // insert reports false in second for a name already seen. Names are compared exactly, so
        // two that differ in case are two versions. The repeat is left out of both lists, which
        // keeps its content from being checked twice.
        if (!seen.insert(key).second) {
            context.Report(entry, "version " + key + " is listed twice: its removals run twice");
            continue;
        }
        // The null test has to come before strcmp, which cannot take a null pointer. A fault in
        // the name does not drop the version: it is still added below, so its content gets
        // checked.
        if (entry->Contents() == nullptr)
            context.Report(entry, "version " + key + " has no display name: its last row reads " +
                                      Quoted(kUninstalledRowPrefix));
        else if (strcmp(entry->Contents(), kDraftedNamePlaceholder) == 0)
            context.Warn(entry, "version " + key + " still has the drafted stand-in for its "
                                "name: write the product's name and version, as its window "
                                "and rows should show them");
        keys.push_back(key);
        entries.push_back(entry);
    }
    // An empty list gets this message alone, even where its child count disagrees as well.
    if (counted == 0)
        context.Report(list, "<version_list> holds no version: " + stop);
    else if (counted != list->ChildCount())
        context.Report(list, "<version_list> counts " + std::to_string(list->ChildCount()) +
                                 " children but holds " + std::to_string(counted) +
                                 ": a run stops with " + Quoted(kVersionCountMismatchText));
    // The versions found are returned even after a count mismatch, so that their own faults show
    // in the same check.
    return keys;
}

// Elements below uninstall_information that no version names. Where the root is
// uninstall_information itself, version_list stands among them and is not one.
void CheckUnlisted(CheckContext &context, const std::vector<std::string> &keys)
{
    if (context.information == nullptr)
        return;
    for (CXmlElement *child = context.information->NextChild(nullptr); child != nullptr;
         child = context.information->NextChild(child)) {
        if (std::find(keys.begin(), keys.end(), child->Name()) != keys.end())
            continue;
        if (context.information == context.root && (strcmp(child->Name(), "version_list") == 0 ||
                                                     strcmp(child->Name(), kBrandingElement) == 0))
            continue;
        // A separate list for the suggestion: version_list may be what the writer meant, but it
        // must stay out of keys, or LikelyMeant could pick it and the element would be checked as
        // a version of that name.
        std::vector<std::string> meant(keys);
        if (context.information == context.root)
            meant.push_back("version_list");
        // An empty element has no faults to hide.
        std::string key = child->ChildCount() > 0 ? LikelyMeant(child->Name(), keys) : "";
        // The finding is given whether or not a likely version was found; key only decides if the
        // text adds whose rules the content is checked by.
        context.Report(child, "element " + Tag(child) +
                                  " below <uninstall_information> is not listed in "
                                  "<version_list>: it is never run" +
                                  Suggestion(child->Name(), meant) +
                                  (key.empty() ? std::string()
                                               : "; its content is checked as " + key + "'s"));
        // A misspelt key would otherwise hide every fault of its block until it is fixed.
        if (key.empty())
            continue;
        // Where the root is itself <uninstall_information>, a version's element below it serves
        // both roles, so its install content is checked as well as its removals.
        bool holdsInstall = context.information == context.root;
        if (holdsInstall)
            CheckInstallContent(context, key, child, true);
        CheckVersionContent(context, key, child, holdsInstall);
    }
}

void CheckRootChildren(CheckContext &context, const std::vector<std::string> &keys)
{
    // Below a root that is itself one of the looked-up elements, every child is read in
    // that role and was checked there.
    if (context.root == context.information ||
        EqualIgnoringAsciiCase(context.root->Name(), "version_list"))
        return;
    // The version keys belong here because a version's install element stands directly below the
    // root, under the version's name.
    std::vector<std::string> known(keys);
    known.push_back("version_list");
    known.push_back("uninstall_information");
    known.push_back(kBrandingElement);
    for (CXmlElement *child = context.root->NextChild(nullptr); child != nullptr;
         child = context.root->NextChild(child)) {
        if (std::find(known.begin(), known.end(), child->Name()) != known.end())
            continue;
        // The likely match is sought among the versions alone, while the suggestion may also offer
        // the fixed element names; a misspelt <branding> is thus pointed out but not checked as a
        // version.
        std::string key = child->ChildCount() > 0 ? LikelyMeant(child->Name(), keys) : "";
        context.Report(child, "element " + Tag(child) + " is ignored" +
                                  Suggestion(child->Name(), known) +
                                  (key.empty() ? std::string()
                                               : "; its content is checked as " + key + "'s"));
        // Just the install side is asked here, since removals are read below
        // <uninstall_information>, where CheckUnlisted looks after misspelt keys.
        if (!key.empty())
            CheckInstallContent(context, key, child, false);
    }
}

void CheckBranding(CheckContext &context)
{
    // A script without <branding> gets no finding.
    CXmlElement *branding = context.engine.FindTopElement(kBrandingElement);
    if (branding == nullptr)
        return;
    // Taken from the same table as the rules below, so an attribute added there is at once known
    // here and in the suggestions.
    std::vector<std::string> known;
    for (const BrandingAttribute &rule : BrandingAttributes())
        known.push_back(rule.name);
    // This pass finds attributes that no rule knows; the one after it goes through the rules and
    // finds what is absent or unusable.
    for (CXmlAttribute *attribute = branding->NextAttribute(nullptr); attribute != nullptr;
         attribute = branding->NextAttribute(attribute))
        if (std::find(known.begin(), known.end(), attribute->Name()) == known.end())
            context.Report(branding, "attribute " + std::string(attribute->Name()) +
                                         " of <branding> is ignored" +
                                         Suggestion(attribute->Name(), known));
    for (const BrandingAttribute &rule : BrandingAttributes()) {
        // What the window shows instead depends on the rule, and the same ending serves each of
        // the findings below.
        const char *unused = rule.required ? "the window shows the tool's own texts"
                                           : "the window shows what it derives from product";
        std::string value;
        // An absent optional attribute is passed over in silence, since the window derives its
        // text from product.
        if (!context.Attribute(branding, rule.name, value)) {
            if (rule.required)
                context.Report(branding, std::string("<branding> has no ") + rule.name +
                                             " attribute: " + unused);
            continue;
        }
        std::string text;
        // The value is converted for the platform the check is made for, and the length test below
        // measures the converted text, which is why this comes first.
        ScriptValueFit fit = ScriptValueForSystem(value.c_str(), context.PlatformId(), text);
        // The tests form one chain, so an attribute gets at most one finding. A text of exactly
        // rule.longest bytes still fits: with a limit of 60, 60 bytes pass and 61 are reported. An
        // empty text is a fault for a required attribute alone.
        if (fit != kValueFits)
            context.Report(branding, std::string("<branding> ") + rule.name + " " +
                                         ScriptValueFault(fit) + ": " + unused);
        else if (text.size() > rule.longest)
            context.Report(branding, std::string("<branding> ") + rule.name + " is " +
                                         std::to_string(text.size()) + " bytes long, more than " +
                                         std::to_string(rule.longest) + " the window has room " +
                                         "for: " + unused);
        else if (rule.required && text.empty())
            context.Report(branding, std::string("<branding> ") + rule.name + " is empty: " +
                                         unused);
    }
}

}  // namespace scriptcheck
