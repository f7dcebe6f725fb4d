// What the walkers read from each section's items, as the check and the preview need to know it.
#pragma once

#include <cstddef>

// How the tool uses an attribute's value.
enum AttributeUse {
    kUsePlain,          // a name, a path or a text handed on as it is
    kUseFolderKeyword,  // a folder keyword, or empty for none
    kUseRegistryPath,   // a root name, "\", a subkey path
    kUseToolName,       // a program in the tools folder
};

struct AttributeRule {
    const char *name;
    bool required;
    AttributeUse use;
};

struct SectionRule {
    const char *name;
    // The op codes whose fields line up with what this section's walker fills in.
    const char *fittingCodes[3];
    AttributeRule attributes[4];
};

// The seven sections in the order a run walks them.
extern const SectionRule kSectionRules[7];
const size_t kSectionRuleCount = 7;

// The rule of a section name (exact), or null.
const SectionRule *FindSectionRule(const char *name);

// The seven op codes, compared exactly.
extern const char *const kOpCodes[7];
bool IsOpCode(const char *text);
// True when the op code's fields line up with the section's.
bool OpCodeFits(const SectionRule &rule, const char *opCode);
