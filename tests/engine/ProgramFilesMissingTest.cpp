// The installation folder when the system cannot say where Program Files is.
#include <gtest/gtest.h>

#include "EngineHarness.h"

namespace {

// For the object's lifetime this process sees an empty key in place of HKEY_LOCAL_MACHINE, so
// Program Files cannot be looked up; nothing else in the prefix notices.
class CMachineKeyHidden {
public:
    explicit CMachineKeyHidden(const std::string &standIn)
        : standIn_(HKEY_CURRENT_USER, standIn), overridden_(false)
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, standIn.c_str(), 0, KEY_ALL_ACCESS, &key) != 0)
            return;
        overridden_ = RegOverridePredefKey(HKEY_LOCAL_MACHINE, key) == ERROR_SUCCESS;
        RegCloseKey(key);
    }
    ~CMachineKeyHidden()
    {
        if (overridden_)
            RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    }
    CMachineKeyHidden(const CMachineKeyHidden &) = delete;
    CMachineKeyHidden &operator=(const CMachineKeyHidden &) = delete;
    bool Hidden() const { return overridden_; }

private:
    enginetest::CScratchKey standIn_;
    bool overridden_;
};

TEST(SetAppPath, FallsBackToTheUsualFolderWhenProgramFilesIsUnknown)
{
    const std::string before = enginetest::ProgramFilesFolder();
    ASSERT_FALSE(before.empty());
    {
        CMachineKeyHidden hidden("Software\\" + testsupport::UniqueName("EngineNoMachine"));
        ASSERT_TRUE(hidden.Hidden());
        ASSERT_EQ("", enginetest::ProgramFilesFolder());
        struct Case {
            const char *name;
            const char *expected;
        } const cases[] = {
            {"Vendor\\Prod", "c:\\program files\\Vendor\\Prod"},
            {"", "c:\\program files\\"},
            {"\\Lead", "c:\\program files\\\\Lead"},
        };
        for (const Case &test : cases) {
            CUninstallOperations operations;
            operations.SetAppPath(test.name, 1);
            EXPECT_EQ(test.expected, operations.appPath) << test.name;
        }
        // The registry's folder does not depend on Program Files at all.
        CUninstallOperations operations;
        operations.SetAppPath("E:\\Corvantis", 0);
        EXPECT_EQ("E:\\Corvantis", operations.appPath);
    }
    EXPECT_EQ(before, enginetest::ProgramFilesFolder());
}

}  // namespace
