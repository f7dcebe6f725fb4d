// manifest.txt, line by line and as a whole: every field survives, whatever it holds.
#include <gtest/gtest.h>

#include <string>

#include "BackupManifest.h"

namespace {

// Checks the manifest's text format in both directions, a line at a time and as a whole file. The
// line cases pair an item built by Item with its exact text; the same text is written from the
// item and read back into another one. A whole file is then put together from ManifestHeader and
// ManifestLine and read by ReadManifest, and the last group gives it broken texts and expects a
// particular message for each.
ManifestItem Item(unsigned long number, ManifestKind kind, const std::string &target,
                  const std::string &detail, const std::string &saved, ManifestOutcome outcome,
                  const std::string &reason)
{
    ManifestItem item;
    item.number = number;
    item.kind = kind;
    item.target = target;
    item.detail = detail;
    item.saved = saved;
    item.outcome = outcome;
    item.reason = reason;
    return item;
}

// The line is the complete expected text without its line break, which the code that puts a file
// together adds.
struct LineCase {
    const char *label;
    ManifestItem item;
    std::string line;
};

class ManifestLines : public ::testing::TestWithParam<LineCase> {};

// Writing and reading are both held against the literal text, not just against each other; a
// mistake made the same way in both would otherwise cancel out and pass.
TEST_P(ManifestLines, AreWrittenOnOneLineAndReadBack)
{
    const LineCase &c = GetParam();
    EXPECT_EQ(ManifestLine(c.item), c.line);
    ManifestItem read;
    // Stops here on failure, as the fields of an item that was not read mean nothing.
    ASSERT_TRUE(ReadManifestLine(c.line, read));
    EXPECT_EQ(read.number, c.item.number);
    EXPECT_EQ(read.kind, c.item.kind);
    EXPECT_EQ(read.target, c.item.target);
    EXPECT_EQ(read.detail, c.item.detail);
    EXPECT_EQ(read.saved, c.item.saved);
    EXPECT_EQ(read.outcome, c.item.outcome);
    EXPECT_EQ(read.reason, c.item.reason);
}

// Six fields stand between tabs: number, kind, target, detail, saved copy and outcome, the last
// with its reason after a colon. An empty field is written "-", but the unnamed value has "" as
// its detail, so that it differs from having none. A character that would break the line becomes ^
// and two hex digits: tab ^09, line break ^0D^0A, and the caret itself ^5E.
INSTANTIATE_TEST_SUITE_P(
    Items, ManifestLines,
    ::testing::Values(
        LineCase{"File",
                 Item(1, kManifestFile, "C:\\P\\a.dll", "", "files\\C\\P\\a.dll",
                      kManifestRemoved, ""),
                 "1\tfile\tC:\\P\\a.dll\t-\tfiles\\C\\P\\a.dll\tremoved"},
        LineCase{"QueuedFolder",
                 Item(2, kManifestFolder, "C:\\P", "", "files\\C\\P", kManifestQueued,
                      "in use"),
                 "2\tfolder\tC:\\P\t-\tfiles\\C\\P\tqueued for the restart: in use"},
        LineCase{"UnnamedValue",
                 Item(3, kManifestValue, "HKEY_CURRENT_USER\\S", "", "registry.reg",
                      kManifestRemoved, ""),
                 "3\tvalue\tHKEY_CURRENT_USER\\S\t\"\"\tregistry.reg\tremoved"},
        LineCase{"AwkwardValueName",
                 Item(4, kManifestValue64, "HKEY_LOCAL_MACHINE\\S", "a\tb\"^c", "registry64.reg",
                      kManifestRemoved, ""),
                 "4\tvalue (64-bit view)\tHKEY_LOCAL_MACHINE\\S\t\"a^09b\"^5Ec\"\tregistry64.reg"
                 "\tremoved"},
        LineCase{"NotSaved",
                 Item(5, kManifestFile, "C:\\l.dll", "", "", kManifestFailed,
                      "not saved, error 32"),
                 "5\tfile\tC:\\l.dll\t-\t-\tfailed: not saved, error 32"},
        LineCase{"KeyWithLineBreak",
                 Item(6, kManifestKey, "HKEY_CURRENT_USER\\a\r\nb", "", "registry.reg",
                      kManifestRefused, "a protected key: HKEY_CURRENT_USER\\Software"),
                 "6\tkey\tHKEY_CURRENT_USER\\a^0D^0Ab\t-\tregistry.reg\trefused: a protected "
                 "key: HKEY_CURRENT_USER\\Software"},
        LineCase{"Process",
                 Item(7, kManifestProcess, "Corvantis.exe", "", "", kManifestStopped, ""),
                 "7\tprocess\tCorvantis.exe\t-\t-\tstopped"},
        LineCase{"IniEntry",
                 Item(9, kManifestIniEntry, "C:\\windows\\win.ini", "[Internal] Device",
                      "ini-entries.ini", kManifestRemoved, ""),
                 "9\tini entry\tC:\\windows\\win.ini\t\"[Internal] Device\"\tini-entries.ini"
                 "\tremoved"},
        LineCase{"Tool",
                 Item(8, kManifestTool, "\"C:\\t.exe\" /u", "", "", kManifestStarted, ""),
                 "8\ttool\t\"C:\\t.exe\" /u\t-\t-\tstarted"}),
    [](const ::testing::TestParamInfo<LineCase> &testInfo) {
        // The label becomes part of the test's name, so it must be unique within the suite and
        // hold only letters, digits and underscores.
        return std::string(testInfo.param.label);
    });

TEST(ManifestFile, TheHeaderAndItemsAreReadAndTheTotalsPassedOver)
{
    // The totals line follows a blank line and has no item number. It must neither be refused nor
    // show up as a third item.
    std::string text = ManifestHeader("C:\\Tools\\config.xml", "2024-05-06 07:08:09", 2) +
                       ManifestLine(Item(1, kManifestKey, "HKEY_CURRENT_USER\\S", "",
                                         "registry.reg", kManifestRemoved, "")) +
                       "\r\n" +
                       ManifestLine(Item(2, kManifestFile, "C:\\a", "", "", kManifestNotFound,
                                         "")) +
                       "\r\n\r\nsaved\t0 files (0 bytes), 1 key and 0 values\r\n";
    Manifest manifest;
    std::string error;
    ASSERT_TRUE(ReadManifest(text, manifest, error)) << error;
    EXPECT_EQ(manifest.scriptPath, "C:\\Tools\\config.xml");
    EXPECT_EQ(manifest.madeAt, "2024-05-06 07:08:09");
    EXPECT_EQ(manifest.platformId, 2);
    // Asserted because the lines below index into the items.
    ASSERT_EQ(manifest.items.size(), 2u);
    EXPECT_EQ(manifest.items[0].kind, kManifestKey);
    EXPECT_EQ(manifest.items[1].outcome, kManifestNotFound);
}

struct RefusedCase {
    const char *label;
    std::string text;
    const char *error;
};

class ManifestRefused : public ::testing::TestWithParam<RefusedCase> {};

// The whole message is compared, since it is what a user gets to see about a damaged manifest.
TEST_P(ManifestRefused, SaysWhy)
{
    Manifest manifest;
    std::string error;
    EXPECT_FALSE(ReadManifest(GetParam().text, manifest, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ManifestRefused,
    ::testing::Values(
        RefusedCase{"Empty", "", "it is empty"},
        RefusedCase{"OtherFile", "[settings]\r\n",
                    "its first line is not \"UninstallConsole backup\""},
        RefusedCase{"UnknownKind", "UninstallConsole backup\r\n1\tgadget\tx\t-\t-\tremoved\r\n",
                    "line 2 is not an item this program reads"},
        RefusedCase{"UnknownOutcome", "UninstallConsole backup\r\n1\tfile\tx\t-\t-\tvanished\r\n",
                    "line 2 is not an item this program reads"},
        RefusedCase{"BrokenEscape", "UninstallConsole backup\r\n1\tfile\tx^4\t-\t-\tremoved\r\n",
                    "line 2 is not an item this program reads"},
        RefusedCase{"MissingField", "UninstallConsole backup\r\n1\tfile\tx\t-\tremoved\r\n",
                    "line 2 is not an item this program reads"}),
    [](const ::testing::TestParamInfo<RefusedCase> &testInfo) {
        return std::string(testInfo.param.label);
    });

}  // namespace
