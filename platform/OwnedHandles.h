// The owners of what the system hands out and must be given back: a kernel handle, a registry
// key, a file listing and a loaded library, each closed with its owner however a function ends;
// and the by-name lookup of a library function newer than Windows 98.
#pragma once

#include <windows.h>

#include "SystemLibrary.h"

// One handle of the kind Traits describes, closed at destruction. Moves hand the handle on;
// copies would close it twice and do not compile.
template <typename Traits>
class COwned {
public:
    typedef typename Traits::Handle Handle;

    COwned() : handle_(Traits::None()) {}
    explicit COwned(Handle handle) : handle_(handle) {}
    ~COwned() { Close(); }
    COwned(const COwned &) = delete;
    COwned &operator=(const COwned &) = delete;
    COwned(COwned &&other) noexcept : handle_(other.Release()) {}
    COwned &operator=(COwned &&other) noexcept
    {
        if (this != &other) {
            Close();
            handle_ = other.Release();
        }
        return *this;
    }

    bool Valid() const { return Traits::Valid(handle_); }
    Handle Get() const { return handle_; }
    // For the calls that give a new handle back through a pointer: whatever was held is closed
    // first, and the new handle is owned once the call has written it.
    Handle *Receive()
    {
        Close();
        return &handle_;
    }
    // Gives the handle up without closing it.
    Handle Release()
    {
        Handle handle = handle_;
        handle_ = Traits::None();
        return handle;
    }
    void Close()
    {
        if (Valid())
            Traits::Close(handle_);
        handle_ = Traits::None();
    }

private:
    Handle handle_;
};

// Both NULL and INVALID_HANDLE_VALUE stand for "nothing was opened": the calls that open
// kernel objects report failure with one or the other.
struct KernelHandleTraits {
    typedef HANDLE Handle;
    static HANDLE None() { return nullptr; }
    static bool Valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE handle) { CloseHandle(handle); }
};

struct RegistryKeyTraits {
    typedef HKEY Handle;
    static HKEY None() { return nullptr; }
    static bool Valid(HKEY key) { return key != nullptr; }
    static void Close(HKEY key) { RegCloseKey(key); }
};

// A listing of FindFirstFileA, which is closed with FindClose, not CloseHandle.
struct ListingTraits {
    typedef HANDLE Handle;
    static HANDLE None() { return INVALID_HANDLE_VALUE; }
    static bool Valid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE handle) { FindClose(handle); }
};

// A kernel handle or snapshot: a process, a thread, a file, an event, a Toolhelp list.
typedef COwned<KernelHandleTraits> COwnedHandle;
// An open registry key; the predefined roots are never given to one.
typedef COwned<RegistryKeyTraits> COwnedKey;
// A folder listing, open from its first entry.
typedef COwned<ListingTraits> COwnedListing;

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

// The function of that name in the library, as the given pointer type; NULL when the library
// has no such function.
template <typename Function>
Function LookupFunction(HMODULE library, const char *name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}
