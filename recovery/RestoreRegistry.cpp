// Restoring keys and values from the sections of a backup's registry file.
#include "RestoreRegistry.h"

#include <utility>

#include "AnsiText.h"
#include "OwnedHandles.h"
#include "RegistryExport.h"
#include "UninstallOperations.h"
#include "WideRegistryExport.h"

namespace {

// One section's key, named for the calls of its file's form: the ANSI ones for REGEDIT4 text,
// the wide ones for the Unicode file's UTF-8 names.
class CSectionKey {
public:
    explicit CSectionKey(bool unicode) : unicode_(unicode) {}

    // Ends with key_ open on the section's key, made if absent, and disposition telling which. A
    // name that cannot be turned into wide text fails before the registry is touched, leaving
    // disposition as the caller set it.
    LONG Create(const SystemCalls &calls, const SavedSection &section, REGSAM view,
                DWORD &disposition)
    {
        // HasValue needs the query right and SetValue the set right; the view bit decides which
        // side of a 64-bit registry the key is opened in.
        REGSAM access = KEY_QUERY_VALUE | KEY_SET_VALUE | view;
        if (!unicode_)
            return calls.regCreateKeyEx(section.root, section.subKey.c_str(), 0, nullptr,
                                        REG_OPTION_NON_VOLATILE, access, nullptr,
                                        key_.Receive(), &disposition);
        std::wstring path;
        if (!WideName(section.subKey, path))
            return ERROR_NO_UNICODE_TRANSLATION;
        return calls.regCreateKeyExW(section.root, path.c_str(), 0, nullptr,
                                     REG_OPTION_NON_VOLATILE, access, nullptr, key_.Receive(),
                                     &disposition);
    }

    bool HasValue(const std::string &name) const
    {
        // With no data buffer the query succeeds for a value of whatever size, so success means
        // only that it exists. A name that does not convert counts as absent, and SetValue then
        // reports the error.
        DWORD size = 0;
        if (!unicode_)
            return RegQueryValueExA(key_.Get(), name.c_str(), nullptr, nullptr, nullptr,
                                    &size) == ERROR_SUCCESS;
        std::wstring wide;
        return WideName(name, wide) &&
               RegQueryValueExW(key_.Get(), wide.c_str(), nullptr, nullptr, nullptr, &size) ==
                   ERROR_SUCCESS;
    }

    LONG SetValue(const SystemCalls &calls, const SavedValue &value)
    {
        // The saved bytes go in unchanged. The ANSI call reads string types as code page text and
        // the wide one as UTF-16, so the file's form must pick the call for the data as well as
        // for the name.
        const BYTE *data = reinterpret_cast<const BYTE *>(value.data.data());
        DWORD size = static_cast<DWORD>(value.data.size());
        if (!unicode_)
            return calls.regSetValueEx(key_.Get(), value.name.c_str(), 0, value.type, data,
                                       size);
        std::wstring wide;
        if (!WideName(value.name, wide))
            return ERROR_NO_UNICODE_TRANSLATION;
        return calls.regSetValueExW(key_.Get(), wide.c_str(), 0, value.type, data, size);
    }

    // Takes over a key held open since the last section; Release gives it back.
    void Adopt(COwnedKey &&key) { key_ = std::move(key); }
    // The key is moved out, so this object must not be used for registry calls afterwards.
    COwnedKey Release() { return std::move(key_); }

private:
    bool unicode_;
    COwnedKey key_;
};

std::string KeyLabel(const SavedSection &section, bool unicode)
{
    return RootKeyName(section.root) + "\\" + SavedNameText(section.subKey, unicode);
}

std::string ValueLabel(const SavedSection &section, const std::string &name, bool unicode)
{
    return "value \"" + SavedNameText(name, unicode) + "\" of " + KeyLabel(section, unicode);
}

void RestoreSection(RestoreState &state, PartCounts &parts, const SavedSection &section,
                    REGSAM view, bool unicode)
{
    CSectionKey key(unicode);
    DWORD disposition = 0;
    // With view 0, an ANSI file and subkey Software\X this is the root's name followed by
    // "|32|a|Software\X". A handle opened for another view or form never matches; a different
    // letter case merely costs a reopening.
    std::string name = RootKeyName(section.root) + (view != 0 ? "|64|" : "|32|") +
                       (unicode ? "w|" : "a|") + section.subKey;
    LONG opened = ERROR_SUCCESS;
    if (state.heldKey.Valid() && state.heldKeyName == name) {
        key.Adopt(std::move(state.heldKey));
        // Even if an earlier section created this key, it may hold values by now, so each one must
        // be looked up, and the key is not counted a second time.
        disposition = REG_OPENED_EXISTING_KEY;
    } else {
        // The old key is let go before the next is opened. If that opening fails, nothing valid is
        // held, so the name left in heldKeyName cannot match.
        state.heldKey = COwnedKey();
        opened = key.Create(*state.calls, section, view, disposition);
    }
    if (opened != ERROR_SUCCESS) {
        state.lines.push_back({kRestoreFailed, "key " + KeyLabel(section, unicode),
                               "error " + std::to_string(opened)});
        // The whole section counts as one failure; its values are neither tried nor counted.
        ++parts.failed;
        return;
    }
    // A created key is a part of its own: one made with three values written adds four to
    // restored.
    if (disposition == REG_CREATED_NEW_KEY)
        ++parts.restored;
    for (const SavedValue &value : section.values) {
        // Asked once: each question is a round trip to the registry.
        bool exists = disposition != REG_CREATED_NEW_KEY && key.HasValue(value.name);
        // Tested before force, so a pending item's existing value stays even when overwriting was
        // asked for.
        if (exists && state.pendingMode) {
            ++parts.inPlace;
            continue;
        }
        if (exists && !state.force) {
            state.lines.push_back({kKept, ValueLabel(section, value.name, unicode),
                                   "it exists (--force overwrites it)"});
            ++parts.kept;
            continue;
        }
        LONG set = key.SetValue(*state.calls, value);
        if (set != ERROR_SUCCESS) {
            state.lines.push_back({kRestoreFailed, ValueLabel(section, value.name, unicode),
                                   "error " + std::to_string(set)});
            ++parts.failed;
            // One value's failure does not stop the rest of the section.
            continue;
        }
        ++parts.restored;
    }
    // Handed back even when some values failed, since the key itself is still usable.
    state.heldKey = key.Release();
    state.heldKeyName = name;
}

}  // namespace

std::string SavedNameText(const std::string &name, bool unicode)
{
    std::wstring wide;
    // An ANSI file's name is already in the code page; a name that fails to convert is shown with
    // its bytes as they are.
    if (!unicode || !WideName(name, wide))
        return name;
    std::string ansi;
    WideToCodePage(wide, CP_ACP, GetPlatformId(), ansi);
    return ansi;
}

LONG CopySectionBelow(HKEY root, const SavedSection &section, bool unicode)
{
    // Only the root is replaced in the copy, so the caller's section stays untouched.
    SavedSection copy = section;
    copy.root = root;
    CSectionKey key(unicode);
    DWORD disposition = 0;
    LONG result = key.Create(RealSystemCalls(), copy, 0, disposition);
    // Stops at the first error, leaving the values already written; existing ones are overwritten
    // without being asked about.
    for (size_t i = 0; result == ERROR_SUCCESS && i < copy.values.size(); ++i)
        result = key.SetValue(RealSystemCalls(), copy.values[i]);
    return result;
}

PartCounts RestoreSavedBlock(RestoreState &state, const SavedBlock &block, REGSAM view)
{
    PartCounts parts;
    for (const SavedSection &section : block.sections)
        RestoreSection(state, parts, section, view, block.unicode);
    // The last key stays held in state after the return, so a following block that starts with the
    // same key reuses it.
    return parts;
}
