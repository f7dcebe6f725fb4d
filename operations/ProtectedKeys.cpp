// The table of protected registry keys, in one place, and the rule that uses it.
#include "ProtectedKeys.h"

#include "AsciiCase.h"
#include "OwnedHandles.h"
#include "RegistryRoots.h"
#include "SystemKeyPlaces.h"

namespace {

// Below each software root (the machine's, its 32-bit view on 64-bit Windows, each user's)
// the same keys hold what Windows itself reads.
const char *const kSoftwareKeys[] = {
    "",                                    // the settings of every program of that view
    "Classes",                             // file types, COM classes and shell verbs
    "Microsoft",                           // Windows and every Microsoft product
    "Microsoft\\Windows",                  // the shell's and the system's own settings
    "Microsoft\\Windows\\CurrentVersion",  // where Program Files and the shell folders are
    "Microsoft\\Windows\\CurrentVersion\\Run",      // every product's start at log-on
    "Microsoft\\Windows\\CurrentVersion\\RunOnce",  // set-up steps waiting for the next log-on
    "Microsoft\\Windows\\CurrentVersion\\Uninstall",  // every product's entry in the control panel
    "Microsoft\\Windows\\CurrentVersion\\App Paths",  // how the shell finds every program
    "Microsoft\\Windows\\CurrentVersion\\Explorer",   // the shell folders and the shell itself
    "Microsoft\\Windows\\CurrentVersion\\Policies",   // restrictions an administrator set
    "Policies",                            // group policy of every product
};
const char *const kSoftwareRoots[] = {
    "HKLM\\SOFTWARE",
    "HKLM\\SOFTWARE\\Wow6432Node",  // the 32-bit view of 64-bit Windows
    "HKCU\\Software",
    "HKCU\\Software\\Wow6432Node",
};

// Below each classes root the keys every COM object and shell extension is registered in.
const char *const kClassKeys[] = {
    "",           // the classes root of that view itself
    "CLSID",      // every COM class
    "Interface",  // every COM interface and its proxy
    "TypeLib",    // every type library
    "AppID",      // how COM servers start and who may start them
    "*",          // what the shell offers for every file
    "Directory",  // what the shell offers for every folder
    "Folder",     // what the shell offers for every shell folder
};
const char *const kClassRoots[] = {
    "HKCR",
    "HKCR\\Wow6432Node",
    "HKLM\\SOFTWARE\\Classes",
    "HKLM\\SOFTWARE\\Classes\\Wow6432Node",
    "HKLM\\SOFTWARE\\Wow6432Node\\Classes",
    "HKCU\\Software\\Classes",
};

// Below each control set: the drivers and services, the system's own settings, the devices.
const char *const kControlSetKeys[] = {"", "Services", "Control", "Enum"};
const char *const kControlSets[] = {
    "HKLM\\SYSTEM\\CurrentControlSet",
    "HKLM\\SYSTEM\\ControlSet???",  // every numbered control set the system boots from
};

const char *const kSystemKeys[] = {
    "HKLM\\SYSTEM",    // without it Windows does not start
    "HKLM\\SAM",       // the local accounts
    "HKLM\\SECURITY",  // the local security policy
    "HKLM\\HARDWARE",  // what the system found at start
};

// Every key directly below HKEY_USERS is a loaded hive: a user's, whose keys are those HKCU
// shows that user (.DEFAULT is the system account's and the log-on screen's), or a user's
// classes, whose keys are those of HKCU's classes. The table
// writes such a name as this, which any name matches; hives loaded after the table was made
// count as well.
const char kAnyHive[] = "<hive>";

std::vector<std::string> Lowered(std::vector<std::string> names)
{
    for (std::string &name : names)
        name = AsciiLowered(name);
    return names;
}

bool NameMatches(const std::string &pattern, const std::string &name)
{
    if (pattern == kAnyHive)
        return true;
    if (pattern.size() != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        bool digit = name[i] >= '0' && name[i] <= '9';
        if (pattern[i] == '?' ? !digit : pattern[i] != name[i])
            return false;
    }
    return true;
}

std::string Joined(const std::string &base, const char *key)
{
    return key[0] == '\0' ? base : base + "\\" + key;
}

template <size_t N>
size_t Count(const char *const (&)[N])
{
    return N;
}

}  // namespace

CProtectedKeys::CProtectedKeys()
{
    for (const char *key : kSystemKeys)
        Add(key);
    for (const char *controlSet : kControlSets)
        AddBelow(controlSet, kControlSetKeys, Count(kControlSetKeys));
    for (const char *root : kSoftwareRoots)
        AddBelow(root, kSoftwareKeys, Count(kSoftwareKeys));
    for (const char *root : kClassRoots)
        AddBelow(root, kClassKeys, Count(kClassKeys));

    // Removing the root of the current user's hive under Wine crashed the registry server,
    // and the run went on as if nothing had happened.
    const std::string hive = std::string("HKU\\") + kAnyHive;
    AddBelow(hive, kClassKeys, Count(kClassKeys));
    AddBelow(hive + "\\Software", kSoftwareKeys, Count(kSoftwareKeys));
    AddBelow(hive + "\\Software\\Wow6432Node", kSoftwareKeys, Count(kSoftwareKeys));
    AddBelow(hive + "\\Software\\Classes", kClassKeys, Count(kClassKeys));
}

void CProtectedKeys::Add(const std::string &key)
{
    std::vector<std::string> names = KeyNames(key);
    keys_.push_back({names, Lowered(names)});
}

void CProtectedKeys::AddBelow(const std::string &base, const char *const *keys, size_t count)
{
    for (size_t index = 0; index < count; ++index)
        Add(Joined(base, keys[index]));
}

std::string CProtectedKeys::Met(HKEY root, const std::string &subKey) const
{
    // The script's spelling of its own names, the table's for what lies below them.
    std::vector<std::string> names =
        KeyNames(std::string(RegistryRootLabel(root)) + "\\" + subKey);
    std::vector<std::string> key = Lowered(names);
    // A name below HKEY_USERS is a hive only while one of that name is loaded.
    bool hiveLoaded = false;
    if (root == HKEY_USERS && names.size() > 1) {
        COwnedKey hive;
        hiveLoaded = RegOpenKeyExA(HKEY_USERS, names[1].c_str(), 0, KEY_READ, hive.Receive()) ==
                     ERROR_SUCCESS;
    }
    const ProtectedKey *held = nullptr;
    for (const ProtectedKey &candidate : keys_) {
        if (candidate.lowered.size() < key.size())
            continue;
        bool matches = true;
        for (size_t i = 0; i < key.size() && matches; ++i)
            matches = NameMatches(candidate.lowered[i], key[i]) &&
                      (candidate.lowered[i] != kAnyHive || hiveLoaded);
        if (!matches)
            continue;
        if (held == nullptr || candidate.lowered.size() == key.size())
            held = &candidate;
        if (candidate.lowered.size() == key.size())
            break;
    }
    if (held == nullptr)
        return std::string();
    std::string shown;
    for (size_t i = 0; i < held->names.size(); ++i)
        shown += (i == 0 ? "" : "\\") + (i < names.size() ? names[i] : held->names[i]);
    return shown;
}
