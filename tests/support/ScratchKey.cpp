// Scratch registry keys, and what the tests ask of the registry without the code under test.
#include "TestSupport.h"

#include <shlwapi.h>

#include <vector>

namespace testsupport {

namespace {

// SHDeleteKey knows the process's own view only; the other one goes key by key.
void DeleteTree(HKEY root, const std::string &subKey, REGSAM view)
{
    if (view == 0) {
        SHDeleteKeyA(root, subKey.c_str());
        return;
    }
    typedef LONG(WINAPI * DeleteKeyExFn)(HKEY, LPCSTR, REGSAM, DWORD);
    // Looked up at run time; where the function is absent, nothing is deleted in the other view.
    DeleteKeyExFn deleteKeyEx = reinterpret_cast<DeleteKeyExFn>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA")));
    HKEY key = nullptr;
    if (deleteKeyEx == nullptr ||
        RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return;
    // The names are gathered first, because deleting keys during the enumeration would shift the
    // indexes and skip some.
    std::vector<std::string> names;
    char name[512];
    DWORD size = sizeof name;
    // The call replaces size with the length of the name found, so it must be set back to the full
    // buffer before each round.
    for (DWORD index = 0; RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr,
                                        nullptr) == ERROR_SUCCESS;
         ++index, size = sizeof name)
        names.push_back(std::string(name, size));
    RegCloseKey(key);
    // RegDeleteKeyExA refuses a key that still has subkeys, so the children go first, each by the
    // same recursion.
    for (const std::string &below : names)
        DeleteTree(root, subKey + "\\" + below, view);
    deleteKeyEx(root, subKey.c_str(), view, 0);
}

}  // namespace

ScratchKey::ScratchKey(HKEY root, const std::string &subKey, REGSAM view)
    : root_(root), subKey_(subKey), view_(view), created_(false)
{
    HKEY key = nullptr;
    // The call also succeeds on a key that was already there, so created_ does not tell a new key
    // from an old one. The destructor deletes either with all its contents; ScratchKeyFromMissing
    // avoids taking over existing keys.
    created_ = RegCreateKeyExA(root_, subKey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view_,
                               nullptr, &key, nullptr) == ERROR_SUCCESS;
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
    Delete();
}

// A test may call this early; the destructor then repeats it and finds nothing left to delete.
void ScratchKey::Delete() const
{
    DeleteTree(root_, subKey_, view_);
}

bool ScratchKey::Exists() const
{
    HKEY key;
    if (RegOpenKeyExA(root_, subKey_.c_str(), 0, KEY_QUERY_VALUE | view_, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool ScratchKey::HasValue(const std::string &name) const
{
    HKEY key;
    if (RegOpenKeyExA(root_, subKey_.c_str(), 0, KEY_QUERY_VALUE | view_, &key) != ERROR_SUCCESS)
        return false;
    // Null data and size pointers ask only whether the value is there, whatever its type or
    // length. An empty name asks for the key's default value.
    bool found = RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
                 ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
}

void ScratchKey::SetValue(const std::string &name, DWORD type, const std::string &bytes,
                          const std::string &below) const
{
    std::string path = below.empty() ? subKey_ : subKey_ + "\\" + below;
    HKEY key = nullptr;
    // Creating rather than opening makes the keys named in below as needed, including those in
    // between. A failure is silent: the value is simply not written.
    if (RegCreateKeyExA(root_, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | view_, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE *>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

void ScratchKey::SetString(const std::string &name, const std::string &text,
                           const std::string &below) const
{
    // A registry string is stored with its terminating null, so "abc" is written as 4 bytes.
    SetValue(name, REG_SZ, std::string(text.c_str(), text.size() + 1), below);
}

void ScratchKey::MakeSubKey(const std::string &below) const
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(root_, (subKey_ + "\\" + below).c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS | view_, nullptr, &key, nullptr) == ERROR_SUCCESS)
        RegCloseKey(key);
}

std::unique_ptr<ScratchKey> ScratchKeyFromMissing(HKEY root, const std::string &subKey,
                                                  REGSAM view)
{
    size_t end = 0;
    do {
        // Each round extends the path by one component until one is missing. For "Software\A\B"
        // with only Software there, end is 8, then 10: the scratch key becomes "Software\A" and
        // "B" is made below it. Deleting the owner thus removes what was created and leaves
        // Software alone.
        end = subKey.find('\\', end + 1);
    } while (end != std::string::npos && KeyExists(root, subKey.substr(0, end), view));
    // The whole path exists already, so there is nothing to own, and a returned object would
    // delete a key that is not the test's.
    if (end == std::string::npos && KeyExists(root, subKey, view))
        return nullptr;
    std::unique_ptr<ScratchKey> owner(new ScratchKey(root, subKey.substr(0, end), view));
    if (end != std::string::npos)
        owner->MakeSubKey(subKey.substr(end + 1));
    return owner;
}

bool ScratchKey::StandIn(HKEY predefined)
{
    // One object stands in for one root at a time: a second call fails, as it would lose the
    // handle and the root the destructor has to restore.
    if (standingIn_ != nullptr || open_ != nullptr ||
        RegOpenKeyExA(root_, subKey_.c_str(), 0, KEY_ALL_ACCESS, &open_) != ERROR_SUCCESS)
        return false;
    if (RegOverridePredefKey(predefined, open_) != ERROR_SUCCESS)
        return false;
    // Set only after the override took hold, so the destructor undoes no override that was never
    // made. After a failed one, open_ stays set and is still closed there.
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
    // Opened without a view flag, so a 32-bit process on 64-bit Windows gets the folder for 32-bit
    // programs.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return folder;
    char data[MAX_PATH] = "";
    // One byte is held back from the zero-filled buffer, because registry strings need not be
    // stored with a terminator.
    DWORD size = sizeof data - 1;
    if (RegQueryValueExA(key, "ProgramFilesDir", nullptr, nullptr,
                         reinterpret_cast<BYTE *>(data), &size) == ERROR_SUCCESS)
        folder = data;
    RegCloseKey(key);
    return folder;
}

}  // namespace testsupport
