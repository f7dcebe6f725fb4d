// Removal of registry keys and values named by a root name and a subkey path.
#include <shlwapi.h>

#include <cstring>

#include "AsciiCase.h"
#include "DebugTrace.h"
#include "UninstallOperations.h"

namespace {

struct RootName {
    const char *name;
    HKEY root;
};

// Tried in this order, compared exactly: "hklm" is not a root name.
const RootName kRootNames[] = {
    {"HKLM", HKEY_LOCAL_MACHINE},  {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKCC", HKEY_CURRENT_CONFIG}, {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {"HKCR", HKEY_CLASSES_ROOT},   {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKCU", HKEY_CURRENT_USER},   {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKU", HKEY_USERS},           {"HKEY_USERS", HKEY_USERS},
};

const char kServicesPath[] = "system\\currentcontrolset\\services";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A subkey part of nothing but separators would hand the whole root to the deletion calls.
bool NamesWholeRoot(const std::string &subKey)
{
    return subKey.find_first_not_of('\\') == std::string::npos;
}

// The predefined handles are small negative numbers once read as signed 32-bit values.
int HandleValue(HKEY root)
{
    return static_cast<int>(static_cast<LONG>(reinterpret_cast<ULONG_PTR>(root)));
}

// Leading blanks dropped, "/" read as a backslash, split at the first one; false without one.
bool SplitKeyPath(const char *keyPath, std::string &rootName, std::string &subKey)
{
    std::string path = keyPath != nullptr ? keyPath : "";
    size_t start = 0;
    while (start < path.size() && IsBlank(path[start]))
        ++start;
    path.erase(0, start);
    for (char &c : path)
        if (c == '/')
            c = '\\';
    size_t separator = path.find('\\');
    if (separator == std::string::npos)
        return false;
    rootName = path.substr(0, separator);
    subKey = path.substr(separator + 1);
    return true;
}

}  // namespace

int CUninstallOperations::ParseRegistryPath(const char *keyPath, HKEY &root, std::string &subKey)
{
    std::string rootName;
    std::string rest;
    if (!SplitKeyPath(keyPath, rootName, rest))
        return kResultRegPathWithoutSeparator;
    for (const RootName &entry : kRootNames) {
        if (rootName == entry.name) {
            root = entry.root;
            subKey = rest;
            return kResultDone;
        }
    }
    return kResultRegRootUnknown;
}

int CUninstallOperations::DelRegKey(const char *keyPath)
{
    HKEY root = nullptr;
    std::string subKey;
    int parsed = ParseRegistryPath(keyPath, root, subKey);
    if (parsed == kResultRegPathWithoutSeparator)
        return parsed;
    if (parsed == kResultRegRootUnknown) {
        std::string rootName;
        SplitKeyPath(keyPath, rootName, subKey);
        DebugTrace("Did not find root key %s", rootName.c_str());
        return parsed;
    }
    if (NamesWholeRoot(subKey)) {
        DebugTrace("Refused to delete a whole root key: %s", keyPath);
        return kResultRegPathIsRoot;
    }
    DWORD deleted = systemCalls.shDeleteKey(root, subKey.c_str());
    if (deleted == ERROR_FILE_NOT_FOUND) {
        DebugTrace("Did not find key %d %s", HandleValue(root), subKey.c_str());
        return kResultRegKeyNotFound;
    }
    if (deleted != ERROR_SUCCESS) {
        DebugTrace("Could not delete key %s", subKey.c_str());
        return kResultRegKeyDeleteRefused;
    }
    // A removed driver or service stays registered with the service manager until Windows
    // starts again.
    std::string lower = AsciiLowered(subKey);
    if (lower.find(kServicesPath) != std::string::npos) {
        DebugTrace("We have a service: %s", lower.c_str());
        restartNeeded = 1;
    }
    return kResultDone;
}

int CUninstallOperations::DelRegValue(const char *keyPath, const char *valueName)
{
    HKEY root = nullptr;
    std::string subKey;
    int parsed = ParseRegistryPath(keyPath, root, subKey);
    if (parsed != kResultDone)
        return parsed;
    if (NamesWholeRoot(subKey)) {
        DebugTrace("Refused to delete a value of a whole root key: %s", keyPath);
        return kResultRegPathIsRoot;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return kResultRegKeyNotFound;
    LONG deleted = systemCalls.regDeleteValue(key, valueName != nullptr ? valueName : "");
    RegCloseKey(key);
    return deleted == ERROR_SUCCESS ? kResultDone : kResultRegValueDeleteRefused;
}
