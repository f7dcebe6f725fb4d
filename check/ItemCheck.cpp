// The findings about an item: attributes its section does not read, what the run's own reader
// refuses, and then each value by its use, its redirection and its protected targets.
#include "ItemCheck.h"

#include <vector>

#include "AsciiCase.h"
#include "ItemValueCheck.h"
#include "NameSuggestion.h"
#include "ProtectedItemCheck.h"
#include "RedirectionCheck.h"
#include "ScriptQueries.h"
#include "ScriptText.h"
#include "UninstallEngine.h"
#include "XmlDocument.h"

namespace scriptcheck {

void CheckItem(CheckContext &context, CXmlElement *item, const SectionLayout &layout,
               const std::string &opCode, bool ntFamily)
{
    std::vector<std::string> known;
    for (const ItemAttribute &attribute : layout.attributes) {
        if (attribute.name == nullptr)
            break;
        known.push_back(attribute.name);
    }
    for (CXmlAttribute *attribute = item->NextAttribute(nullptr); attribute != nullptr;
         attribute = item->NextAttribute(attribute)) {
        bool isKnown = false;
        for (const std::string &name : known)
            if (EqualIgnoringAsciiCase(name.c_str(), attribute->Name()))
                isKnown = true;
        if (!isKnown)
            context.Report(item, "attribute " + std::string(attribute->Name()) + " of item " +
                                     Tag(item) + " in <" + layout.name + "> is ignored" +
                                     Suggestion(attribute->Name(), known));
    }

    // What the run would hand to the operations, read by the run's own reader.
    OperationRequest request;
    ItemReading reading = ReadItem(context.engine, layout, item, request);
    if (reading.outcome == kItemAttributeMissing) {
        context.Report(item, "item " + Tag(item) + " in <" + layout.name + "> has no " +
                                 reading.attribute + " attribute: it is skipped");
        return;
    }
    if (reading.outcome == kItemValueUnfit) {
        context.Report(item, "item " + Tag(item) + " in <" + layout.name + "> is skipped: its " +
                                 reading.attribute + " " + ScriptValueFault(reading.fit));
        return;
    }
    for (const ItemAttribute &attribute : layout.attributes) {
        if (attribute.name == nullptr)
            break;
        const std::string &value = request.*attribute.field;
        switch (UseOf(layout, attribute)) {
        case kUseFolderKeyword:
            CheckKeyword(context, item, attribute.name, value, ntFamily);
            break;
        case kUseRegistryPath:
            if (attribute.required || !value.empty())
                CheckRegistryPath(context, item, attribute.name, value);
            break;
        case kUseToolName:
            CheckTool(context, item, value.substr(context.engine.operations.toolsFolder.size()),
                      value);
            break;
        case kUseRegistryView:
            if (!value.empty())
                CheckView(context, item, layout.name, value);
            break;
        case kUseYesFlag:
            if (!value.empty())
                CheckIfEmpty(context, item, attribute.name, value, opCode);
            break;
        case kUsePlain:
            break;
        }
    }
    if (ntFamily)
        CheckRedirection(context, item, layout, request);
    for (const ScriptFinding &finding :
         ProtectedItemFindings(context.engine.operations, layout, opCode, request))
        context.Report(item, finding.text, finding.severity);
    if (OperationOf(layout).target == kTargetShortcut && (request.*kTargetName).empty() &&
        (request.*kTargetKeyword).empty())
        context.Report(item, "item " + Tag(item) + " in <" + layout.name + "> has an empty " +
                                 AttributeName(layout, kTargetName) +
                                 ": a search of a folder for it is refused");
}

std::string AttributeName(const SectionLayout &layout, RequestField field)
{
    const ItemAttribute *attribute = AttributeFilling(layout, field);
    return attribute != nullptr ? attribute->name : "";
}

}  // namespace scriptcheck
