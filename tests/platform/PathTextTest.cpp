// Path text: where a path's trailing separators end, and when the system is asked for a long form.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "PathText.h"
#include "TestSupport.h"

namespace {

// Checks helpers that trim, compare and lengthen paths. Trimming and comparing are run from tables
// of plain text that need no files, while the long form is asked about a folder really made on
// disk, by way of the short name the system gives it.
TEST(PathText, TrailingSeparatorsGoDownToARoot)
{
    // A drive root keeps one separator, because "C:" alone means the drive's current folder:
    // "C:\\" loses one of its two and stops. "HKLM\" has no such second meaning and loses its only
    // one.
    struct Case {
        const char *path;
        const char *trimmed;
    } const cases[] = {
        {"C:\\P\\", "C:\\P"},
        {"C:\\P\\\\/", "C:\\P"},
        {"C:\\P", "C:\\P"},
        {"C:\\", "C:\\"},
        {"C:\\\\", "C:\\"},
        {"C:/", "C:/"},
        {"\\", "\\"},
        {"\\\\", "\\"},
        {"\\\\server\\share\\", "\\\\server\\share"},
        {"HKLM\\Software\\", "HKLM\\Software"},
        {"HKLM\\", "HKLM"},
        {"", ""},
        {"a\\", "a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WithoutTrailingSeparators(c.path), c.trimmed) << c.path;
}

TEST(PathText, FoldedPathsAreComparedByWholeComponents)
{
    // "c:\ab" starts with the text "c:\a" but is not below it, since the match must end at a
    // separator. The last row shows that this function does not fold case itself: its callers
    // must.
    struct Case {
        const char *inner;
        const char *outer;
        bool below;
    } const cases[] = {
        {"c:\\a\\b", "c:\\a", true},  {"c:\\a", "c:\\a", true},    {"c:\\ab", "c:\\a", false},
        {"c:\\a", "c:\\a\\b", false}, {"c:\\a", "c:\\", true},     {"hklm\\x\\y", "hklm\\x", true},
        {"c:\\a", "", false},         {"C:\\A", "c:\\a", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsFoldedPathAtOrBelow(c.inner, c.outer), c.below) << c.inner << " in " << c.outer;
    EXPECT_TRUE(IsPathAtOrBelow("C:\\A\\b", "c:\\a"));
}

TEST(PathText, OnlyAPathHoldingAShortNameIsAskedForItsLongForm)
{
    testsupport::ScratchFolder scratch("pathtext");
    const std::string folder = scratch / "A long folder name";
    testsupport::MakeFolder(folder);
    const std::string shortForm = PathFrom([&folder](char *room, DWORD size) {
        return GetShortPathNameA(folder.c_str(), room, size);
    });
    // Without a tilde in the short form the next check would prove nothing, so a volume that makes
    // no short names stops the test here.
    ASSERT_NE(shortForm.find('~'), std::string::npos) << shortForm;
    EXPECT_EQ(AskedLongForm(shortForm), folder);
    // The system would give this one in the case it stores: it is not asked.
    std::string upper = folder;
    for (char &c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(AskedLongForm(upper), "");
    // A tilde alone is not enough: nothing exists under this name, so there is no long form to
    // give.
    EXPECT_EQ(AskedLongForm(scratch / "no~such"), "");
}

}  // namespace
