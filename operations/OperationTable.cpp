// The rows of the op codes, and their lookups.
#include "OperationTable.h"

#include <cstring>

#include "OperationHandlers.h"

// Ties each op code to its target kind, handler and field uses in one constant table that the
// lookups below share. FindOperation turns a script's op code into a row, and FieldUseOf then
// tells how that row reads a given field. Both return pointers into static data, which callers
// must not free.
const char kExecTool[] = "exec_tool";
const char kKillProcess[] = "kill_process";
const char kDelFile[] = "del_file";
const char kDelFolder[] = "del_folder";
const char kDelShortcut[] = "del_shortcut";
const char kDelRegKey[] = "del_regkey";
const char kDelRegValue[] = "del_regvalue";

namespace {

// The three closing flags are positional: if_empty, view, key-if-empty. Thus del_regvalue's false,
// true, true reads the view and the key flag but not if_empty. Slots left out of a field list are
// zeroed, so their field is null.
const OperationKind kOperationKinds[] = {
    {kExecTool,
     kTargetTool,
     ExecToolItem,
     {{kToolPath, kUseToolName},
      {kCommandLine, kUsePlain},
      {kWaitFlag, kUsePlain},
      {kToolDigest, kUsePlain}},
     false,
     false,
     false},
    {kKillProcess,
     kTargetProcess,
     KillProcessItem,
     {{kProcessName, kUsePlain}},
     false,
     false,
     false},
    {kDelFile,
     kTargetFile,
     DeleteFileItem,
     {{kFileName, kUsePlain}, {kFileKeyword, kUseFolderKeyword}},
     false,
     false,
     false},
    {kDelFolder,
     kTargetFolder,
     DeleteFolderItem,
     {{kFileName, kUsePlain}, {kFileKeyword, kUseFolderKeyword}},
     true,
     false,
     false},
    {kDelShortcut,
     kTargetShortcut,
     DeleteShortcutItem,
     {{kShortcutName, kUsePlain},
      {kTargetName, kUsePlain},
      {kShortcutKeyword, kUseFolderKeyword},
      {kTargetKeyword, kUseFolderKeyword}},
     false,
     false,
     false},
    {kDelRegKey, kTargetKey, DeleteKeyItem, {{kKeyPath, kUseRegistryPath}}, true, true, false},
    {kDelRegValue,
     kTargetValue,
     DeleteValueItem,
     {{kKeyPath, kUseRegistryPath}, {kValueName, kUsePlain}, {kValueKeyword, kUseFolderKeyword}},
     false,
     true,
     true},
};

// Static because FieldUseOf hands out their addresses, which must outlive the call.
const AttributeUse kYesFlag = kUseYesFlag;
const AttributeUse kRegistryView = kUseRegistryView;

}  // namespace

TableRows<OperationKind> OperationKinds()
{
    return {kOperationKinds, kOperationKinds + sizeof kOperationKinds / sizeof kOperationKinds[0]};
}

const OperationKind *FindOperation(const char *opCode)
{
    // An empty op code needs no check: its terminator matches no row's first letter, so it ends in
    // null as well.
    if (opCode == nullptr)
        return nullptr;
    // Asked for every item: a row of another first letter is passed over without a call.
    for (const OperationKind &kind : OperationKinds())
        if (kind.opCode[0] == opCode[0] && strcmp(kind.opCode, opCode) == 0)
            return &kind;
    return nullptr;
}

const AttributeUse *FieldUseOf(const OperationKind &kind, RequestField field)
{
    if (field == kIfEmpty)
        return kind.readsIfEmpty ? &kYesFlag : nullptr;
    if (field == kKeyIfEmpty)
        return kind.readsKeyIfEmpty ? &kYesFlag : nullptr;
    if (field == kView)
        return kind.readsView ? &kRegistryView : nullptr;
    // Without the null test, a null field would match an unused slot, such as kill_process's last
    // three, and come back as kUsePlain, the zero value.
    for (const FieldUse &used : kind.fields)
        if (used.field != nullptr && used.field == field)
            return &used.use;
    return nullptr;
}
