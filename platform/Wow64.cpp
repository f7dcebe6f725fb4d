// WOW64 facts, each looked up by name: the functions are newer than Windows 98 and 32-bit XP.
#include "Wow64.h"

#include "OwnedHandles.h"

namespace {

typedef BOOL(WINAPI *IsWow64ProcessFn)(HANDLE process, PBOOL wow64);
typedef BOOL(WINAPI *DisableRedirectionFn)(PVOID *previous);
typedef BOOL(WINAPI *RevertRedirectionFn)(PVOID previous);

const DWORD kFirstVersionWithSysnative = 6;

// How many objects keep this thread's redirection off; the system cannot be asked.
thread_local int redirectionOffDepth = 0;

// kernel32 is mapped into every process from the system folder: asking it by name is safe.
HMODULE Kernel()
{
    return GetModuleHandleA("kernel32.dll");
}

}  // namespace

bool RunsUnderWow64()
{
    // The answer cannot change while the process lives.
    static int known = -1;
    if (known < 0) {
        BOOL wow64 = FALSE;
        IsWow64ProcessFn isWow64 = nullptr;
        if (Kernel() != nullptr)
            isWow64 = LookupFunction<IsWow64ProcessFn>(Kernel(), "IsWow64Process");
        known = isWow64 != nullptr && isWow64(GetCurrentProcess(), &wow64) && wow64 ? 1 : 0;
    }
    return known == 1;
}

bool HasSysnativeAlias()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwMajorVersion >= kFirstVersionWithSysnative;
}

CFileRedirectionOff::CFileRedirectionOff() : previous_(nullptr), active_(false)
{
    if (Kernel() == nullptr)
        return;
    DisableRedirectionFn disable =
        LookupFunction<DisableRedirectionFn>(Kernel(), "Wow64DisableWow64FsRedirection");
    active_ = disable != nullptr && disable(&previous_);
    if (active_)
        ++redirectionOffDepth;
}

CFileRedirectionOff::~CFileRedirectionOff()
{
    if (!active_)
        return;
    RevertRedirectionFn revert =
        LookupFunction<RevertRedirectionFn>(Kernel(), "Wow64RevertWow64FsRedirection");
    if (revert != nullptr)
        revert(previous_);
    --redirectionOffDepth;
}

bool CFileRedirectionOff::OffOnThisThread()
{
    return redirectionOffDepth > 0;
}
