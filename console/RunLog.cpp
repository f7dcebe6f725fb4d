// Writing the header of a --log file, from what this machine tells about itself.
#include "RunLog.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "AdministratorRights.h"
#include "DebugTrace.h"
#include "OwnedHandles.h"
#include "UninstallOperations.h"
#include "Wow64.h"

namespace {

// Appends a header to the run's log file, then points the shared trace globals at that file. The
// helpers each supply one piece of header text, and the user and version queries answer "unknown"
// on failure, so the header is still written.
const char *Bitness()
{
    // WOW64 exists only on 64-bit Windows, so this tells the system's bitness, not the program's.
    return RunsUnderWow64() ? "64-bit" : "32-bit";
}

std::string WindowsVersion()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version))
        return "unknown";
    // On 9x a raw build number of 0x040A08AE is cut to 2222.
    bool nt = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    // The 9x family keeps its build number in the low word only.
    DWORD build = nt ? version.dwBuildNumber : LOWORD(version.dwBuildNumber);
    version.szCSDVersion[sizeof version.szCSDVersion - 1] = '\0';
    char text[256];
    _snprintf(text, sizeof text, "%lu.%lu.%lu%s%s (%s family), %s",
              static_cast<unsigned long>(version.dwMajorVersion),
              static_cast<unsigned long>(version.dwMinorVersion),
              static_cast<unsigned long>(build), version.szCSDVersion[0] != '\0' ? " " : "",
              version.szCSDVersion, nt ? "NT" : "9x", Bitness());
    // _snprintf writes no terminator when the text fills the buffer.
    text[sizeof text - 1] = '\0';
    return text;
}

std::string UserName()
{
    char name[257] = "";
    DWORD size = sizeof name;
    if (!GetUserNameA(name, &size))
        return "unknown";
    name[sizeof name - 1] = '\0';
    return name;
}

}  // namespace

void StartRunLog(const std::string &logPath, const char *command, const std::string &script)
{
    // Switched off first, so an empty path leaves no earlier log running and the header's own
    // queries run with logEnabled at 0.
    logEnabled = 0;
    logFilePath[0] = '\0';
    if (logPath.empty())
        return;
    FILE *file = fopen(logPath.c_str(), "at");
    // A failed open costs only the header; the path and the switch are still set below.
    if (file != nullptr) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        fprintf(file, "---- UninstallConsole %s, %04u-%02u-%02u %02u:%02u:%02u\n", command,
                now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
        fprintf(file, "Script: %s\n", script.c_str());
        fprintf(file, "User: %s\n", UserName().c_str());
        fprintf(file, "Windows: %s\n", WindowsVersion().c_str());
        bool nt = GetPlatformId() == VER_PLATFORM_WIN32_NT;
        fprintf(file, "Administrator rights: %s\n",
                !nt ? "not applicable (9x family)" : HasAdministratorRights() ? "yes" : "no");
        fclose(file);
    }
    strncpy(logFilePath, logPath.c_str(), sizeof logFilePath - 1);
    logFilePath[sizeof logFilePath - 1] = '\0';
    // Set last, once the header is closed and the path is complete.
    logEnabled = 1;
}
