// Enabling a privilege of the process's token.
#include "TokenPrivilege.h"

CTokenPrivilege::CTokenPrivilege(const char *name) : luid_(), found_(false)
{
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY,
                          token_.Receive()))
        return;
    found_ = LookupPrivilegeValueA(nullptr, name, &luid_) != FALSE;
}

bool CTokenPrivilege::Enable()
{
    if (!found_)
        return false;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid = luid_;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!AdjustTokenPrivileges(token_.Get(), FALSE, &privileges, sizeof privileges, nullptr,
                               nullptr))
        return false;
    // The call succeeds as well when the token lacks the privilege, and says so only here.
    return GetLastError() == ERROR_SUCCESS;
}
