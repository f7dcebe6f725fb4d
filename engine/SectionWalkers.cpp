// The section walker: one skeleton for every section, driven by the section table.
#include <cstring>

#include "DebugTrace.h"
#include "IfEmptyNames.h"
#include "ScriptBranch.h"
#include "ScriptQueries.h"
#include "ScriptText.h"
#include "SectionTable.h"
#include "UninstallEngine.h"

// Skipped at the first required attribute it lacks, for an item with a value the system
// cannot be given as it is written (ScriptValueForSystem), and for one that names its target
// both with and without if_empty's meaning.
ItemReading ReadItem(CUninstallEngine &engine, const SectionLayout &layout, CXmlElement *item,
                     OperationRequest &request)
{
    // The values are read where the tree holds them, whole: one too long for the system is
    // told apart from one that fits by its own length.
    const OperationKind &kind = OperationOf(layout);
    bool emptyOnly = false;
    for (const ItemAttribute &attribute : layout.attributes) {
        if (attribute.name == nullptr)
            break;
        const char *written = attribute.name;
        const char *value = CScriptQueries::AttributeValue(item, attribute.name);
        const char *spelling = IfEmptySpelling(layout, attribute);
        const char *spelled =
            spelling != nullptr ? CScriptQueries::AttributeValue(item, spelling) : nullptr;
        if (spelled != nullptr) {
            if (value != nullptr) {
                DebugTrace("Skipping a %s item: it has both name and %s", layout.name, spelling);
                return {kItemNamedTwice, spelling, kValueFits};
            }
            value = spelled;
            written = spelling;
            emptyOnly = true;
        }
        if (value == nullptr) {
            if (attribute.required)
                return {kItemAttributeMissing, attribute.name, kValueFits};
            continue;
        }
        // The target's name has said it already, whatever the flag says.
        if (emptyOnly && attribute.field == kIfEmpty)
            continue;
        std::string &field = request.*attribute.field;
        ScriptValueFit fit = ScriptValueForSystem(value, engine.operations.platformId, field);
        if (fit != kValueFits) {
            DebugTrace("Skipping a %s item: its %s %s", layout.name, written,
                       ScriptValueFault(fit).c_str());
            return {kItemValueUnfit, written, fit};
        }
        if (UseOf(kind, attribute) == kUseToolName)
            field = engine.operations.toolsFolder + field;
    }
    if (emptyOnly)
        request.ifEmpty = "yes";
    return {kItemRead, nullptr, kValueFits};
}

namespace {

bool NamesTools(const SectionLayout &layout)
{
    for (const ItemAttribute &attribute : layout.attributes)
        if (attribute.name != nullptr && UseOf(layout, attribute) == kUseToolName)
            return true;
    return false;
}

// An item of a user's own: a value of it names the current user's registry or folders.
bool IsUserScoped(CUninstallEngine &engine, const SectionLayout &layout,
                  const OperationRequest &request)
{
    for (const ItemAttribute &attribute : layout.attributes) {
        if (attribute.name == nullptr)
            break;
        const std::string &value = request.*attribute.field;
        AttributeUse use = UseOf(layout, attribute);
        if (use == kUseFolderKeyword) {
            const FolderKeyword *keyword = FindFolderKeyword(value);
            if (keyword != nullptr && keyword->perUser)
                return true;
        } else if (use == kUseRegistryPath) {
            HKEY root = nullptr;
            std::string subKey;
            if (engine.operations.ParseRegistryPath(value.c_str(), root, subKey) == kResultDone &&
                root == HKEY_CURRENT_USER)
                return true;
        }
    }
    return false;
}

// The item once for the account the program runs as, then once for every other user the run
// was given.
void ExecuteForEveryUser(CUninstallEngine &engine, const SectionLayout &layout,
                         const char *opCode, const OperationRequest &request)
{
    engine.operations.ExecuteOperation(opCode, request);
    if (!IsUserScoped(engine, layout, request))
        return;
    engine.userScopedItemsMet = true;
    if (engine.otherUsers == nullptr)
        return;
    for (const UserProfile &user : *engine.otherUsers) {
        DebugTrace("For the user %s (HKU\\%s):", user.sid.c_str(), user.hiveName.c_str());
        engine.operations.userProfile = &user;
        engine.operations.reporting.SetUser(user.sid);
        engine.operations.ExecuteOperation(opCode, request);
        engine.operations.reporting.SetUser("");
        engine.operations.userProfile = nullptr;
        DebugTrace("Done for the user %s", user.sid.c_str());
    }
}

// 1 when the section was there with an op code, whatever its items came to; 0 otherwise.
int WalkSection(CUninstallEngine &engine, const SectionLayout &layout)
{
    std::string branch = BranchPath(engine.versionKey, engine.systemType);
    engine.currentSection = engine.FindSection(branch.c_str(), layout.name);
    if (engine.currentSection == nullptr)
        return 0;
    if (NamesTools(layout) && engine.operations.toolsFolder.empty())
        return 0;
    char opCode[ScriptBufferSize];
    if (!engine.GetAttribute(engine.currentSection, "op_code", opCode, sizeof opCode))
        return 0;

    CXmlElement *section = engine.currentSection;
    engine.operations.reporting.SetSection(layout.name);
    for (CXmlElement *item = section->NextChild(nullptr); item != nullptr;
         item = section->NextChild(item)) {
        if (engine.StopRequested())
            break;
        OperationRequest request;
        if (ReadItem(engine, layout, item, request).outcome != kItemRead)
            continue;
        // The outcome of a single item reaches the diagnostic log and the operations'
        // observers, never the row.
        ExecuteForEveryUser(engine, layout, opCode, request);
    }
    engine.operations.reporting.SetSection("");
    return 1;
}

}  // namespace

int CUninstallEngine::RunSection(const SectionLayout &layout)
{
    return WalkSection(*this, layout);
}
