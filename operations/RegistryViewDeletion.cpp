// The tree deletion in one registry view: subkeys depth first, then the key itself through
// RegDeleteKeyExA, looked up by name (Vista, and XP and Server 2003 x64); without it the
// plain call below a parent opened in that view.
#include "RegistryViewDeletion.h"

#include <string>

#include "OwnedHandles.h"
#include "RegistryReader.h"

namespace {

typedef LONG(WINAPI *DeleteKeyExFn)(HKEY root, LPCSTR subKey, REGSAM view, DWORD reserved);

LONG DeleteOneKey(HKEY root, LPCSTR subKey, REGSAM view)
{
    // advapi32 is imported by every program of ours, so it is already mapped.
    HMODULE advapi = GetModuleHandleA("advapi32.dll");
    DeleteKeyExFn deleteKeyEx =
        advapi != nullptr ? LookupFunction<DeleteKeyExFn>(advapi, "RegDeleteKeyExA") : nullptr;
    if (deleteKeyEx != nullptr)
        return deleteKeyEx(root, subKey, view, 0);
    return RegDeleteKeyA(root, subKey);
}

}  // namespace

DWORD DeleteKeyTreeInView(HKEY root, LPCSTR subKey, REGSAM view)
{
    COwnedKey key;
    LONG opened = OpenRegistryKey(root, subKey, kKeyDeletionAccess | view, key);
    if (opened != ERROR_SUCCESS)
        return static_cast<DWORD>(opened);
    // Always the first subkey: each one deleted moves the next into its place. A subkey that
    // cannot go ends the deletion, so this never turns into an endless loop.
    for (;;) {
        std::string name;
        LONG listed = SubKeyNameAt(key.Get(), 0, name);
        if (listed == ERROR_NO_MORE_ITEMS)
            break;
        if (listed != ERROR_SUCCESS)
            return static_cast<DWORD>(listed);
        DWORD child = DeleteKeyTreeInView(key.Get(), name.c_str(), view);
        if (child != ERROR_SUCCESS)
            return child;
    }
    // The key is deleted through its parent; its own handle must not hold it then.
    key.Close();
    return static_cast<DWORD>(DeleteOneKey(root, subKey, view));
}
