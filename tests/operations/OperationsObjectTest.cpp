// The operations object as the engine builds it, and the helpers every primitive shares.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "UninstallOperations.h"

namespace {

TEST(JoinPath, PutsOneBackslashBetweenUnlessTheFolderEndsWithOne)
{
    struct Case {
        const char *folder;
        const char *name;
        const char *joined;
    } cases[] = {
        {"C:\\Program Files", "App\\a.dll", "C:\\Program Files\\App\\a.dll"},
        {"C:\\Program Files\\", "App\\a.dll", "C:\\Program Files\\App\\a.dll"},
        {"C:\\", "boot.ini", "C:\\boot.ini"},
        {"", "a.dll", "\\a.dll"},
        {"C:\\App", "", "C:\\App\\"},
        // Nothing else is normalised: a forward slash or a doubled backslash stays as given.
        {"C:\\App/", "a.dll", "C:\\App/\\a.dll"},
        {"C:\\App\\\\", "a.dll", "C:\\App\\\\a.dll"},
        {"C:\\App", "\\a.dll", "C:\\App\\\\a.dll"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
        EXPECT_EQ(c.joined, JoinPath(c.folder, c.name));
    }
}

// The test program runs twice: as itself on the NT family, and copied under a name ending in
// "98" that Wine treats as Windows 98.
int FamilyOfThisProcess()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    for (char &c : name)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const std::string suffix = "98.exe";
    bool win98 = name.size() >= suffix.size() &&
                 name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    return win98 ? VER_PLATFORM_WIN32_WINDOWS : VER_PLATFORM_WIN32_NT;
}

TEST(GetPlatformId, GivesTheFamilyOfTheRunningWindows)
{
    EXPECT_EQ(FamilyOfThisProcess(), GetPlatformId());
}

TEST(CUninstallOperations, StartsWithNoFolderNoRestartAndTheFullToolWait)
{
    CUninstallOperations operations;
    EXPECT_EQ("", operations.appPath);
    EXPECT_EQ(FamilyOfThisProcess(), operations.platformId);
    EXPECT_EQ(0, operations.restartNeeded);
    DWORD bound = CUninstallOperations::kToolWaitMilliseconds;
    EXPECT_EQ(60000u, bound);
    EXPECT_EQ(bound, operations.toolWaitMilliseconds);
}

}  // namespace
