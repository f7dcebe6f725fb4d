// Walks a key tree with the wide registry calls, where every name reads as it is stored, and
// tells whether the code page holds each one exactly.
#include "CodePageNames.h"

#include <utility>
#include <vector>

#include "AnsiText.h"
#include "OwnedHandles.h"
#include "RegistryExport.h"
#include "UninstallOperations.h"

namespace {

// Key names are at most 255 characters, value names 16383.
const DWORD kKeyNameRoom = 256;
const DWORD kValueNameRoom = 16384;

bool Fits(const std::wstring &text, std::string &ansi)
{
    return WideToCodePage(text, CP_ACP, VER_PLATFORM_WIN32_NT, ansi);
}

bool IsStringType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

std::wstring Widened(const std::string &ansi)
{
    if (ansi.empty())
        return std::wstring();
    int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                     nullptr, 0);
    std::wstring wide(length > 0 ? length : 0, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0],
                            length);
    return wide;
}

// The value's name and, for a string type, its data; `what` names the value when either
// does not fit.
bool ValueFits(const std::wstring &name, DWORD type, const std::vector<BYTE> &data, DWORD size,
               const std::string &keyLabel, std::string &what)
{
    std::string ansiName;
    if (!Fits(name, ansiName)) {
        what = "the name of value \"" + ansiName + "\" of " + keyLabel;
        return false;
    }
    if (!IsStringType(type))
        return true;
    std::wstring text(reinterpret_cast<const wchar_t *>(data.data()), size / sizeof(wchar_t));
    std::string ansiText;
    if (!Fits(text, ansiText)) {
        what = "the data of value \"" + ansiName + "\" of " + keyLabel;
        return false;
    }
    return true;
}

DWORD CheckValues(HKEY key, const std::string &keyLabel, std::string &what)
{
    DWORD dataLength = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &dataLength, nullptr, nullptr) != ERROR_SUCCESS)
        return ERROR_SUCCESS;
    std::vector<wchar_t> name(kValueNameRoom);
    std::vector<BYTE> data(dataLength + sizeof(wchar_t));
    for (DWORD index = 0;;) {
        DWORD nameSize = kValueNameRoom;
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        LONG read = RegEnumValueW(key, index, name.data(), &nameSize, nullptr, &type,
                                  data.data(), &dataSize);
        if (read == ERROR_MORE_DATA && dataSize > data.size()) {
            data.resize(dataSize);
            continue;
        }
        if (read != ERROR_SUCCESS)
            return ERROR_SUCCESS;
        if (!ValueFits(std::wstring(name.data(), nameSize), type, data, dataSize, keyLabel,
                       what))
            return ERROR_NO_UNICODE_TRANSLATION;
        ++index;
    }
}

DWORD CheckTree(HKEY root, const std::wstring &subKey, REGSAM view, const std::string &label,
                std::string &what)
{
    COwnedKey key;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ | view, key.Receive()) !=
        ERROR_SUCCESS)
        return ERROR_SUCCESS;
    DWORD values = CheckValues(key.Get(), label, what);
    if (values != ERROR_SUCCESS)
        return values;
    // Each subkey's name as stored and as the code page holds it.
    std::vector<std::pair<std::wstring, std::string>> subKeys;
    for (DWORD index = 0;; ++index) {
        wchar_t name[kKeyNameRoom];
        DWORD nameSize = kKeyNameRoom;
        if (RegEnumKeyExW(key.Get(), index, name, &nameSize, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS)
            break;
        std::wstring wide(name, nameSize);
        std::string ansi;
        if (!Fits(wide, ansi)) {
            what = "the name of subkey \"" + ansi + "\" of " + label;
            return ERROR_NO_UNICODE_TRANSLATION;
        }
        subKeys.push_back({wide, ansi});
    }
    for (const auto &name : subKeys) {
        DWORD below = CheckTree(root, subKey + L"\\" + name.first, view,
                                label + "\\" + name.second, what);
        if (below != ERROR_SUCCESS)
            return below;
    }
    return ERROR_SUCCESS;
}

}  // namespace

DWORD FindKeyTextBeyondCodePage(HKEY root, const std::string &subKey, REGSAM view,
                                std::string &what)
{
    if (GetPlatformId() != VER_PLATFORM_WIN32_NT)
        return ERROR_SUCCESS;
    std::string path = TidyKeyPath(subKey);
    return CheckTree(root, Widened(path), view, RootKeyName(root) + "\\" + path, what);
}

DWORD FindValueTextBeyondCodePage(HKEY root, const std::string &subKey, const std::string &name,
                                  REGSAM view, std::string &what)
{
    if (GetPlatformId() != VER_PLATFORM_WIN32_NT)
        return ERROR_SUCCESS;
    std::string path = TidyKeyPath(subKey);
    COwnedKey key;
    if (RegOpenKeyExW(root, Widened(path).c_str(), 0, KEY_QUERY_VALUE | view, key.Receive()) !=
        ERROR_SUCCESS)
        return ERROR_SUCCESS;
    std::wstring wideName = Widened(name);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key.Get(), wideName.c_str(), nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS)
        return ERROR_SUCCESS;
    std::vector<BYTE> data(size + sizeof(wchar_t));
    DWORD got = static_cast<DWORD>(data.size());
    if (RegQueryValueExW(key.Get(), wideName.c_str(), nullptr, &type, data.data(), &got) !=
        ERROR_SUCCESS)
        return ERROR_SUCCESS;
    return ValueFits(wideName, type, data, got, RootKeyName(root) + "\\" + path, what)
               ? ERROR_SUCCESS
               : ERROR_NO_UNICODE_TRANSLATION;
}
