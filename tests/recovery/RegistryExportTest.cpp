// The REGEDIT4 writer and its reader: every value type line by line, whole trees through the
// real registry, the system's reg.exe reading what we write, a key we may not read, and the
// 64-bit view.
#include <gtest/gtest.h>

#include <aclapi.h>

#include <string>
#include <utility>
#include <vector>

#include "BackupFixtures.h"
#include "RegistryExport.h"
#include "RegistryFileReader.h"
#include "RestoreRegistry.h"
#include "TestSupport.h"

namespace {

using testsupport::ScratchKey;
using backuptest::ExportedBySystem;
using testsupport::UniqueName;

// One value as the registry holds it and the text expected for it. The data holds raw bytes, with
// the terminating NULs of strings counted in; the line has no line end of its own, which callers
// of RegistryValueLine add.
struct LineCase {
    const char *label;
    std::string name;
    DWORD type;
    std::string data;
    std::string line;
};

class RegistryValueLine_ : public ::testing::TestWithParam<LineCase> {};

TEST_P(RegistryValueLine_, IsWrittenAsRegeditWritesIt)
{
    const LineCase &c = GetParam();
    EXPECT_EQ(RegistryValueLine(c.name, c.type, c.data), c.line);
}

// Takes the size explicitly because a string built from the literal alone would stop at its first
// NUL. The size counts only the NULs that belong to the value: "x\0" with 2 is a terminated
// string, "ab" with 2 an unterminated one.
std::string Bytes(const char *text, size_t size)
{
    return std::string(text, size);
}

// A REG_SZ is written in quotes only when it ends in its single NUL and has no line break;
// otherwise it goes out as hex(1), so no byte is lost. A REG_DWORD needs exactly four bytes,
// lowest first: 78 56 34 12 becomes dword:12345678, while a single byte falls back to hex(4). In
// the wrapped case the 11 characters of "wrap"=hex: and 22 bytes of three characters each make 77,
// and the backslash brings the line to 78; the other 8 bytes follow after two spaces.
INSTANTIATE_TEST_SUITE_P(
    Types, RegistryValueLine_,
    ::testing::Values(
        LineCase{"Unnamed", "", REG_SZ, Bytes("x\0", 2), "@=\"x\""},
        LineCase{"Escapes", "a\"b\\c", REG_SZ, Bytes("C:\\\"q\"\0", 7),
                 "\"a\\\"b\\\\c\"=\"C:\\\\\\\"q\\\"\""},
        LineCase{"CodePage", "Caf\xe9", REG_SZ, Bytes("\xfc\0", 2), "\"Caf\xe9\"=\"\xfc\""},
        LineCase{"LineBreakIsHex", "l", REG_SZ, Bytes("a\nb\0", 4), "\"l\"=hex(1):61,0a,62,00"},
        LineCase{"UnterminatedIsHex", "u", REG_SZ, Bytes("ab", 2), "\"u\"=hex(1):61,62"},
        LineCase{"InnerNulIsHex", "n", REG_SZ, Bytes("a\0b\0", 4), "\"n\"=hex(1):61,00,62,00"},
        LineCase{"Expandable", "e", REG_EXPAND_SZ, Bytes("%a%\0", 4),
                 "\"e\"=hex(2):25,61,25,00"},
        LineCase{"Multi", "m", REG_MULTI_SZ, Bytes("a\0b\0\0", 5), "\"m\"=hex(7):61,00,62,00,00"},
        LineCase{"Dword", "d", REG_DWORD, Bytes("\x78\x56\x34\x12", 4), "\"d\"=dword:12345678"},
        LineCase{"ShortDwordIsHex", "d", REG_DWORD, Bytes("\x01", 1), "\"d\"=hex(4):01"},
        LineCase{"Qword", "q", REG_QWORD, Bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8),
                 "\"q\"=hex(b):01,02,03,04,05,06,07,08"},
        LineCase{"None", "z", REG_NONE, Bytes("\x00\xff", 2), "\"z\"=hex(0):00,ff"},
        LineCase{"NoneEmpty", "z", REG_NONE, std::string(), "\"z\"=hex(0):"},
        LineCase{"Binary", "b", REG_BINARY, Bytes("\xde\xad", 2), "\"b\"=hex:de,ad"},
        LineCase{"OtherType", "o", 0x1234abcd, Bytes("\x01", 1), "\"o\"=hex(1234abcd):01"},
        LineCase{"Wrapped", "wrap", REG_BINARY, std::string(30, '\x11'),
                 "\"wrap\"=hex:11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,11,"
                 "\\\r\n  11,11,11,11,11,11,11,11"}),
    [](const ::testing::TestParamInfo<LineCase> &testInfo) {
        // The label becomes part of the test's name, so it must be unique in its table and made of
        // letters, digits or underscores.
        return std::string(testInfo.param.label);
    });

class ValueReadBack : public ::testing::TestWithParam<backuptest::ValueCase> {};

// Whatever the writer makes of a value, the reader gives back the same type and bytes.
TEST_P(ValueReadBack, GivesTheSameTypeAndBytes)
{
    const backuptest::ValueCase &c = GetParam();
    // The key line has to come first, since the reader refuses a value that stands before any key.
    std::string text = std::string(kRegeditHeader) + "[HKEY_CURRENT_USER\\Software\\x]\r\n" +
                       RegistryValueLine(c.name, c.type, c.data) + "\r\n\r\n";
    std::vector<SavedBlock> blocks;
    std::string error;
    ASSERT_TRUE(ReadRegistryFile(text, blocks, error)) << error << "\n" << text;
    // These three counts are fatal checks because the indexing below relies on them. They also
    // show that a value wrapped over several lines is read as one.
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].sections.size(), 1u);
    ASSERT_EQ(blocks[0].sections[0].values.size(), 1u);
    const SavedValue &value = blocks[0].sections[0].values[0];
    EXPECT_EQ(value.name, c.name);
    EXPECT_EQ(value.type, c.type);
    EXPECT_EQ(value.data, c.data);
}

INSTANTIATE_TEST_SUITE_P(Types, ValueReadBack, ::testing::ValuesIn(backuptest::EveryValueType()),
                         [](const ::testing::TestParamInfo<backuptest::ValueCase> &testInfo) {
                             return std::string(testInfo.param.label);
                         });

struct RefusedCase {
    const char *label;
    std::string text;
    const char *error;
};

class RegistryFileRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RegistryFileRefused, NamesTheLine)
{
    const RefusedCase &c = GetParam();
    std::vector<SavedBlock> blocks;
    std::string error;
    EXPECT_FALSE(ReadRegistryFile(c.text, blocks, error));
    EXPECT_EQ(error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RegistryFileRefused,
    ::testing::Values(
        RefusedCase{"Empty", "", "the file is empty"},
        RefusedCase{"OtherFormat", "Windows Registry Editor Version 5.00\r\n",
                    "line 1: not a REGEDIT4 file"},
        RefusedCase{"UnknownRoot", "REGEDIT4\r\n\r\n[HKEY_NOWHERE\\x]\r\n",
                    "line 3: a key this reader does not take"},
        RefusedCase{"DeletedKey", "REGEDIT4\r\n\r\n[-HKEY_CURRENT_USER\\x]\r\n",
                    "line 3: a key this reader does not take"},
        RefusedCase{"ValueFirst", "REGEDIT4\r\n\"a\"=\"b\"\r\n",
                    "line 2: a value before the first key"},
        RefusedCase{"OddHex", "REGEDIT4\r\n[HKEY_CURRENT_USER\\x]\r\n\"a\"=hex:1,\\\r\n  02\r\n",
                    "line 3: a value line this reader does not take"},
        RefusedCase{"ShortDword", "REGEDIT4\r\n[HKEY_CURRENT_USER\\x]\r\n\"a\"=dword:12\r\n",
                    "line 3: a value line this reader does not take"},
        RefusedCase{"OpenQuote", "REGEDIT4\r\n[HKEY_CURRENT_USER\\x]\r\n\"a=\"b\"\r\n",
                    "line 3: a value line this reader does not take"}),
    [](const ::testing::TestParamInfo<RefusedCase> &testInfo) {
        return std::string(testInfo.param.label);
    });

TEST(RegistryFileBlocks, EachItemCommentOpensItsBlock)
{
    // The items are 3 and 7 to show that the number is read from the comment and not counted up.
    // The second description has a line break in it, which must not leave "of b" on a line the
    // reader would refuse.
    std::string text = std::string(kRegeditHeader) + BlockComment(3, "key a") +
                       "[HKEY_CURRENT_USER\\a]\r\n\"v\"=dword:00000001\r\n\r\n" +
                       "; a comment of someone else\r\n" + BlockComment(7, "value \"w\"\r\nof b") +
                       "[HKEY_LOCAL_MACHINE\\b]\r\n@=\"w\"\r\n";
    std::vector<SavedBlock> blocks;
    std::string error;
    ASSERT_TRUE(ReadRegistryFile(text, blocks, error)) << error;
    // The foreign comment between the two opens no block of its own, or there would be three.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].item, 3u);
    EXPECT_EQ(blocks[1].item, 7u);
    ASSERT_EQ(blocks[1].sections.size(), 1u);
    EXPECT_EQ(blocks[1].sections[0].root, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(blocks[1].sections[0].subKey, "b");
}

// A tree of every value type, saved, deleted, and brought back once by the system's reg.exe
// and once by our own restore: the system's export of it is the same before and after.
class TreeRoundTrip : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the importer: true for reg.exe, false for our own restore. The view goes
    // into every registry call here, so that the tree is written, exported, deleted and compared
    // in the same registry view.
    void RoundTrip(REGSAM view)
    {
        ScratchKey key(HKEY_CURRENT_USER, "Software\\" + UniqueName("BackupTree"), view);
        backuptest::FillWithEveryType(key);
        std::string before = ExportedBySystem(HKEY_CURRENT_USER, key.SubKey(), view);
        // An empty export would equal another empty one, and the comparison at the end would then
        // prove nothing.
        ASSERT_NE(before, "");
        std::vector<std::pair<DWORD, std::string>> valuesBefore;
        for (const backuptest::ValueCase &value : backuptest::EveryValueType()) {
            DWORD type = 0;
            std::string data;
            ASSERT_TRUE(ReadValue(key.SubKey(), value.name, view, type, data)) << value.label;
            valuesBefore.push_back({type, data});
        }

        std::string text = kRegeditHeader + BlockComment(1, "key");
        RegistryCounts counts;
        // The path is passed with a trailing backslash, which the export must accept just as it
        // accepts a path without one in the views test below. The tree is appended to the header
        // and block comment already in the text.
        ASSERT_EQ(ExportKeyTree(HKEY_CURRENT_USER, key.SubKey() + "\\", view, text, counts), 0u);
        EXPECT_EQ(counts.keys, 5u);
        EXPECT_EQ(counts.values, backuptest::EveryValueType().size() + 4);
        key.Delete();
        // Were the key still there, the final comparison could pass without anything having been
        // imported.
        ASSERT_FALSE(key.Exists());

        if (GetParam()) {
            testsupport::ScratchFolder folder("reg-import");
            testsupport::WriteFile(folder / "saved.reg", text);
            // The view is told to either importer apart from the text: by a switch here, by an
            // argument to RestoreSavedBlock below. The path is quoted because it may hold spaces.
            EXPECT_EQ(backuptest::RunReg("import \"" + (folder / "saved.reg") + "\"" +
                                         (view == KEY_WOW64_64KEY ? " /reg:64" : "")),
                      0u);
        } else {
            std::vector<SavedBlock> blocks;
            std::string error;
            ASSERT_TRUE(ReadRegistryFile(text, blocks, error)) << error;
            ASSERT_EQ(blocks.size(), 1u);
            RestoreState state;
            PartCounts parts = RestoreSavedBlock(state, blocks[0], view);
            // Each key and each value counts as one restored part, so the total must match what
            // the export counted.
            EXPECT_EQ(parts.restored, counts.keys + counts.values);
            EXPECT_EQ(parts.failed + parts.kept, 0u);
        }
        EXPECT_EQ(ExportedBySystem(HKEY_CURRENT_USER, key.SubKey(), view), before);
        // The system's export shows strings as text; the bytes a program reads through the
        // ANSI calls are compared too.
        for (size_t index = 0; index < valuesBefore.size(); ++index) {
            const backuptest::ValueCase &value = backuptest::EveryValueType()[index];
            DWORD type = 0;
            std::string data;
            EXPECT_TRUE(ReadValue(key.SubKey(), value.name, view, type, data)) << value.label;
            EXPECT_EQ(type, valuesBefore[index].first) << value.label;
            EXPECT_EQ(data, valuesBefore[index].second) << value.label;
        }
    }

    // Reads one value's type and raw bytes; an empty name reads the unnamed value. If the key
    // can't be opened, type and data stay as the caller set them.
    static bool ReadValue(const std::string &subKey, const std::string &name, REGSAM view,
                          DWORD &type, std::string &data)
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_QUERY_VALUE | view, &key) !=
            ERROR_SUCCESS)
            return false;
        char buffer[1024];
        // Goes in as the buffer's capacity and comes back as the number of bytes the value has,
        // terminators included.
        DWORD size = sizeof buffer;
        LONG read = RegQueryValueExA(key, name.c_str(), nullptr, &type,
                                     reinterpret_cast<BYTE *>(buffer), &size);
        RegCloseKey(key);
        // On failure the size must not be used: for a value over 1024 bytes it comes back as the
        // size needed, and copying that many would run past the buffer.
        data.assign(buffer, read == ERROR_SUCCESS ? size : 0);
        return read == ERROR_SUCCESS;
    }
};

TEST_P(TreeRoundTrip, ComesBackAsItWas)
{
    RoundTrip(0);
}

TEST_P(TreeRoundTrip, ComesBackInTheSixtyFourBitView)
{
    if (!backuptest::SeesTwoViews())
        GTEST_SKIP() << "one registry view here: a 32-bit Windows";
    RoundTrip(KEY_WOW64_64KEY);
}

// Both tests run once with each importer, which makes four runs in all.
INSTANTIATE_TEST_SUITE_P(Importers, TreeRoundTrip, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &testInfo) {
                             return std::string(testInfo.param ? "RegImport" : "OwnRestore");
                         });

TEST(RegistryViews, EachViewIsExportedFromItsOwnRegistry)
{
    if (!backuptest::SeesTwoViews())
        GTEST_SKIP() << "one registry view here: a 32-bit Windows";
    std::string name = "Software\\" + UniqueName("BackupView");
    // The key is made under HKEY_LOCAL_MACHINE\Software because Windows keeps that separately for
    // 32-bit and 64-bit programs, while HKEY_CURRENT_USER\Software is shared by both. It exists in
    // the 64-bit view only.
    ScratchKey native(HKEY_LOCAL_MACHINE, name, KEY_WOW64_64KEY);
    // Three bytes: the two digits and the terminating NUL, without which the value would be
    // exported as hex and the search below would miss it.
    native.SetValue("bits", REG_SZ, std::string("64", 3));
    std::string text;
    RegistryCounts counts;
    // With no view flag the process looks in its own view, where the key is missing. That must be
    // reported as an error with the text left alone, not exported as an empty tree.
    EXPECT_EQ(ExportKeyTree(HKEY_LOCAL_MACHINE, name, 0, text, counts),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(text, "");
    ASSERT_EQ(ExportKeyTree(HKEY_LOCAL_MACHINE, name, KEY_WOW64_64KEY, text, counts), 0u);
    EXPECT_NE(text.find("\"bits\"=\"64\""), std::string::npos) << text;
}

// A subkey whose access list refuses reading to everyone: the tree is not saved at all.
TEST(RegistryUnreadable, AKeyWeMayNotReadLeavesNothingWritten)
{
    ScratchKey key(HKEY_CURRENT_USER, "Software\\" + UniqueName("BackupDenied"), 0);
    key.SetValue("kept", REG_SZ, std::string("x", 2));
    // The last argument puts this value in a subkey, so the top key stays readable and the export
    // meets the refusal only further down.
    key.SetValue("secret", REG_SZ, std::string("y", 2), "locked");
    ASSERT_EQ(backuptest::DenyReadingToEveryone(HKEY_CURRENT_USER, key.SubKey() + "\\locked"),
              static_cast<DWORD>(ERROR_SUCCESS));

    // Starting from a text that isn't empty tells one left unchanged from one that was cleared on
    // failure.
    std::string text = "before";
    RegistryCounts counts;
    EXPECT_EQ(ExportKeyTree(HKEY_CURRENT_USER, key.SubKey(), 0, text, counts),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(text, "before");
    // The counts must stay at zero too, although the top key and its value could be read.
    EXPECT_EQ(counts.keys + counts.values, 0u);
}

}  // namespace
