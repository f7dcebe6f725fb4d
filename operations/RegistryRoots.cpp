// The registry roots' names, kept apart from the removals so that every rule may name a root.
#include "RegistryRoots.h"

namespace {

struct RootName {
    const char *name;
    HKEY root;
};

// Tried in this order, compared exactly: "hklm" is not a root name.
const RootName kRootNames[] = {
    {"HKLM", HKEY_LOCAL_MACHINE},  {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKCC", HKEY_CURRENT_CONFIG}, {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {"HKCR", HKEY_CLASSES_ROOT},   {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKCU", HKEY_CURRENT_USER},   {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKU", HKEY_USERS},           {"HKEY_USERS", HKEY_USERS},
};

}  // namespace

HKEY RegistryRootNamed(const std::string &name)
{
    for (const RootName &entry : kRootNames)
        if (name == entry.name)
            return entry.root;
    return nullptr;
}

const char *RegistryRootLabel(HKEY root)
{
    // The short names come first in the table, so the first name found is the short one.
    for (const RootName &entry : kRootNames)
        if (entry.root == root)
            return entry.name;
    return "?";
}
