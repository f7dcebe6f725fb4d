// The registry keys no removal may take, nor any key that holds one: the system's own, and the
// roots of the hives loaded below HKEY_USERS with what HKCU shows of each.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CProtectedKeys {
public:
    CProtectedKeys();

    // The protected key the key is or holds ("HKLM\SOFTWARE\Microsoft"); empty when none.
    std::string Met(HKEY root, const std::string &subKey) const;

private:
    void Add(const std::string &key);
    void AddBelow(const std::string &base, const char *const *keys, size_t count);

    // Each key split into its names, as the table writes them and in lower case; a "?" in a
    // name stands for any digit, and a hive's name for any name.
    struct ProtectedKey {
        std::vector<std::string> names;
        std::vector<std::string> lowered;
    };
    std::vector<ProtectedKey> keys_;
};
