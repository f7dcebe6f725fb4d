// The version questions and the token privilege, also asked as a Windows 98 process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TokenPrivilege.h"
#include "WindowsVersion.h"

namespace {

// The test harness runs a copy named ...98.exe as a Windows 98 process.
bool RunningAsWindows98()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path);
    return name.size() > 6 && name.compare(name.size() - 6, 6, "98.exe") == 0;
}

TEST(WindowsVersion, TheFamilyIsTheOneTheProcessRunsAs)
{
    // Wine's NT family is always a version from Windows 2000 on.
    EXPECT_EQ(!RunningAsWindows98(), IsNtFamily());
    EXPECT_EQ(!RunningAsWindows98(), IsNtFiveOrLater());
}

// The attributes the token holds the privilege with; 0 when it does not hold it.
DWORD HeldAs(const char *name)
{
    LUID luid = {};
    HANDLE token = nullptr;
    if (!LookupPrivilegeValueA(nullptr, name, &luid) ||
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return 0;
    DWORD size = 0;
    GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    DWORD attributes = 0;
    if (size != 0 && GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
        const TOKEN_PRIVILEGES *held = reinterpret_cast<const TOKEN_PRIVILEGES *>(buffer.data());
        for (DWORD index = 0; index < held->PrivilegeCount; ++index)
            if (held->Privileges[index].Luid.LowPart == luid.LowPart &&
                held->Privileges[index].Luid.HighPart == luid.HighPart)
                attributes = held->Privileges[index].Attributes;
    }
    CloseHandle(token);
    return attributes;
}

TEST(TokenPrivilege, AHeldPrivilegeIsEnabled)
{
    for (const char *name : {"SeShutdownPrivilege", "SeDebugPrivilege"}) {
        SCOPED_TRACE(name);
        CTokenPrivilege privilege(name);
        ASSERT_TRUE(privilege.Found());
        EXPECT_TRUE(privilege.Enable());
        EXPECT_NE(0u, HeldAs(name) & SE_PRIVILEGE_ENABLED);
    }
}

TEST(TokenPrivilege, AnUnknownNameIsNotFoundAndNotEnabled)
{
    CTokenPrivilege privilege("SeNoSuchPrivilege");
    EXPECT_FALSE(privilege.Found());
    EXPECT_FALSE(privilege.Enable());
}

}  // namespace
