// The installation folder when the system cannot say where Program Files is.
#include <gtest/gtest.h>

#include "EngineHarness.h"

namespace {

const char kVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Takes ProgramFilesDir away for the object's lifetime and puts it back exactly as it was.
class CProgramFilesHidden {
public:
    CProgramFilesHidden() : saved_(false), type_(0)
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVersionKey, 0, KEY_ALL_ACCESS, &key) != 0)
            return;
        char data[1024];
        DWORD size = sizeof data;
        if (RegQueryValueExA(key, "ProgramFilesDir", nullptr, &type_,
                             reinterpret_cast<BYTE *>(data), &size) == 0) {
            bytes_.assign(data, size);
            saved_ = RegDeleteValueA(key, "ProgramFilesDir") == 0;
        }
        RegCloseKey(key);
    }
    ~CProgramFilesHidden()
    {
        HKEY key;
        if (!saved_ || RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVersionKey, 0, KEY_SET_VALUE, &key) != 0)
            return;
        RegSetValueExA(key, "ProgramFilesDir", 0, type_,
                       reinterpret_cast<const BYTE *>(bytes_.data()),
                       static_cast<DWORD>(bytes_.size()));
        RegCloseKey(key);
    }
    CProgramFilesHidden(const CProgramFilesHidden &) = delete;
    CProgramFilesHidden &operator=(const CProgramFilesHidden &) = delete;
    bool Hidden() const { return saved_; }

private:
    bool saved_;
    DWORD type_;
    std::string bytes_;
};

TEST(SetAppPath, FallsBackToTheUsualFolderWhenProgramFilesIsUnknown)
{
    const std::string before = enginetest::ProgramFilesFolder();
    ASSERT_FALSE(before.empty());
    {
        CProgramFilesHidden hidden;
        ASSERT_TRUE(hidden.Hidden());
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
