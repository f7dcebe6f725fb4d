// The section table, and the op code rules derived from it.
#include "SectionTable.h"

#include <cstring>

// Tools and processes come first, so that nothing holds the files that follow.
const SectionLayout kSections[kSectionCount] = {
    {"exec_tools",
     "exec_tool",
     "Executing additional tools",
     {{"tool_name", &OperationRequest::first, true, kUseToolName},
      {"cmd_line", &OperationRequest::second, true, kUsePlain},
      {"wait", &OperationRequest::third, true, kUsePlain},
      {"sha256", &OperationRequest::sha256, false, kUsePlain}}},
    {"kill_processes",
     "kill_process",
     "Terminating processes",
     {{"target_name", &OperationRequest::first, true, kUsePlain}, {}, {}, {}}},
    {"special_files",
     "del_file",
     "Delete the application files",
     {{"name", &OperationRequest::first, true, kUsePlain},
      {"path", &OperationRequest::second, true, kUseFolderKeyword},
      {},
      {}}},
    {"special_folders",
     "del_folder",
     "Delete the application folders",
     {{"name", &OperationRequest::first, true, kUsePlain},
      {"path", &OperationRequest::second, true, kUseFolderKeyword},
      {"if_empty", &OperationRequest::ifEmpty, false, kUseYesFlag},
      {}}},
    {"shortcuts",
     "del_shortcut",
     "Deleting shortcuts",
     {{"path", &OperationRequest::first, false, kUsePlain},
      {"target_name", &OperationRequest::second, true, kUsePlain},
      {"rel_shortcut", &OperationRequest::third, false, kUseFolderKeyword},
      {"rel_target", &OperationRequest::fourth, false, kUseFolderKeyword}}},
    {"reg_keys",
     "del_regkey",
     "Delete main registry keys",
     {{"name", &OperationRequest::first, true, kUseRegistryPath},
      {"view", &OperationRequest::view, false, kUseRegistryView},
      {"if_empty", &OperationRequest::ifEmpty, false, kUseYesFlag},
      {}}},
    {"reg_values",
     "del_regvalue",
     "Delete remaining registry values",
     {{"key_path", &OperationRequest::first, true, kUseRegistryPath},
      {"name", &OperationRequest::second, true, kUsePlain},
      {"rel_name", &OperationRequest::third, false, kUseFolderKeyword},
      {"view", &OperationRequest::view, false, kUseRegistryView}}},
};

namespace {

std::string OperationRequest::*const kFields[] = {
    &OperationRequest::first, &OperationRequest::second, &OperationRequest::third,
    &OperationRequest::fourth};

const ItemAttribute *Filling(const SectionLayout &layout, std::string OperationRequest::*field)
{
    for (const ItemAttribute &attribute : layout.attributes)
        if (attribute.name != nullptr && attribute.field == field)
            return &attribute;
    return nullptr;
}

const SectionLayout *WrittenFor(const char *opCode)
{
    for (const SectionLayout &layout : kSections)
        if (strcmp(layout.opCode, opCode) == 0)
            return &layout;
    return nullptr;
}

}  // namespace

const SectionLayout *FindSectionLayout(const char *name)
{
    for (const SectionLayout &layout : kSections)
        if (strcmp(layout.name, name) == 0)
            return &layout;
    return nullptr;
}

bool IsOpCode(const char *text)
{
    return WrittenFor(text) != nullptr;
}

bool OpCodeFits(const SectionLayout &layout, const char *opCode)
{
    const SectionLayout *own = WrittenFor(opCode);
    if (own == nullptr)
        return false;
    for (std::string OperationRequest::*field : kFields) {
        const ItemAttribute *ours = Filling(layout, field);
        const ItemAttribute *theirs = Filling(*own, field);
        if ((ours == nullptr) != (theirs == nullptr))
            return false;
        if (ours != nullptr && ours->use != theirs->use)
            return false;
    }
    return true;
}
