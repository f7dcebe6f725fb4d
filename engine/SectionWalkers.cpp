// The seven section walkers: one skeleton, and a table saying what each section's items hold.
#include "DebugTrace.h"
#include "ScriptQueries.h"
#include "ScriptText.h"
#include "UninstallEngine.h"

namespace {

struct ItemAttribute {
    const char *name;
    std::string OperationRequest::*field;
    bool required;
};

// At most four attributes per item, read in this order; an unused slot has no name.
struct SectionLayout {
    const char *section;
    // The tool programs live in the tool's own folder, which is put in front of their names.
    bool inToolsFolder;
    ItemAttribute attributes[4];
};

const SectionLayout kExecTools = {
    "exec_tools",
    true,
    {{"tool_name", &OperationRequest::first, true},
     {"cmd_line", &OperationRequest::second, true},
     {"wait", &OperationRequest::third, true},
     {}}};

const SectionLayout kKillProcesses = {
    "kill_processes",
    false,
    {{"target_name", &OperationRequest::first, true}, {}, {}, {}}};

const SectionLayout kSpecialFiles = {
    "special_files",
    false,
    {{"name", &OperationRequest::first, true},
     {"path", &OperationRequest::second, true},
     {},
     {}}};

const SectionLayout kSpecialFolders = {
    "special_folders",
    false,
    {{"name", &OperationRequest::first, true},
     {"path", &OperationRequest::second, true},
     {},
     {}}};

const SectionLayout kShortcuts = {
    "shortcuts",
    false,
    {{"path", &OperationRequest::first, false},
     {"target_name", &OperationRequest::second, true},
     {"rel_shortcut", &OperationRequest::third, false},
     {"rel_target", &OperationRequest::fourth, false}}};

const SectionLayout kRegKeys = {
    "reg_keys",
    false,
    {{"name", &OperationRequest::first, true}, {}, {}, {}}};

const SectionLayout kRegValues = {
    "reg_values",
    false,
    {{"key_path", &OperationRequest::first, true},
     {"name", &OperationRequest::second, true},
     {"rel_name", &OperationRequest::third, false},
     {}}};

// Fills the request from the item; false at the first required attribute it lacks, and for
// an item with a value the system cannot be given as it is written (ScriptValueForSystem).
bool ReadItem(CUninstallEngine &engine, const SectionLayout &layout, CXmlElement *item,
              OperationRequest &request)
{
    // One byte more than a value may use, to tell a value that fits from one that was cut.
    char value[ScriptBufferSize + 1];
    for (const ItemAttribute &attribute : layout.attributes) {
        if (attribute.name == nullptr)
            break;
        if (!engine.GetAttribute(item, attribute.name, value, sizeof value)) {
            if (attribute.required)
                return false;
            continue;
        }
        std::string &field = request.*attribute.field;
        ScriptValueFit fit = ScriptValueForSystem(value, engine.operations.platformId, field);
        if (fit != kValueFits) {
            DebugTrace("Skipping a %s item: its %s %s", layout.section, attribute.name,
                       ScriptValueFault(fit).c_str());
            return false;
        }
        if (layout.inToolsFolder && attribute.field == &OperationRequest::first)
            field = engine.toolsFolder + field;
    }
    return true;
}

// 1 when the section was there with an op code, whatever its items came to; 0 otherwise.
int WalkSection(CUninstallEngine &engine, const SectionLayout &layout)
{
    std::string branch = "uninstall_information\\" + engine.versionKey + "\\" + engine.systemType;
    engine.currentSection = engine.FindSection(branch.c_str(), layout.section);
    if (engine.currentSection == nullptr)
        return 0;
    if (layout.inToolsFolder && engine.toolsFolder.empty())
        return 0;
    char opCode[ScriptBufferSize];
    if (!engine.GetAttribute(engine.currentSection, "op_code", opCode, sizeof opCode))
        return 0;

    CXmlElement *section = engine.currentSection;
    engine.operations.reporting.SetSection(layout.section);
    for (CXmlElement *item = section->NextChild(nullptr); item != nullptr;
         item = section->NextChild(item)) {
        OperationRequest request;
        if (!ReadItem(engine, layout, item, request))
            continue;
        // The outcome of a single item reaches the diagnostic log and the operations'
        // observers, never the row.
        engine.operations.ExecuteOperation(opCode, request);
    }
    engine.operations.reporting.SetSection("");
    return 1;
}

}  // namespace

int CUninstallEngine::RunExecTools() { return WalkSection(*this, kExecTools); }
int CUninstallEngine::RunKillProcesses() { return WalkSection(*this, kKillProcesses); }
int CUninstallEngine::RunSpecialFiles() { return WalkSection(*this, kSpecialFiles); }
int CUninstallEngine::RunSpecialFolders() { return WalkSection(*this, kSpecialFolders); }
int CUninstallEngine::RunShortcuts() { return WalkSection(*this, kShortcuts); }
int CUninstallEngine::RunRegKeys() { return WalkSection(*this, kRegKeys); }
int CUninstallEngine::RunRegValues() { return WalkSection(*this, kRegValues); }
