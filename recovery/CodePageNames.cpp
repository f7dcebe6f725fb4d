// Walks a key tree with the wide registry calls, where every name reads as it is stored, and
// tells whether the code page holds each one exactly.
#include "CodePageNames.h"

#include <vector>

#include "AnsiText.h"
#include "OwnedHandles.h"
#include "RegistryExport.h"
#include "UninstallOperations.h"
#include "WideRegistryExport.h"

namespace {

// Key names are at most 255 characters, value names 16383.
const DWORD kKeyNameRoom = 256;
// Room for the longest name and its terminating NUL, 16383 + 1, so in ValuesFit a name cannot
// outgrow its buffer and only the data may need more.
const DWORD kValueNameRoom = 16384;

bool Fits(const std::wstring &text, std::string &ansi)
{
    return WideToCodePage(text, CP_ACP, VER_PLATFORM_WIN32_NT, ansi);
}

bool IsStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The value's name and, for a string type, its data.
bool ValueFits(const std::wstring &name, DWORD type, const std::vector<BYTE> &data, DWORD size)
{
    std::string ansi;
    if (!Fits(name, ansi))
        return false;
    // Whole UTF-16 units alone count: 7 bytes give 3 characters and the odd byte is left out. The
    // text is built for every type but judged for the string types alone.
    std::wstring text(reinterpret_cast<const wchar_t *>(data.data()), size / sizeof(wchar_t));
    return !IsStringType(type) || Fits(text, ansi);
}

// False at the first value that does not fit. A key whose values cannot be queried or listed
// counts as fitting, the same answer as the plain end of the list.
bool ValuesFit(HKEY key)
{
    DWORD dataLength = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &dataLength, nullptr, nullptr) != ERROR_SUCCESS)
        return true;
    std::vector<wchar_t> name(kValueNameRoom);
    // The two extra bytes keep the buffer from being empty when no value holds data.
    std::vector<BYTE> data(dataLength + sizeof(wchar_t));
    for (DWORD index = 0;;) {
        // The call overwrites both sizes with the lengths it used, so each turn has to set them to
        // the full room again.
        DWORD nameSize = kValueNameRoom;
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        LONG read = RegEnumValueW(key, index, name.data(), &nameSize, nullptr, &type,
                                  data.data(), &dataSize);
        // A value that grew after the query is read again at the same index. The size test makes
        // sure that every retry enlarges the buffer.
        if (read == ERROR_MORE_DATA && dataSize > data.size()) {
            data.resize(dataSize);
            continue;
        }
        if (read != ERROR_SUCCESS)
            return true;
        if (!ValueFits(std::wstring(name.data(), nameSize), type, data, dataSize))
            return false;
        ++index;
    }
}

// Each level opens its key from the root by its full path, so Software\A leads on to Software\A\B.
// The first misfit ends the whole walk.
bool TreeFits(HKEY root, const std::wstring &subKey, REGSAM view)
{
    COwnedKey key;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ | view, key.Receive()) !=
        ERROR_SUCCESS)
        return true;
    if (!ValuesFit(key.Get()))
        return false;
    std::vector<std::wstring> subKeys;
    for (DWORD index = 0;; ++index) {
        wchar_t name[kKeyNameRoom];
        DWORD nameSize = kKeyNameRoom;
        if (RegEnumKeyExW(key.Get(), index, name, &nameSize, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS)
            break;
        std::wstring wide(name, nameSize);
        std::string ansi;
        if (!Fits(wide, ansi))
            return false;
        subKeys.push_back(wide);
    }
    for (const std::wstring &name : subKeys)
        if (!TreeFits(root, subKey + L"\\" + name, view))
            return false;
    return true;
}

}  // namespace

bool KeyHoldsTextBeyondCodePage(HKEY root, const std::string &subKey, REGSAM view)
{
    // The platform test comes first, so the wide calls are not reached on the 9x family.
    return GetPlatformId() == VER_PLATFORM_WIN32_NT &&
           !TreeFits(root, CodePageToWide(TidyKeyPath(subKey)), view);
}

bool ValueHoldsTextBeyondCodePage(HKEY root, const std::string &subKey, const std::string &name,
                                  REGSAM view)
{
    if (GetPlatformId() != VER_PLATFORM_WIN32_NT)
        return false;
    COwnedKey key;
    if (RegOpenKeyExW(root, CodePageToWide(TidyKeyPath(subKey)).c_str(), 0, KEY_QUERY_VALUE | view,
                      key.Receive()) != ERROR_SUCCESS)
        return false;
    std::wstring wideName = CodePageToWide(name);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), wideName.c_str(), nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS)
        return false;
    std::vector<BYTE> data(size + sizeof(wchar_t));
    DWORD got = static_cast<DWORD>(data.size());
    if (RegQueryValueExW(key.Get(), wideName.c_str(), nullptr, &type, data.data(), &got) !=
        ERROR_SUCCESS)
        return false;
    // The length is the one the second call gave, as the value may have shrunk since the first.
    return !ValueFits(wideName, type, data, got);
}
