// The installation folder when the system cannot say where Program Files is.
#include <gtest/gtest.h>

#include "EngineHarness.h"

namespace {

TEST(SetAppPath, FallsBackToTheUsualFolderWhenProgramFilesIsUnknown)
{
    const std::string before = testsupport::ProgramFilesFolder();
    ASSERT_FALSE(before.empty());
    {
        // An empty key in place of HKEY_LOCAL_MACHINE, for this process alone.
        testsupport::ScratchKey empty(HKEY_CURRENT_USER,
                                      "Software\\" + testsupport::UniqueName("EngineNoMachine"));
        ASSERT_TRUE(empty.StandIn(HKEY_LOCAL_MACHINE));
        ASSERT_EQ("", testsupport::ProgramFilesFolder());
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
    EXPECT_EQ(before, testsupport::ProgramFilesFolder());
}

}  // namespace
