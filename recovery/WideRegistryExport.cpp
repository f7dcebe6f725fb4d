// The Unicode writer: the same sections and order as the REGEDIT4 one, read with the wide
// calls, names kept in UTF-8 until the file's UTF-16 is made, data always in hex form.
#include "WideRegistryExport.h"

#include <utility>
#include <vector>

#include "AnsiText.h"
#include "OwnedHandles.h"

// Walks registry keys with the wide calls and builds their export as UTF-8 text, passing names
// through ToUtf8 and values through ValueLine. ExportTree writes a key's heading and values and
// then recurses into its subkeys, while ExportValueWide writes one value under its key's heading.
// UnicodeFileBytes afterwards makes such text into UTF-16, and UnicodeFileText reads it back. The
// first error from a key, value or name ends an export and is returned, with the caller's text
// left as it was.
const char kUnicodeRegeditHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";

namespace {

// Key names are at most 255 characters, value names 16383.
const DWORD kKeyNameRoom = 256;
const DWORD kValueNameRoom = 16384;
const char kLineEnd[] = "\r\n";

// The lead byte carries the top bits and each further byte six more. U+20AC, for example, falls in
// the three-byte range and gives e2 82 ac. The code must be a whole code point, not a surrogate;
// ToUtf8 joins pairs before it calls here.
void AppendUtf8(unsigned long code, std::string &text)
{
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xc0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xe0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        text += static_cast<char>(0xf0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        text += static_cast<char>(0x80 | (code & 0x3f));
    }
}

// False for a surrogate without its partner, which no UTF-8 can carry.
bool ToUtf8(const std::wstring &wide, std::string &text)
{
    text.clear();
    for (size_t index = 0; index < wide.size(); ++index) {
        unsigned long unit = static_cast<unsigned short>(wide[index]);
        // A low half met here has no high half before it, since the low half of a good pair is
        // stepped over by the extra ++index below.
        if (unit >= 0xdc00 && unit < 0xe000)
            return false;
        if (unit >= 0xd800 && unit < 0xdc00) {
            if (index + 1 >= wide.size())
                return false;
            unsigned long low = static_cast<unsigned short>(wide[index + 1]);
            if (low < 0xdc00 || low >= 0xe000)
                return false;
            // Each half carries ten bits above 0x10000: d83d de00 gives 0x10000 + (0x3d << 10) +
            // 0x200 = 0x1f600.
            unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
            ++index;
        }
        AppendUtf8(unit, text);
    }
    return true;
}

std::string ValueLine(const std::string &name, DWORD type, const std::string &data)
{
    // A REG_DWORD of any other length than four bytes takes the hex form too, so its data is
    // written as it was stored.
    if (type == REG_DWORD && data.size() == 4)
        return RegistryValueLine(name, type, data) + kLineEnd;
    return RegistryHexValueLine(name, type, data) + kLineEnd;
}

// Lines are appended as the values are read, so after an error text and count hold the values
// before it. ExportKeyTreeWide collects into locals for that reason.
DWORD ExportValues(HKEY key, std::string &text, size_t &count)
{
    DWORD dataLength = 0;
    LONG queried = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, &dataLength, nullptr, nullptr);
    if (queried != ERROR_SUCCESS)
        return static_cast<DWORD>(queried);
    std::vector<wchar_t> name(kValueNameRoom);
    // The two spare bytes keep the vector from being empty when no value has data; a null data
    // pointer would ask the call for the size alone.
    std::vector<BYTE> data(dataLength + 2);
    for (DWORD index = 0;;) {
        // Both sizes go in as room and come back as lengths, so they are set again for each call.
        // The name's room counts its terminator, the returned length does not.
        DWORD nameSize = kValueNameRoom;
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        LONG read = RegEnumValueW(key, index, name.data(), &nameSize, nullptr, &type,
                                  data.data(), &dataSize);
        if (read == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        // A retry needs a size larger than the buffer, so each one makes progress: with 10 bytes
        // of room and a value now 40 long, the buffer becomes 40 and the index stays.
        // ERROR_MORE_DATA without a larger size is returned as an error below.
        if (read == ERROR_MORE_DATA && dataSize > data.size()) {
            // The value grew under us: the same index again, with room for it.
            data.resize(dataSize);
            continue;
        }
        if (read != ERROR_SUCCESS)
            return static_cast<DWORD>(read);
        std::string utf8;
        if (!ToUtf8(std::wstring(name.data(), nameSize), utf8))
            return ERROR_NO_UNICODE_TRANSLATION;
        text += ValueLine(utf8, type,
                          std::string(reinterpret_cast<const char *>(data.data()), dataSize));
        ++count;
        ++index;
    }
}

// Writes a key before its subkeys, depth first. subKey and label grow by the same name at each
// level, one in UTF-16 to open the key from root, the other in UTF-8 for the heading.
DWORD ExportTree(HKEY root, const std::wstring &subKey, const std::string &label, REGSAM view,
                 std::string &text, RegistryCounts &counts)
{
    COwnedKey key;
    LONG opened = RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ | view, key.Receive());
    if (opened != ERROR_SUCCESS)
        return static_cast<DWORD>(opened);
    text += "[" + label + "]" + kLineEnd;
    ++counts.keys;
    DWORD values = ExportValues(key.Get(), text, counts.values);
    if (values != ERROR_SUCCESS)
        return values;
    text += kLineEnd;

    // The listing is finished before the first subkey is exported, so the time spent on a deep
    // subtree does not fall between two index steps, when keys added or removed would shift the
    // indexes. Both forms of the name are kept, one for opening and one for the heading.
    std::vector<std::pair<std::wstring, std::string>> subKeys;
    for (DWORD index = 0;; ++index) {
        wchar_t name[kKeyNameRoom];
        DWORD nameSize = kKeyNameRoom;
        LONG listed = RegEnumKeyExW(key.Get(), index, name, &nameSize, nullptr, nullptr,
                                    nullptr, nullptr);
        if (listed == ERROR_NO_MORE_ITEMS)
            break;
        if (listed != ERROR_SUCCESS)
            return static_cast<DWORD>(listed);
        std::wstring wide(name, nameSize);
        std::string utf8;
        if (!ToUtf8(wide, utf8))
            return ERROR_NO_UNICODE_TRANSLATION;
        subKeys.push_back({wide, utf8});
    }
    for (const auto &name : subKeys) {
        DWORD below = ExportTree(root, subKey + L"\\" + name.first, label + "\\" + name.second,
                                 view, text, counts);
        if (below != ERROR_SUCCESS)
            return below;
    }
    return ERROR_SUCCESS;
}

// The ANSI path the script named, as the wide calls and the UTF-8 text take it.
bool WidePath(const std::string &subKey, std::wstring &wide, std::string &utf8)
{
    wide = CodePageToWide(TidyKeyPath(subKey));
    return ToUtf8(wide, utf8);
}

}  // namespace

DWORD ExportKeyTreeWide(HKEY root, const std::string &subKey, REGSAM view, std::string &text,
                        RegistryCounts &counts)
{
    std::wstring path;
    std::string utf8;
    if (!WidePath(subKey, path, utf8))
        return ERROR_NO_UNICODE_TRANSLATION;
    // The tree and its counts are collected apart and added only after full success, so a failure
    // deep in the tree leaves no half-written sections or counts with the caller.
    std::string tree;
    RegistryCounts found;
    DWORD exported = ExportTree(root, path, RootKeyName(root) + "\\" + utf8, view, tree, found);
    if (exported != ERROR_SUCCESS)
        return exported;
    text += tree;
    counts.keys += found.keys;
    counts.values += found.values;
    return ERROR_SUCCESS;
}

DWORD ExportValueWide(HKEY root, const std::string &subKey, const std::string &name,
                      REGSAM view, std::string &text)
{
    std::wstring path;
    std::string utf8Path;
    std::string utf8Name;
    std::wstring wideName = CodePageToWide(name);
    if (!WidePath(subKey, path, utf8Path) || !ToUtf8(wideName, utf8Name))
        return ERROR_NO_UNICODE_TRANSLATION;
    COwnedKey key;
    LONG opened = RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | view, key.Receive());
    if (opened != ERROR_SUCCESS)
        return static_cast<DWORD>(opened);
    DWORD type = 0;
    DWORD size = 0;
    // Without a data buffer this asks only for the size; a missing value fails here and skips the
    // loop.
    LONG read = RegQueryValueExW(key.Get(), wideName.c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data;
    // The value may grow between two calls. If the first call says 8, the buffer gets 10 bytes; if
    // 20 are needed by then, ERROR_MORE_DATA brings back 20 and the next pass offers 22. An error
    // of another kind ends the loop.
    while (read == ERROR_SUCCESS || read == ERROR_MORE_DATA) {
        data.resize(size + 2);
        size = static_cast<DWORD>(data.size());
        read = RegQueryValueExW(key.Get(), wideName.c_str(), nullptr, &type, data.data(), &size);
        if (read == ERROR_SUCCESS)
            break;
    }
    if (read != ERROR_SUCCESS)
        return static_cast<DWORD>(read);
    text += "[" + RootKeyName(root) + "\\" + utf8Path + "]" + kLineEnd;
    // After the successful read size is the data's true length, so the spare bytes of the buffer
    // are not written.
    text += ValueLine(utf8Name, type,
                      std::string(reinterpret_cast<const char *>(data.data()), size));
    text += kLineEnd;
    return ERROR_SUCCESS;
}

bool UnicodeFileBytes(const std::string &text, bool startsFile, std::string &bytes)
{
    std::wstring wide;
    if (!DecodeUtf8(text, wide))
        return false;
    // The mark goes only before the first piece of a file, so that later pieces can be appended:
    // "A" gives ff fe 41 00 at the start and 41 00 after it. On text that does not decode, bytes
    // is left alone.
    bytes = startsFile ? std::string("\xff\xfe", 2) : std::string();
    bytes.append(reinterpret_cast<const char *>(wide.data()), wide.size() * sizeof(wchar_t));
    return true;
}

bool UnicodeFileText(const std::string &bytes, std::string &text)
{
    // An odd length would cut a UTF-16 unit in half. A file of the mark alone passes and gives
    // empty text.
    if (bytes.size() < 2 || bytes.compare(0, 2, "\xff\xfe", 2) != 0 || bytes.size() % 2 != 0)
        return false;
    std::wstring wide(reinterpret_cast<const wchar_t *>(bytes.data() + 2),
                      (bytes.size() - 2) / sizeof(wchar_t));
    return ToUtf8(wide, text);
}

std::wstring CodePageToWide(const std::string &ansi)
{
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
    if (ansi.empty())
        return std::wstring();
    // The first call only measures, the second fills. As the length is given, no terminator is
    // counted or written; a failed measurement gives an empty string.
    int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                     nullptr, 0);
    std::wstring wide(length > 0 ? length : 0, L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0],
                            length);
    return wide;
}

std::string CodePageToUtf8(const std::string &ansi)
{
    std::string utf8;
    ToUtf8(CodePageToWide(ansi), utf8);
    return utf8;
}

bool WideName(const std::string &utf8, std::wstring &wide)
{
    return DecodeUtf8(utf8, wide);
}
