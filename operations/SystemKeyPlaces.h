// Where a key lies among the system's own subtrees of the registry, in the terms the key and
// value rules decide by.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

enum SystemSubtree {
    kOutsideSystemKeys,  // a product's own keys, or the roots the protected table looks after
    kInSystemOnly,       // HKLM\SYSTEM outside the control sets, HKCC, HKCU\Control Panel...
    kInMicrosoftKeys,    // SOFTWARE\Microsoft of the machine and of each user, both views
    kInControlSet,       // a control set of HKLM\SYSTEM
    kInClasses,          // HKCR, and the classes of the machine and of each user, both views
};

struct KeyPlace {
    SystemSubtree subtree = kOutsideSystemKeys;
    // The subtree's key as the script spelt it ("HKLM\SOFTWARE\Microsoft").
    std::string shown;
    // The names below the subtree's key, as spelt and in lower case.
    std::vector<std::string> names;
    std::vector<std::string> lowered;
    // Where to read: the root and the subtree's path below it, ending with a separator.
    HKEY readRoot = nullptr;
    std::string readPrefix;

    // The path below readRoot of the first count names below the subtree.
    std::string Below(size_t count) const;
};

// Where the key (the root by its predefined handle, which labels it; readRoot where it is
// read, another user's hive for that user's HKCU) lies.
KeyPlace LocateKey(HKEY root, HKEY readRoot, const std::string &subKey);

// The names of a key path, "\" and "/" both separating them, runs of them as one.
std::vector<std::string> KeyNames(const std::string &key);

// Why a value of a key in a system subtree that no product registered may not be removed;
// nothing for the values products register in the system's keys, the system's own excepted.
struct PathRefusal;
PathRefusal SystemValueRefusal(const KeyPlace &place, const std::string &value, REGSAM view);
