// Restoring keys and values from the sections of a backup's registry file.
#include "RestoreRegistry.h"

#include "RegistryExport.h"
#include "OwnedHandles.h"

namespace {

bool ValueExists(HKEY key, const std::string &name)
{
    DWORD size = 0;
    return RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, &size) ==
           ERROR_SUCCESS;
}

std::string ValueLabel(const SavedSection &section, const std::string &name)
{
    return "value \"" + name + "\" of " + RootKeyName(section.root) + "\\" + section.subKey;
}

void RestoreSection(RestoreState &state, PartCounts &parts, const SavedSection &section,
                    REGSAM view)
{
    COwnedKey key;
    DWORD disposition = 0;
    LONG opened = state.calls->regCreateKeyEx(
        section.root, section.subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
        KEY_QUERY_VALUE | KEY_SET_VALUE | view, nullptr, key.Receive(), &disposition);
    if (opened != ERROR_SUCCESS) {
        state.lines.push_back({kRestoreFailed,
                               "key " + RootKeyName(section.root) + "\\" + section.subKey,
                               "error " + std::to_string(opened)});
        ++parts.failed;
        return;
    }
    if (disposition == REG_CREATED_NEW_KEY)
        ++parts.restored;
    for (const SavedValue &value : section.values) {
        if (disposition != REG_CREATED_NEW_KEY && ValueExists(key.Get(), value.name) &&
            !state.force) {
            state.lines.push_back({kKept, ValueLabel(section, value.name),
                                   "it exists (--force overwrites it)"});
            ++parts.kept;
            continue;
        }
        LONG set = state.calls->regSetValueEx(key.Get(), value.name.c_str(), 0, value.type,
                                              reinterpret_cast<const BYTE *>(value.data.data()),
                                              static_cast<DWORD>(value.data.size()));
        if (set != ERROR_SUCCESS) {
            state.lines.push_back({kRestoreFailed, ValueLabel(section, value.name),
                                   "error " + std::to_string(set)});
            ++parts.failed;
            continue;
        }
        ++parts.restored;
    }
}

}  // namespace

PartCounts RestoreSavedBlock(RestoreState &state, const SavedBlock &block, REGSAM view)
{
    PartCounts parts;
    for (const SavedSection &section : block.sections)
        RestoreSection(state, parts, section, view);
    return parts;
}
