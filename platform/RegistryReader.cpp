// Reading the registry: the one place that sizes buffers for what a key holds.
#include "RegistryReader.h"

#include <cstring>

namespace {

// Key names are at most 255 characters, value names 16,383; in a double-byte code page a name
// takes up to twice as many bytes.
const DWORD kKeyNameRoom = 512;
// Twice 16,383 bytes and the closing NUL make 32,767; for key names the same sum is 511, within
// 512.
const DWORD kValueNameRoom = 32768;

}  // namespace

// What key held before is closed even when the open fails, but only after the call, so parent may
// be the very handle key holds.
LONG OpenRegistryKey(HKEY parent, const char *subKey, REGSAM access, COwnedKey &key)
{
    HKEY opened = nullptr;
    LONG result = RegOpenKeyExA(parent, subKey, 0, access, &opened);
    // Only a key that was opened is owned, whatever a failed call left in the handle.
    key = COwnedKey(result == ERROR_SUCCESS ? opened : nullptr);
    return result;
}

LONG ReadValueText(HKEY key, const char *name, DWORD room, DWORD &type, std::string &text)
{
    // The extra byte keeps the buffer non-empty when room is 0; the call is told of room bytes
    // only.
    std::vector<char> value(room + 1, '\0');
    DWORD size = room;
    type = 0;
    LONG queried =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(value.data()), &size);
    if (queried != ERROR_SUCCESS)
        return queried;
    if (size > room)
        size = room;
    // The registry does not guarantee a closing NUL, so the search stops at size.
    const void *end = memchr(value.data(), '\0', size);
    text.assign(value.data(),
                end != nullptr ? static_cast<size_t>(static_cast<const char *>(end) - value.data())
                               : size);
    return ERROR_SUCCESS;
}

// Read into a local first, so text is unchanged on false.
bool ReadStringValue(HKEY key, const char *name, DWORD room, std::string &text)
{
    DWORD type = 0;
    std::string read;
    if (ReadValueText(key, name, room, type, read) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    text = read;
    return true;
}

LONG ReadValueData(HKEY key, const char *name, DWORD &type, std::string &data)
{
    DWORD size = 0;
    type = 0;
    LONG read = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    while (read == ERROR_SUCCESS || read == ERROR_MORE_DATA) {
        // Two spare bytes keep &data[0] valid for an empty value. If a value sized at 10 grows to
        // 40, the 12-byte read gives ERROR_MORE_DATA with size 40, and the next pass offers 42.
        data.assign(size + 2, '\0');
        size = static_cast<DWORD>(data.size());
        read = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&data[0]),
                                &size);
        if (read == ERROR_SUCCESS) {
            data.resize(size);
            return ERROR_SUCCESS;
        }
    }
    data.clear();
    return read;
}

// The list's own closing NUL counts as an empty string too: "a\0b\0\0" gives "a", "b" and "".
std::vector<std::string> MultiStrings(const std::string &data)
{
    std::vector<std::string> strings;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\0', start);
        if (end == std::string::npos)
            end = data.size();
        strings.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return strings;
}

// name changes only on success. Deleting subkeys while counting index upwards shifts the rest and
// skips some.
LONG SubKeyNameAt(HKEY key, DWORD index, std::string &name)
{
    char buffer[kKeyNameRoom];
    DWORD length = kKeyNameRoom;
    LONG listed = RegEnumKeyExA(key, index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
    if (listed == ERROR_SUCCESS)
        name.assign(buffer, length);
    return listed;
}

LONG ValueNameAt(HKEY key, DWORD index, std::string &name)
{
    // On the heap, since 32 KB is a lot of stack for one name.
    std::vector<char> buffer(kValueNameRoom);
    DWORD length = kValueNameRoom;
    LONG listed =
        RegEnumValueA(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (listed == ERROR_SUCCESS)
        name.assign(buffer.data(), length);
    return listed;
}
