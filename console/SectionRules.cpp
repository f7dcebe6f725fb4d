// The section table: attributes in the order the walkers read them, and the op codes that fit.
#include "SectionRules.h"

#include <cstring>

const SectionRule kSectionRules[7] = {
    {"exec_tools",
     {"exec_tool", nullptr, nullptr},
     {{"tool_name", true, kUseToolName},
      {"cmd_line", true, kUsePlain},
      {"wait", true, kUsePlain},
      {nullptr, false, kUsePlain}}},
    {"kill_processes",
     {"kill_process", nullptr, nullptr},
     {{"target_name", true, kUsePlain}, {}, {}, {}}},
    // Files and folders are both a name below an optional folder keyword, so either op code
    // reads the other section's items correctly.
    {"special_files",
     {"del_file", "del_folder", nullptr},
     {{"name", true, kUsePlain}, {"path", true, kUseFolderKeyword}, {}, {}}},
    {"special_folders",
     {"del_folder", "del_file", nullptr},
     {{"name", true, kUsePlain}, {"path", true, kUseFolderKeyword}, {}, {}}},
    {"shortcuts",
     {"del_shortcut", nullptr, nullptr},
     {{"path", false, kUsePlain},
      {"target_name", true, kUsePlain},
      {"rel_shortcut", false, kUseFolderKeyword},
      {"rel_target", false, kUseFolderKeyword}}},
    {"reg_keys",
     {"del_regkey", nullptr, nullptr},
     {{"name", true, kUseRegistryPath}, {}, {}, {}}},
    {"reg_values",
     {"del_regvalue", nullptr, nullptr},
     {{"key_path", true, kUseRegistryPath},
      {"name", true, kUsePlain},
      {"rel_name", false, kUseFolderKeyword},
      {}}},
};

const char *const kOpCodes[7] = {
    "del_regkey", "del_regvalue", "del_file", "del_folder",
    "del_shortcut", "kill_process", "exec_tool",
};

const SectionRule *FindSectionRule(const char *name)
{
    for (const SectionRule &rule : kSectionRules)
        if (strcmp(rule.name, name) == 0)
            return &rule;
    return nullptr;
}

bool IsOpCode(const char *text)
{
    for (const char *code : kOpCodes)
        if (strcmp(code, text) == 0)
            return true;
    return false;
}

bool OpCodeFits(const SectionRule &rule, const char *opCode)
{
    for (const char *code : rule.fittingCodes)
        if (code != nullptr && strcmp(code, opCode) == 0)
            return true;
    return false;
}
