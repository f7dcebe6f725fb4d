// Reading the registry: a key opened in the view asked for, a value as text, as its whole data
// or as a list of texts, and the names of a key's subkeys and values. Each call returns the
// registry's own result, so that a caller can say why nothing was read.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "OwnedHandles.h"

// RegOpenKeyExA with the access asked and the view's bit (KEY_WOW64_64KEY, KEY_WOW64_32KEY or
// none) in one REGSAM; key holds nothing when it fails.
LONG OpenRegistryKey(HKEY parent, const char *subKey, REGSAM access, COwnedKey &key);

// A value read into room bytes at most (a larger one gives ERROR_MORE_DATA): the text up to
// its first NUL, or all of its bytes when it holds none; whatever the type, which is given.
LONG ReadValueText(HKEY key, const char *name, DWORD room, DWORD &type, std::string &text);
// The same for a REG_SZ or REG_EXPAND_SZ value, left unexpanded; false for any other type, an
// empty string included.
bool ReadStringValue(HKEY key, const char *name, DWORD room, std::string &text);

// A value's whole data, however large: sized, then read, and asked again if it grew between.
LONG ReadValueData(HKEY key, const char *name, DWORD &type, std::string &data);
// The strings of a REG_MULTI_SZ value's data; the empty ones are kept, since an entry may be
// empty on purpose (an empty rename target means "delete").
std::vector<std::string> MultiStrings(const std::string &data);

// The name of the subkey or the value at index: ERROR_NO_MORE_ITEMS after the last one.
LONG SubKeyNameAt(HKEY key, DWORD index, std::string &name);
LONG ValueNameAt(HKEY key, DWORD index, std::string &name);
