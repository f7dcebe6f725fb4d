// Finding the system's subtree a key lies in, whichever root, view or hive it is named through.
#include "SystemKeyPlaces.h"

#include "AsciiCase.h"
#include "RegistryRoots.h"

namespace {

bool IsControlSet(const std::string &lowered)
{
    if (lowered == "currentcontrolset")
        return true;
    if (lowered.size() != 13 || lowered.compare(0, 10, "controlset") != 0)
        return false;
    for (size_t i = 10; i < lowered.size(); ++i)
        if (lowered[i] < '0' || lowered[i] > '9')
            return false;
    return true;
}

bool Starts(const std::vector<std::string> &lowered, size_t at,
            std::initializer_list<const char *> names)
{
    size_t i = at;
    for (const char *name : names) {
        if (i >= lowered.size() || lowered[i] != name)
            return false;
        ++i;
    }
    return true;
}

// The subtree and how many names of the key its own key takes, for a user's hive (HKCU, or a
// hive below HKEY_USERS from at on).
size_t UserSubtree(const std::vector<std::string> &lowered, size_t at, SystemSubtree &subtree)
{
    if (Starts(lowered, at, {"software", "microsoft"})) {
        subtree = kInMicrosoftKeys;
        return 2;
    }
    if (Starts(lowered, at, {"software", "wow6432node", "microsoft"})) {
        subtree = kInMicrosoftKeys;
        return 3;
    }
    if (Starts(lowered, at, {"software", "classes"})) {
        subtree = kInClasses;
        return 2;
    }
    if (Starts(lowered, at, {"control panel"}) || Starts(lowered, at, {"environment"})) {
        subtree = kInSystemOnly;
        return 1;
    }
    return 0;
}

size_t MachineSubtree(const std::vector<std::string> &lowered, SystemSubtree &subtree)
{
    if (lowered.size() >= 2 && lowered[0] == "system" && IsControlSet(lowered[1])) {
        subtree = kInControlSet;
        return 2;
    }
    for (const char *whole : {"system", "sam", "security", "hardware", "bcd00000000"})
        if (Starts(lowered, 0, {whole})) {
            subtree = kInSystemOnly;
            return 1;
        }
    if (Starts(lowered, 0, {"software", "microsoft"})) {
        subtree = kInMicrosoftKeys;
        return 2;
    }
    if (Starts(lowered, 0, {"software", "wow6432node", "microsoft"})) {
        subtree = kInMicrosoftKeys;
        return 3;
    }
    if (Starts(lowered, 0, {"software", "classes"})) {
        subtree = kInClasses;
        return 2;
    }
    if (Starts(lowered, 0, {"software", "wow6432node", "classes"})) {
        subtree = kInClasses;
        return 3;
    }
    return 0;
}

}  // namespace

std::vector<std::string> KeyNames(const std::string &key)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = key.size();
        if (end > start)
            names.push_back(key.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string KeyPlace::Below(size_t count) const
{
    std::string path = readPrefix;
    for (size_t i = 0; i < count && i < names.size(); ++i)
        path += names[i] + "\\";
    if (!path.empty())
        path.erase(path.size() - 1);
    return path;
}

KeyPlace LocateKey(HKEY root, HKEY readRoot, const std::string &subKey)
{
    KeyPlace place;
    std::vector<std::string> names = KeyNames(subKey);
    std::vector<std::string> lowered;
    for (const std::string &name : names)
        lowered.push_back(AsciiLowered(name));
    size_t at = 0;
    size_t taken = 0;
    SystemSubtree subtree = kOutsideSystemKeys;
    if (root == HKEY_CLASSES_ROOT) {
        subtree = kInClasses;
    } else if (root == HKEY_CURRENT_CONFIG) {
        // The hardware profile's twin of HKLM\SOFTWARE holds products' keys as that one does.
        bool productKey = lowered.size() >= 2 && lowered[0] == "software" &&
                          lowered[1] != "microsoft" && lowered[1] != "fonts";
        if (productKey)
            return place;
        subtree = kInSystemOnly;
    } else if (root == HKEY_LOCAL_MACHINE) {
        taken = MachineSubtree(lowered, subtree);
    } else if (root == HKEY_CURRENT_USER) {
        taken = UserSubtree(lowered, 0, subtree);
    } else if (root == HKEY_USERS && !names.empty()) {
        // Every key below HKEY_USERS is a user's hive or a user's classes.
        at = 1;
        const std::string classes = "_classes";
        const std::string &hive = lowered[0];
        if (hive.size() > classes.size() &&
            hive.compare(hive.size() - classes.size(), classes.size(), classes) == 0)
            subtree = kInClasses;
        else
            taken = UserSubtree(lowered, 1, subtree);
    }
    if (subtree == kOutsideSystemKeys)
        return place;
    taken += at;
    // The 32-bit view of the classes is the same kind of place.
    if (subtree == kInClasses && taken < lowered.size() && lowered[taken] == "wow6432node")
        ++taken;
    place.subtree = subtree;
    place.readRoot = readRoot;
    place.shown = RegistryRootLabel(root);
    for (size_t i = 0; i < taken; ++i) {
        place.shown += "\\" + names[i];
        place.readPrefix += names[i] + "\\";
    }
    place.names.assign(names.begin() + static_cast<long>(taken), names.end());
    place.lowered.assign(lowered.begin() + static_cast<long>(taken), lowered.end());
    return place;
}
