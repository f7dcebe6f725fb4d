// Scratch registry keys, and what the tests ask of the registry without the code under test.
#include "TestSupport.h"

#include <shlwapi.h>

namespace testsupport {

ScratchKey::ScratchKey(HKEY root, const std::string &subKey)
    : root_(root), subKey_(subKey), created_(false)
{
    HKEY key = nullptr;
    created_ = RegCreateKeyExA(root_, subKey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                               &key, nullptr) == ERROR_SUCCESS;
    if (created_)
        RegCloseKey(key);
}

ScratchKey::~ScratchKey()
{
    // The root must be itself again before the key is deleted through it.
    if (standingIn_ != nullptr)
        RegOverridePredefKey(standingIn_, nullptr);
    if (open_ != nullptr)
        RegCloseKey(open_);
    SHDeleteKeyA(root_, subKey_.c_str());
}

bool ScratchKey::Exists() const
{
    return KeyExists(root_, subKey_);
}

bool ScratchKey::HasValue(const std::string &name) const
{
    return ValueExists(root_, subKey_, name);
}

void ScratchKey::SetValue(const std::string &name, DWORD type, const std::string &bytes,
                          const std::string &below) const
{
    std::string path = below.empty() ? subKey_ : subKey_ + "\\" + below;
    HKEY key = nullptr;
    if (RegCreateKeyExA(root_, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE *>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

void ScratchKey::SetString(const std::string &name, const std::string &text,
                           const std::string &below) const
{
    SetValue(name, REG_SZ, std::string(text.c_str(), text.size() + 1), below);
}

void ScratchKey::MakeSubKey(const std::string &below) const
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(root_, (subKey_ + "\\" + below).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) == ERROR_SUCCESS)
        RegCloseKey(key);
}

bool ScratchKey::StandIn(HKEY predefined)
{
    if (standingIn_ != nullptr || open_ != nullptr ||
        RegOpenKeyExA(root_, subKey_.c_str(), 0, KEY_ALL_ACCESS, &open_) != ERROR_SUCCESS)
        return false;
    if (RegOverridePredefKey(predefined, open_) != ERROR_SUCCESS)
        return false;
    standingIn_ = predefined;
    return true;
}

bool KeyExists(HKEY root, const std::string &subKey, REGSAM view)
{
    HKEY key;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool ValueExists(HKEY root, const std::string &subKey, const std::string &name, REGSAM view)
{
    HKEY key;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return false;
    bool found = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
                 ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}

std::string ProgramFilesFolder()
{
    HKEY key;
    std::string folder;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return folder;
    char data[MAX_PATH] = "";
    DWORD size = sizeof data - 1;
    if (RegQueryValueExA(key, "ProgramFilesDir", nullptr, nullptr,
                         reinterpret_cast<BYTE *>(data), &size) == ERROR_SUCCESS)
        folder = data;
    RegCloseKey(key);
    return folder;
}

}  // namespace testsupport
