// A user's registry hive as a run holds it: its root opened under HKEY_USERS and, when it was
// loaded for the run, unloaded again when its owner ends.
#pragma once

#include <windows.h>

#include <string>

#include "OwnedHandles.h"

class CProfileHive {
public:
    // root may hold nothing (a load whose root would not open); loadedName is empty for a hive
    // that was loaded already (a user who is logged on). sid names the user in the log.
    CProfileHive(COwnedKey root, const std::string &loadedName, const std::string &sid);
    ~CProfileHive();
    CProfileHive(CProfileHive &&other) noexcept;
    CProfileHive &operator=(CProfileHive &&other) noexcept;
    CProfileHive(const CProfileHive &) = delete;
    CProfileHive &operator=(const CProfileHive &) = delete;

    HKEY Root() const { return root_.Get(); }
    // Closes the root, then unloads a hive loaded for the run; once only.
    void Close();

private:
    COwnedKey root_;
    std::string loadedName_;
    std::string sid_;
};
