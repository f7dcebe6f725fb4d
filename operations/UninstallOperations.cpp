// Construction of the operations object and the helpers every primitive shares.
#include "UninstallOperations.h"

int GetPlatformId()
{
    // The extended record first; Windows 95 and NT 4 before SP6 only know the plain one.
    OSVERSIONINFOEXA extended = {};
    extended.dwOSVersionInfoSize = sizeof extended;
    if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&extended)))
        return static_cast<int>(extended.dwPlatformId);
    OSVERSIONINFOA plain = {};
    plain.dwOSVersionInfoSize = sizeof plain;
    if (GetVersionExA(&plain))
        return static_cast<int>(plain.dwPlatformId);
    return kResultVersionQueryFailed;
}

std::string JoinPath(const std::string &folder, const std::string &name)
{
    std::string joined = folder;
    if (joined.empty() || joined[joined.size() - 1] != '\\')
        joined += '\\';
    joined += name;
    return joined;
}

CUninstallOperations::CUninstallOperations()
    : userProfile(nullptr),
      platformId(GetPlatformId()),
      restartNeeded(0),
      singleViewLogged(false),
      systemCalls(RealSystemCalls()),
      toolWaitMilliseconds(kToolWaitMilliseconds)
{
}
