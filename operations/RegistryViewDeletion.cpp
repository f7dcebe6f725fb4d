// The tree deletion in one registry view: subkeys depth first, then the key itself through
// RegDeleteKeyExA, looked up by name (Vista, and XP and Server 2003 x64); without it the
// plain call below a parent opened in that view.
#include "RegistryViewDeletion.h"

#include "OwnedHandles.h"

namespace {

typedef LONG(WINAPI *DeleteKeyExFn)(HKEY root, LPCSTR subKey, REGSAM view, DWORD reserved);

// Key names are at most 255 characters.
const DWORD kKeyNameRoom = 256;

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
    LONG opened = RegOpenKeyExA(root, subKey, 0,
                                DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | view,
                                key.Receive());
    if (opened != ERROR_SUCCESS)
        return static_cast<DWORD>(opened);
    // Always the first subkey: each one deleted moves the next into its place. A subkey that
    // cannot go ends the deletion, so this never turns into an endless loop.
    for (;;) {
        char name[kKeyNameRoom];
        DWORD length = kKeyNameRoom;
        LONG listed = RegEnumKeyExA(key.Get(), 0, name, &length, nullptr, nullptr, nullptr,
                                    nullptr);
        if (listed == ERROR_NO_MORE_ITEMS)
            break;
        if (listed != ERROR_SUCCESS)
            return static_cast<DWORD>(listed);
        DWORD child = DeleteKeyTreeInView(key.Get(), name, view);
        if (child != ERROR_SUCCESS)
            return child;
    }
    // The key is deleted through its parent; its own handle must not hold it then.
    key.Close();
    return static_cast<DWORD>(DeleteOneKey(root, subKey, view));
}
