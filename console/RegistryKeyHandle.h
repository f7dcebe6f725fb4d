// An open registry key, closed with its owner.
#pragma once

#include <windows.h>

class CRegistryKeyHandle {
public:
    CRegistryKeyHandle() : key_(nullptr) {}
    ~CRegistryKeyHandle()
    {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    CRegistryKeyHandle(const CRegistryKeyHandle &) = delete;
    CRegistryKeyHandle &operator=(const CRegistryKeyHandle &) = delete;
    HKEY Get() const { return key_; }
    // For the open and create calls to fill in; only while nothing is held.
    HKEY *Receive() { return &key_; }

private:
    HKEY key_;
};
