// The version questions, answered from GetVersionExA's plain record, which every Windows fills.
#include "WindowsVersion.h"

#include <windows.h>

namespace {

// A failed query leaves the record zeroed: no family, version 0, as on the oldest system.
OSVERSIONINFOA Version()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version))
        version = OSVERSIONINFOA();
    return version;
}

}  // namespace

bool IsNtFamily()
{
    return Version().dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool IsNtFiveOrLater()
{
    OSVERSIONINFOA version = Version();
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 5;
}
