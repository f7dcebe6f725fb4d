// What the parts of the script check share: the engine reading the script, the lines of its
// elements, the findings so far and the few facts one part leaves for another.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "OperationRequest.h"
#include "ScriptCheck.h"

class CElementLines;
class CUninstallEngine;
class CXmlElement;

namespace scriptcheck {

// What an item names, in the terms a script writes it: a folder keyword (lower case) or a
// registry root's short name, and the path below it as written.
struct ItemPlace {
    const CXmlElement *item = nullptr;
    std::string base;
    std::string below;
    // The folder's name or the key's path as the script writes it.
    std::string shown;
    bool isRegistry = false;
    // del_folder or del_regkey without if_empty="yes": the target goes with all it holds.
    bool removesWhole = false;
};

struct CheckContext {
    CheckContext(CUninstallEngine &scriptEngine, const CElementLines &elementLines)
        : engine(scriptEngine), lines(elementLines)
    {
    }

    void Report(const CXmlElement *element, const std::string &text,
                FindingSeverity severity = kFindingError);
    void Note(const CXmlElement *element, const std::string &text);
    void Warn(const CXmlElement *element, const std::string &text);

    // The value as the engine reads it, one byte longer than it may be so that a value the
    // engine would refuse for its length shows as such.
    bool Attribute(const CXmlElement *element, const char *name, std::string &value);

    int PlatformId() const;

    // The element of the version below uninstall_information, or null.
    CXmlElement *VersionElement(const std::string &key) const;

    CUninstallEngine &engine;
    const CElementLines &lines;
    std::vector<ScriptFinding> findings;
    CXmlElement *root = nullptr;
    CXmlElement *information = nullptr;
    // The tool's resolver is asked once for each keyword the script names.
    std::map<std::string, bool> keywordsKnown;
    // Registry items naming HKLM\SOFTWARE without a view, counted over the whole script so
    // that they are noted once, at the first.
    int unviewedSoftware = 0;
    const CXmlElement *firstUnviewedSoftware = nullptr;
    // Items with if_empty="yes", noted once at the first for the same reason.
    int ifEmptyItems = 0;
    const CXmlElement *firstIfEmptyItem = nullptr;
    // The request of the item under way, kept from one item to the next: its strings keep
    // their room, which spares a script of many items most of its allocations.
    OperationRequest request;
    // Where each item below a folder or key shared by vendors acts, for the findings that
    // compare one item with the others.
    std::vector<ItemPlace> places;
};

std::string Quoted(const std::string &text);

// "<name>" of the element.
std::string Tag(const CXmlElement *element);

// The status a row shows when its step did not work.
std::string Failed();

}  // namespace scriptcheck
