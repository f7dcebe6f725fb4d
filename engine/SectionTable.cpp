// The section table, and the op code rules it shares with the op-code table.
#include "SectionTable.h"

#include <cstring>

// Tools and processes come first, so that nothing holds the files that follow.
const SectionLayout kSections[kSectionCount] = {
    {"exec_tools",
     kExecTool,
     "Executing additional tools",
     {{"tool_name", kToolPath, true},
      {"cmd_line", kCommandLine, true},
      {"wait", kWaitFlag, true},
      {"sha256", kToolDigest, false},
      {}}},
    {"kill_processes",
     kKillProcess,
     "Terminating processes",
     {{"target_name", kProcessName, true}, {}, {}, {}, {}}},
    {"special_files",
     kDelFile,
     "Delete the application files",
     {{"name", kFileName, true}, {"path", kFileKeyword, true}, {}, {}, {}}},
    {"special_folders",
     kDelFolder,
     "Delete the application folders",
     {{"name", kFileName, true},
      {"path", kFileKeyword, true},
      {"if_empty", kIfEmpty, false},
      {},
      {}}},
    {"shortcuts",
     kDelShortcut,
     "Deleting shortcuts",
     {{"path", kShortcutName, false},
      {"target_name", kTargetName, true},
      {"rel_shortcut", kShortcutKeyword, false},
      {"rel_target", kTargetKeyword, false},
      {}}},
    {"reg_keys",
     kDelRegKey,
     "Delete main registry keys",
     {{"name", kKeyPath, true}, {"view", kView, false}, {"if_empty", kIfEmpty, false}, {}, {}}},
    {"reg_values",
     kDelRegValue,
     "Delete remaining registry values",
     {{"key_path", kKeyPath, true},
      {"name", kValueName, true},
      {"rel_name", kValueKeyword, false},
      {"view", kView, false},
      {"key_if_empty", kKeyIfEmpty, false}}},
};

namespace {

// The request fields OpCodeFits compares. A field not listed here, such as ifEmpty, has no say in
// whether an op code fits a section.
const RequestField kFields[] = {&OperationRequest::first, &OperationRequest::second,
                                &OperationRequest::third, &OperationRequest::fourth};

}  // namespace

// Compares the member pointers themselves, and the first slot that matches wins. Slots without a
// name are passed over, so their empty field cannot match.
const ItemAttribute *AttributeFilling(const SectionLayout &layout, RequestField field)
{
    for (const ItemAttribute &attribute : layout.attributes)
        if (attribute.name != nullptr && attribute.field == field)
            return &attribute;
    return nullptr;
}

// The name must not be null, since strcmp reads it. Case counts: "Reg_Keys" does not find
// reg_keys.
const SectionLayout *FindSectionLayout(const char *name)
{
    for (const SectionLayout &layout : kSections)
        if (strcmp(layout.name, name) == 0)
            return &layout;
    return nullptr;
}

const OperationKind &OperationOf(const SectionLayout &layout)
{
    // The layouts name the op-code table's own strings, asked for every item and attribute:
    // found by address, without comparing the text.
    for (const OperationKind &kind : OperationKinds())
        if (kind.opCode == layout.opCode)
            return kind;
    // Reached only when no row shares the layout's pointer; the lookup then goes by text. The
    // result is dereferenced unchecked, so every layout's op code needs a row in the op-code
    // table.
    return *FindOperation(layout.opCode);
}

// Finds the op-code row anew on each call. A loop over many attributes can fetch the row once and
// use the other overload, as ReadItem does.
AttributeUse UseOf(const SectionLayout &layout, const ItemAttribute &attribute)
{
    return UseOf(OperationOf(layout), attribute);
}

AttributeUse UseOf(const OperationKind &kind, const ItemAttribute &attribute)
{
    const AttributeUse *use = FieldUseOf(kind, attribute.field);
    // A field the op code does not read counts as plain, so its value gets no special treatment
    // such as the tools folder ReadItem puts before a tool name.
    return use != nullptr ? *use : kUsePlain;
}

bool IsOpCode(const char *text)
{
    return FindOperation(text) != nullptr;
}

// Goes by fields and uses, not by attribute names or their required flags. An op code without a
// row fits no section.
bool OpCodeFits(const SectionLayout &layout, const char *opCode)
{
    const OperationKind *theirs = FindOperation(opCode);
    if (theirs == nullptr)
        return false;
    for (RequestField field : kFields) {
        const ItemAttribute *ours = AttributeFilling(layout, field);
        const AttributeUse *read = FieldUseOf(*theirs, field);
        // True when just one side has the field. If a section fills two of the fields and the op
        // code reads three, the third has a use but no attribute, and the answer is false.
        if ((ours == nullptr) != (read == nullptr))
            return false;
        // Here both sides have the field or neither does; with neither there is nothing to
        // compare.
        if (ours != nullptr && UseOf(layout, *ours) != *read)
            return false;
    }
    return true;
}
