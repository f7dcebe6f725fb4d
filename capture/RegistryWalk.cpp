// A registry tree walked key by key, subkeys and values in name order.
#include "RegistryWalk.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "OwnedHandles.h"
#include "RegistryReader.h"
#include "Sha256.h"
#include "SnapshotLines.h"
#include "SnapshotWriter.h"

namespace {

bool IsTextType(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

void SortNames(std::vector<std::string> &names)
{
    std::sort(names.begin(), names.end(), [](const std::string &left, const std::string &right) {
        return CompareNames(left, right) < 0;
    });
}

// The longest value name the registry allows, with its terminating zero.
const DWORD kValueNameRoom = 16384;

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;
};

// Kept for the whole walk, so that a key's values cost no allocation of their own.
struct Buffers {
    std::vector<char> name = std::vector<char>(kValueNameRoom);
    std::vector<BYTE> data = std::vector<BYTE>(4096);
};

// The value's name, type and data in one call: a registry call costs a round trip to the
// system's registry (under Wine, to its server), and asking for the name, the size and the
// data one after another would make three of each value's one.
LONG ValueAt(HKEY key, DWORD index, Buffers &buffers, Value &value)
{
    for (;;) {
        DWORD nameLength = static_cast<DWORD>(buffers.name.size());
        DWORD size = static_cast<DWORD>(buffers.data.size());
        LONG result = RegEnumValueA(key, index, buffers.name.data(), &nameLength, nullptr,
                                    &value.type, buffers.data.data(), &size);
        if (result == ERROR_MORE_DATA && size >= buffers.data.size()) {
            buffers.data.resize(size + 2);
            continue;
        }
        if (result != ERROR_SUCCESS)
            return result;
        value.name.assign(buffers.name.data(), nameLength);
        value.data.assign(reinterpret_cast<const char *>(buffers.data.data()), size);
        return ERROR_SUCCESS;
    }
}

void Walk(HKEY key, const std::string &path, REGSAM view, const char *section,
          const std::string &skipped, Buffers &buffers, CSnapshotWriter &writer)
{
    writer.Entry(section, path, "", "key");

    std::vector<Value> values;
    for (DWORD index = 0;; ++index) {
        Value value;
        LONG result = ValueAt(key, index, buffers, value);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        // A key that refuses one index may refuse every one (Wine's Perflib does): the listing
        // stops at the first refusal.
        if (result != ERROR_SUCCESS) {
            writer.Error(section, path, static_cast<DWORD>(result));
            break;
        }
        values.push_back(value);
    }
    std::sort(values.begin(), values.end(), [](const Value &left, const Value &right) {
        return CompareNames(left.name, right.name) < 0;
    });
    // The name field of a value starts with "=", so that the unnamed value stays apart from its
    // key's own line.
    for (const Value &value : values)
        writer.Entry(section, path, "=" + value.name, ValueFields(value.type, value.data));

    std::vector<std::string> subKeys;
    for (DWORD index = 0;; ++index) {
        std::string name;
        LONG result = SubKeyNameAt(key, index, name);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS) {
            writer.Error(section, path, static_cast<DWORD>(result));
            break;
        }
        if (skipped.empty() || CompareNames(name, skipped) != 0)
            subKeys.push_back(name);
    }
    SortNames(subKeys);
    for (const std::string &name : subKeys) {
        COwnedKey subKey;
        LONG result = OpenRegistryKey(key, name.c_str(), KEY_READ | view, subKey);
        if (result != ERROR_SUCCESS) {
            writer.Error(section, path + "\\" + name, static_cast<DWORD>(result));
            continue;
        }
        // Only the first level's skip applies: a deeper key of that name is the product's own.
        Walk(subKey.Get(), path + "\\" + name, view, section, std::string(), buffers, writer);
    }
}

}  // namespace

std::string ValueFields(DWORD type, const std::string &data)
{
    char prefix[32];
    snprintf(prefix, sizeof prefix, "%lu\t", static_cast<unsigned long>(type));
    std::string fields = prefix;
    if (data.size() > kValueDataKept) {
        char size[24];
        snprintf(size, sizeof size, ":%lu", static_cast<unsigned long>(data.size()));
        return fields + "sha256:" + Sha256Hex(data.data(), data.size()) + size;
    }
    if (IsTextType(type))
        return fields + "text:" + EscapedField(data);
    static const char kDigits[] = "0123456789abcdef";
    fields += "hex:";
    for (char c : data) {
        unsigned char byte = static_cast<unsigned char>(c);
        fields += kDigits[byte >> 4];
        fields += kDigits[byte & 15];
    }
    return fields;
}

void WalkKeyTree(HKEY root, const std::string &rootName, const std::string &subKey, REGSAM view,
                 const char *section, const std::string &skipped, CSnapshotWriter &writer)
{
    std::string path = subKey.empty() ? rootName : rootName + "\\" + subKey;
    COwnedKey key;
    LONG result = OpenRegistryKey(root, subKey.c_str(), KEY_READ | view, key);
    if (result != ERROR_SUCCESS) {
        writer.Error(section, path, static_cast<DWORD>(result));
        return;
    }
    Buffers buffers;
    Walk(key.Get(), path, view, section, skipped, buffers, writer);
}
