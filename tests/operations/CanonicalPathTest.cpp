// The one form the safety rules see: every way a script or a registry value may write a folder
// comes out as the folder the system would reach, or is named relative or a device's.
#include <gtest/gtest.h>

#include <string>

#include "CanonicalPath.h"
#include "TestSupport.h"

namespace {

struct FormCase {
    const char *path;
    PathForm form;
    const char *canonical;
};

class CanonicalForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(CanonicalForm, IsTheFolderTheSystemReaches)
{
    const FormCase &c = GetParam();
    std::string canonical = "stale";
    EXPECT_EQ(c.form, CanonicalPath(c.path, canonical)) << c.path;
    EXPECT_EQ(c.canonical, canonical) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CanonicalForm,
    ::testing::Values(
        // The device and namespace prefixes that lead to a drive or a share.
        FormCase{"\\\\?\\C:\\Windows", kPathFull, "C:\\Windows"},
        FormCase{"\\\\.\\C:\\Windows", kPathFull, "C:\\Windows"},
        FormCase{"//?/C:/Windows", kPathFull, "C:\\Windows"},
        FormCase{"//./C:/Windows/", kPathFull, "C:\\Windows"},
        FormCase{"\\??\\C:\\Windows", kPathFull, "C:\\Windows"},
        FormCase{"\\??\\C:\\", kPathFull, "C:\\"},
        FormCase{"\\\\?\\C:", kPathFull, "C:\\"},
        FormCase{"\\\\?\\UNC\\server\\share\\dir", kPathFull, "\\\\server\\share\\dir"},
        FormCase{"\\??\\unc\\server\\share", kPathFull, "\\\\server\\share"},
        // Devices, volumes and the object namespace name no folder a script may mean.
        FormCase{"\\\\?\\Volume{12345678-1234-1234-1234-123456789abc}\\Windows",
                 kPathUnknownDevice, ""},
        FormCase{"\\\\.\\PhysicalDrive0", kPathUnknownDevice, ""},
        FormCase{"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\Windows", kPathUnknownDevice, ""},
        FormCase{"\\\\.\\pipe\\x", kPathUnknownDevice, ""},
        FormCase{"\\\\?\\C:Windows", kPathUnknownDevice, ""},
        FormCase{"\\\\.", kPathUnknownDevice, ""},
        // Relative: the current folder, or the current folder of a drive, decides.
        FormCase{".", kPathRelative, ""},
        FormCase{"..\\Windows", kPathRelative, ""},
        FormCase{"Corvantis\\Data", kPathRelative, ""},
        FormCase{"\\Windows", kPathRelative, ""},
        FormCase{"C:", kPathRelative, ""},
        FormCase{"C:Windows", kPathRelative, ""},
        FormCase{" C:\\Windows", kPathRelative, ""},
        // "." and "..", never above the root, runs of separators, trailing separators.
        FormCase{"C:\\Windows\\.", kPathFull, "C:\\Windows"},
        FormCase{"C:\\Windows\\System32\\..", kPathFull, "C:\\Windows"},
        FormCase{"C:\\Program Files\\Corvantis\\..\\..", kPathFull, "C:\\"},
        FormCase{"C:\\a\\..\\..\\..\\Windows", kPathFull, "C:\\Windows"},
        FormCase{"C:\\\\Windows\\\\\\System32\\\\", kPathFull, "C:\\Windows\\System32"},
        FormCase{"c:/windows\\system32", kPathFull, "c:\\windows\\system32"},
        // What the system drops from a name: trailing dots and blanks, a stream; a name of
        // dots alone is read as the folder it is in.
        FormCase{"C:\\Windows. ", kPathFull, "C:\\Windows"},
        FormCase{"C:\\Windows.\\System32", kPathFull, "C:\\Windows\\System32"},
        FormCase{"C:\\Windows .. \\System32", kPathFull, "C:\\Windows\\System32"},
        FormCase{"C:\\Windows\\..  ", kPathFull, "C:\\"},
        FormCase{"C:\\Windows\\...", kPathFull, "C:\\Windows"},
        FormCase{"C:\\Windows::$INDEX_ALLOCATION", kPathFull, "C:\\Windows"},
        FormCase{"C:\\Windows:stream\\x", kPathFull, "C:\\Windows\\x"},
        // Shares: ".." never climbs above the share, a server alone is a root.
        FormCase{"\\\\server\\share\\..\\..", kPathFull, "\\\\server\\share"},
        FormCase{"\\\\server", kPathFull, "\\\\server"},
        FormCase{"\\\\server\\share\\dir\\.", kPathFull, "\\\\server\\share\\dir"}));

TEST(CanonicalPath, RootsAreTheDriveTheShareAndTheServer)
{
    struct Case {
        const char *canonical;
        bool root;
    } const cases[] = {
        {"C:\\", true},       {"Z:\\", true},          {"\\\\server", true},
        {"\\\\server\\share", true}, {"C:\\Windows", false}, {"\\\\server\\share\\dir", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.root, IsRootPath(c.canonical)) << c.canonical;
}

TEST(CanonicalPath, AtOrBelowComparesWholeNamesWithoutRegardToCase)
{
    struct Case {
        const char *inner;
        const char *outer;
        bool below;
    } const cases[] = {
        {"C:\\Windows", "C:\\Windows", true},
        {"c:\\WINDOWS\\system32", "C:\\Windows", true},
        {"C:\\Windows", "C:\\", true},
        {"C:\\WindowsApps", "C:\\Windows", false},
        {"C:\\Windows", "C:\\Windows\\System32", false},
        {"D:\\Windows", "C:\\Windows", false},
        {"\\\\server\\share\\dir", "\\\\server\\share", true},
        {"\\\\server\\shared", "\\\\server\\share", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.below, IsPathAtOrBelow(c.inner, c.outer)) << c.inner << " in " << c.outer;
}

TEST(CanonicalPath, LongAndShortFormsOfAnExistingFolder)
{
    testsupport::ScratchFolder scratch("canonical");
    std::string folder = scratch / "A long folder name";
    testsupport::MakeFolder(folder);
    char shortPath[MAX_PATH];
    DWORD length = GetShortPathNameA(folder.c_str(), shortPath, MAX_PATH);
    ASSERT_GT(length, 0u);
    ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
    std::string shortForm(shortPath, length);
    ASSERT_NE(folder, shortForm);

    EXPECT_EQ(shortForm, ShortFormOf(folder));
    EXPECT_EQ(folder, LongFormOf(shortForm));
    // Names that are their own short form, and a path that is not there, stay as they are.
    EXPECT_EQ("C:\\windows\\system32", ShortFormOf("C:\\windows\\system32"));
    EXPECT_EQ(scratch / "no~such", LongFormOf(scratch / "no~such"));
    EXPECT_EQ(scratch / "no such folder", ShortFormOf(scratch / "no such folder"));
}

// Folders asked one after another, sharing their long-named parents, in any order: each gets
// the short form the system gives its whole path.
TEST(CanonicalPath, ShortFormsOfManyFoldersAreTheSystemsOwn)
{
    testsupport::ScratchFolder scratch("canonical");
    const std::string top = scratch / "A long folder name";
    const std::string made[] = {
        top,
        top + "\\Second long name",
        top + "\\Second long name\\Third long name",
        top + "\\Second long name\\Third long name\\leaf",
        top + "\\short",
        top + "\\short\\Another long name",
    };
    for (const std::string &folder : made)
        testsupport::MakeFolder(folder);
    // Asked deepest first, so that the parents are asked on the way.
    const std::string folders[] = {made[2], made[1], made[0], made[5], made[4], made[3]};
    const std::string same[] = {
        // Not there: as given, as ShortFormOf leaves it.
        top + "\\Second long name\\Not there at all",
        top + "\\Not there\\Below it too",
        // A pattern is no folder's name.
        top + "\\Second long*",
        "C:\\windows\\system32",
    };
    CShortForms forms;
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string &folder : folders) {
            char expected[MAX_PATH];
            DWORD length = GetShortPathNameA(folder.c_str(), expected, MAX_PATH);
            ASSERT_GT(length, 0u) << folder;
            ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
            EXPECT_TRUE(_stricmp(expected, forms.Of(folder).c_str()) == 0)
                << folder << " gave " << forms.Of(folder) << " for " << expected;
        }
        for (const std::string &folder : same)
            EXPECT_EQ(folder, forms.Of(folder));
    }
}

// The same folders named by their short forms: each gets the long form the system gives its
// whole path, and one that is not there stays as written.
TEST(CanonicalPath, LongFormsOfManyFoldersAreTheSystemsOwn)
{
    testsupport::ScratchFolder scratch("canonical");
    const std::string top = scratch / "A long folder name";
    const std::string made[] = {
        top,
        top + "\\Second long name",
        top + "\\Second long name\\Third long name",
        top + "\\Second long name\\Third long name\\leaf",
    };
    for (const std::string &folder : made)
        testsupport::MakeFolder(folder);
    std::string shortForms[4];
    for (int index = 0; index < 4; ++index) {
        char shortPath[MAX_PATH];
        DWORD length = GetShortPathNameA(made[index].c_str(), shortPath, MAX_PATH);
        ASSERT_GT(length, 0u) << made[index];
        ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
        shortForms[index] = shortPath;
    }
    ASSERT_NE(std::string::npos, shortForms[3].find('~'));
    const std::string same[] = {
        shortForms[1] + "\\Not there",
        shortForms[2] + "\\NOTTHE~1",
        shortForms[1] + "\\THIR~*",
        top + "\\No short name here",
    };
    CLongForms forms;
    for (int pass = 0; pass < 2; ++pass) {
        for (int index : {3, 1, 0, 2}) {
            char expected[MAX_PATH];
            DWORD length = GetLongPathNameA(shortForms[index].c_str(), expected, MAX_PATH);
            ASSERT_GT(length, 0u) << shortForms[index];
            EXPECT_TRUE(_stricmp(expected, forms.Of(shortForms[index]).c_str()) == 0)
                << shortForms[index] << " gave " << forms.Of(shortForms[index]);
        }
        for (const std::string &path : same)
            EXPECT_EQ(path, forms.Of(path));
    }
}

}  // namespace
