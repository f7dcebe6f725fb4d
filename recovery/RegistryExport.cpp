// The REGEDIT4 writer: sections in the order regedit writes them (a key, then its subkeys
// depth first), every value type kept exactly, strings in the ANSI code page as the format has it.
#include "RegistryExport.h"

#include <vector>

#include "OwnedHandles.h"
#include "RegistryReader.h"

const char kRegeditHeader[] = "REGEDIT4\r\n\r\n";

namespace {

struct RootKey {
    HKEY root;
    const char *name;
};

const RootKey kRootKeys[] = {
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"}, {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},   {HKEY_USERS, "HKEY_USERS"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
};

const size_t kValueNameLimit = 2 * 16384;
// regedit keeps its lines within 80 columns: a wrapped line ends with "\" after at most 77.
const size_t kWrapColumn = 77;
const char kLineEnd[] = "\r\n";

std::string Quoted(const std::string &text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A string the quoted form gives back exactly: one terminating NUL, no other, and no line
// break (which would end the line in the file).
bool IsPlainString(const std::string &data)
{
    if (data.empty() || data[data.size() - 1] != '\0')
        return false;
    return data.find_first_of(std::string("\0\r\n", 3)) == data.size() - 1;
}

std::string HexLine(const std::string &start, DWORD type, const std::string &data)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string line = start;
    if (type == REG_BINARY) {
        line += "hex:";
    } else {
        char tag[16];
        wsprintfA(tag, "hex(%lx):", static_cast<unsigned long>(type));
        line += tag;
    }
    size_t column = line.size();
    for (size_t index = 0; index < data.size(); ++index) {
        size_t pieceLength = index + 1 < data.size() ? 3 : 2;
        if (column + pieceLength > kWrapColumn) {
            line += "\\\r\n  ";
            column = 2;
        }
        unsigned char byte = static_cast<unsigned char>(data[index]);
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0x0f];
        if (index + 1 < data.size())
            line += ',';
        column += pieceLength;
    }
    return line;
}

std::string SectionLine(HKEY root, const std::string &subKey)
{
    return "[" + RootKeyName(root) + "\\" + subKey + "]" + kLineEnd;
}

// The key's values in the order the registry lists them, each as one line.
DWORD ExportValues(HKEY key, std::string &text, size_t &count)
{
    DWORD nameLength = 0;
    DWORD dataLength = 0;
    LONG queried = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, &nameLength, &dataLength, nullptr, nullptr);
    if (queried != ERROR_SUCCESS)
        return static_cast<DWORD>(queried);
    // The lengths count characters; in a double-byte code page a name takes up to twice that.
    std::vector<char> name(nameLength * 2 + 2);
    std::vector<BYTE> data(dataLength * 2 + 2);
    for (DWORD index = 0;; ) {
        DWORD nameSize = static_cast<DWORD>(name.size());
        DWORD dataSize = static_cast<DWORD>(data.size());
        DWORD type = 0;
        LONG read = RegEnumValueA(key, index, name.data(), &nameSize, nullptr, &type,
                                  data.data(), &dataSize);
        if (read == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (read == ERROR_MORE_DATA) {
            // The value changed under us, or the lengths were counted in characters: retry the
            // same index with room for what it needs. Names are at most 16383 characters.
            if (name.size() > kValueNameLimit)
                return static_cast<DWORD>(read);
            name.resize(name.size() * 2);
            if (dataSize > data.size())
                data.resize(dataSize);
            else
                data.resize(data.size() * 2);
            continue;
        }
        if (read != ERROR_SUCCESS)
            return static_cast<DWORD>(read);
        std::string bytes(reinterpret_cast<const char *>(data.data()), dataSize);
        text += RegistryValueLine(std::string(name.data(), nameSize), type, bytes);
        text += kLineEnd;
        ++count;
        ++index;
    }
}

DWORD ExportTree(HKEY root, const std::string &subKey, REGSAM view, std::string &text,
                 RegistryCounts &counts)
{
    COwnedKey key;
    LONG opened = RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ | view, key.Receive());
    if (opened != ERROR_SUCCESS)
        return static_cast<DWORD>(opened);
    text += SectionLine(root, subKey);
    ++counts.keys;
    DWORD values = ExportValues(key.Get(), text, counts.values);
    if (values != ERROR_SUCCESS)
        return values;
    text += kLineEnd;

    // All names first: the walk below opens each subkey while this listing is still needed.
    std::vector<std::string> subKeys;
    for (DWORD index = 0;; ++index) {
        std::string name;
        LONG listed = SubKeyNameAt(key.Get(), index, name);
        if (listed == ERROR_NO_MORE_ITEMS)
            break;
        if (listed != ERROR_SUCCESS)
            return static_cast<DWORD>(listed);
        subKeys.push_back(name);
    }
    for (const std::string &name : subKeys) {
        DWORD below = ExportTree(root, subKey + "\\" + name, view, text, counts);
        if (below != ERROR_SUCCESS)
            return below;
    }
    return ERROR_SUCCESS;
}

}  // namespace

std::string RootKeyName(HKEY root)
{
    for (const RootKey &entry : kRootKeys)
        if (entry.root == root)
            return entry.name;
    return std::string();
}

std::string TidyKeyPath(const std::string &subKey)
{
    std::string tidy;
    for (char c : subKey) {
        if (c == '\\' && (tidy.empty() || tidy[tidy.size() - 1] == '\\'))
            continue;
        tidy += c;
    }
    if (!tidy.empty() && tidy[tidy.size() - 1] == '\\')
        tidy.erase(tidy.size() - 1);
    return tidy;
}

std::string RegistryValueLine(const std::string &name, DWORD type, const std::string &data)
{
    std::string start = (name.empty() ? std::string("@") : Quoted(name)) + "=";
    if (type == REG_SZ && IsPlainString(data))
        return start + Quoted(data.substr(0, data.size() - 1));
    if (type == REG_DWORD && data.size() == 4) {
        DWORD number = 0;
        for (size_t index = 4; index-- > 0;)
            number = (number << 8) | static_cast<unsigned char>(data[index]);
        char digits[16];
        wsprintfA(digits, "dword:%08lx", static_cast<unsigned long>(number));
        return start + digits;
    }
    return HexLine(start, type, data);
}

std::string RegistryHexValueLine(const std::string &name, DWORD type, const std::string &data)
{
    return HexLine((name.empty() ? std::string("@") : Quoted(name)) + "=", type, data);
}

DWORD ExportKeyTree(HKEY root, const std::string &subKey, REGSAM view, std::string &text,
                    RegistryCounts &counts)
{
    std::string tree;
    RegistryCounts found;
    DWORD exported = ExportTree(root, TidyKeyPath(subKey), view, tree, found);
    if (exported != ERROR_SUCCESS)
        return exported;
    text += tree;
    counts.keys += found.keys;
    counts.values += found.values;
    return ERROR_SUCCESS;
}

DWORD ExportValue(HKEY root, const std::string &subKey, const std::string &name, REGSAM view,
                  std::string &text)
{
    std::string path = TidyKeyPath(subKey);
    COwnedKey key;
    LONG opened = RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE | view, key.Receive());
    if (opened != ERROR_SUCCESS)
        return static_cast<DWORD>(opened);
    DWORD type = 0;
    std::string data;
    LONG read = ReadValueData(key.Get(), name.c_str(), type, data);
    if (read != ERROR_SUCCESS)
        return static_cast<DWORD>(read);
    text += SectionLine(root, path);
    text += RegistryValueLine(name, type, data);
    text += kLineEnd;
    text += kLineEnd;
    return ERROR_SUCCESS;
}
