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

void Walk(HKEY key, const std::string &path, REGSAM view, const char *section,
          const std::string &skipped, CSnapshotWriter &writer)
{
    writer.Entry(section, path, "", "key");

    std::vector<std::string> values;
    for (DWORD index = 0;; ++index) {
        std::string name;
        LONG result = ValueNameAt(key, index, name);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS) {
            writer.Error(section, path, static_cast<DWORD>(result));
            break;
        }
        values.push_back(name);
    }
    SortNames(values);
    for (const std::string &name : values) {
        DWORD type = REG_NONE;
        std::string data;
        LONG result = ReadValueData(key, name.c_str(), type, data);
        if (result != ERROR_SUCCESS) {
            writer.Error(section, path + "\\" + name, static_cast<DWORD>(result));
            continue;
        }
        // The name field of a value starts with "=", so that the unnamed value stays apart from
        // its key's own line.
        writer.Entry(section, path, "=" + name, ValueFields(type, data));
    }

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
        Walk(subKey.Get(), path + "\\" + name, view, section, std::string(), writer);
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
    Walk(key.Get(), path, view, section, skipped, writer);
}
