// Deleting a registry key tree in one view of a 64-bit Windows, which the shell's tree deletion
// cannot be told about.
#pragma once

#include <windows.h>

// What deleting a key needs of it: to list its subkeys and values and to delete it.
const REGSAM kKeyDeletionAccess = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE;

// The key and every subkey below it, each opened and deleted with the view's access bit
// (KEY_WOW64_64KEY or KEY_WOW64_32KEY). The results are those of SHDeleteKeyA: ERROR_SUCCESS,
// ERROR_FILE_NOT_FOUND when the key is not there, or the error that stopped the deletion (what
// went before it stays deleted, as with the shell's call).
DWORD DeleteKeyTreeInView(HKEY root, LPCSTR subKey, REGSAM view);
