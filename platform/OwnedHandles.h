// Owners that release a loaded library or close a kernel handle however a function ends, and
// the by-name lookup of a library function newer than Windows 98.
#pragma once

#include <windows.h>

#include "SystemLibrary.h"

// A library loaded from the system folder, released with its owner.
class CLoadedLibrary {
public:
    explicit CLoadedLibrary(const char *fileName) : module_(LoadSystemLibrary(fileName)) {}
    ~CLoadedLibrary()
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }
    CLoadedLibrary(const CLoadedLibrary &) = delete;
    CLoadedLibrary &operator=(const CLoadedLibrary &) = delete;
    HMODULE Get() const { return module_; }

private:
    HMODULE module_;
};

// A kernel handle or snapshot, closed with its owner; both NULL and INVALID_HANDLE_VALUE
// stand for "nothing was opened".
class COwnedHandle {
public:
    explicit COwnedHandle(HANDLE handle) : handle_(handle) {}
    ~COwnedHandle()
    {
        if (Valid())
            CloseHandle(handle_);
    }
    COwnedHandle(const COwnedHandle &) = delete;
    COwnedHandle &operator=(const COwnedHandle &) = delete;
    bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

// The function of that name in the library, as the given pointer type; NULL when the library
// has no such function.
template <typename Function>
Function LookupFunction(HMODULE library, const char *name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}
