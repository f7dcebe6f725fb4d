// Reading the Administrators group from the process token.
#include "AdministratorRights.h"

#include <windows.h>

#include <vector>

#include "OwnedHandles.h"
#include "UninstallOperations.h"

namespace {

// WINAPI is part of each pointer type: on 32-bit x86 a call made with the wrong convention would
// leave the stack unbalanced.
typedef BOOL(WINAPI *GetTokenInformationFn)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD,
                                            PDWORD);
typedef BOOL(WINAPI *AllocateSidFn)(PSID_IDENTIFIER_AUTHORITY, BYTE, DWORD, DWORD, DWORD, DWORD,
                                    DWORD, DWORD, DWORD, DWORD, PSID *);
typedef BOOL(WINAPI *EqualSidFn)(PSID, PSID);
typedef PVOID(WINAPI *FreeSidFn)(PSID);

// The security calls, looked up by name: the 9x family's advapi32 is not to be relied on for
// them, and only the NT family asks.
struct SecurityCalls {
    GetTokenInformationFn getTokenInformation;
    AllocateSidFn allocateSid;
    EqualSidFn equalSid;
    FreeSidFn freeSid;
    // One missing function makes the whole set unusable, so a caller that checks this first never
    // calls through a null pointer.
    bool Complete() const
    {
        return getTokenInformation != nullptr && allocateSid != nullptr && equalSid != nullptr &&
               freeSid != nullptr;
    }
};

SecurityCalls LookupSecurityCalls()
{
    // The program imports advapi32, so it is loaded already.
    HMODULE advapi = GetModuleHandleA("advapi32.dll");
    // Zeroed first, so the early return below hands back null pointers, which Complete() reports
    // as incomplete.
    SecurityCalls calls = {};
    if (advapi == nullptr)
        return calls;
    calls.getTokenInformation = LookupFunction<GetTokenInformationFn>(advapi, "GetTokenInformation");
    calls.allocateSid = LookupFunction<AllocateSidFn>(advapi, "AllocateAndInitializeSid");
    calls.equalSid = LookupFunction<EqualSidFn>(advapi, "EqualSid");
    calls.freeSid = LookupFunction<FreeSidFn>(advapi, "FreeSid");
    return calls;
}

// The token's groups, read in two steps: how much room, then the groups.
bool ReadGroups(const SecurityCalls &calls, HANDLE token, std::vector<BYTE> &groups)
{
    DWORD needed = 0;
    // Expected to fail: without a buffer it only stores the size in needed. Its result is
    // therefore ignored, and a size still at zero marks the real failure.
    calls.getTokenInformation(token, TokenGroups, nullptr, 0, &needed);
    if (needed == 0)
        return false;
    groups.assign(needed, 0);
    // The SID pointers in the result point into this same buffer, so it must stay alive and
    // unresized while the groups are read.
    return calls.getTokenInformation(token, TokenGroups, groups.data(), needed, &needed) != FALSE;
}

}  // namespace

bool HasAdministratorRights()
{
    if (GetPlatformId() != VER_PLATFORM_WIN32_NT)
        return true;
    SecurityCalls calls = LookupSecurityCalls();
    if (!calls.Complete())
        return false;
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened))
        return false;
    COwnedHandle token(opened);
    std::vector<BYTE> buffer;
    if (!ReadGroups(calls, token.Get(), buffer))
        return false;

    SID_IDENTIFIER_AUTHORITY ntAuthority = {SECURITY_NT_AUTHORITY};
    PSID administrators = nullptr;
    // Two subauthorities, 32 and 544, give S-1-5-32-544, the Administrators group on every machine
    // whatever its localized name; the six zeros are unused slots.
    if (!calls.allocateSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID,
                           DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators))
        return false;
    const TOKEN_GROUPS *groups = reinterpret_cast<const TOKEN_GROUPS *>(buffer.data());
    bool enabled = false;
    for (DWORD index = 0; index < groups->GroupCount; ++index) {
        const SID_AND_ATTRIBUTES &group = groups->Groups[index];
        // Being listed is not enough: a group that is not enabled, or is marked for denying only,
        // grants no access.
        if (calls.equalSid(group.Sid, administrators) && (group.Attributes & SE_GROUP_ENABLED) &&
            !(group.Attributes & SE_GROUP_USE_FOR_DENY_ONLY))
            enabled = true;
    }
    // The loop above has no early exit, so each successful allocation reaches this one release.
    calls.freeSid(administrators);
    return enabled;
}
