// The section table the engine publishes: which op code carries out which section's items, the
// exact lookups, and the item reader the walkers and the script check share.
#include <gtest/gtest.h>

#include <string>

#include "EngineHarness.h"
#include "ScriptQueries.h"
#include "SectionTable.h"
#include "XmlDocument.h"

using namespace enginetest;

namespace {

// Checks the published section table and the item reader against expectations written out by hand.
// The first two tests only query the table: the order of the sections, the op codes that fit each
// one, and lookups that must match to the letter. The third loads a tiny script per row into a
// fresh recording engine, finds the section's element in the document and hands its first child to
// the reader. It then compares the outcome, and either the request or the attribute at fault, with
// the row.
const char *const kOpCodes[] = {"exec_tool", "kill_process", "del_file", "del_folder",
                                "del_shortcut", "del_regkey", "del_regvalue"};

TEST(SectionTable, OnlyFilesAndFoldersShareTheirOpCodes)
{
    // Files and folders are both a name below an optional folder keyword.
    const struct {
        const char *section;
        // Where one code fits, the second slot is left null by the initializer, so the loop below
        // has to test for null before it builds a string from it.
        const char *fitting[2];
    } cases[] = {
        {"exec_tools", {"exec_tool"}},
        {"kill_processes", {"kill_process"}},
        {"special_files", {"del_file", "del_folder"}},
        {"special_folders", {"del_file", "del_folder"}},
        {"shortcuts", {"del_shortcut"}},
        {"reg_keys", {"del_regkey"}},
        {"reg_values", {"del_regvalue"}},
    };
    // Has to stop the test on a mismatch: the loop indexes cases up to kSectionCount and would
    // read past the array if the table had grown.
    ASSERT_EQ(kSectionCount, sizeof cases / sizeof cases[0]);
    for (size_t index = 0; index < kSectionCount; ++index) {
        const SectionLayout &layout = kSections[index];
        EXPECT_STREQ(cases[index].section, layout.name) << "the walking order";
        for (const char *code : kOpCodes) {
            bool expected = false;
            for (const char *fitting : cases[index].fitting)
                expected = expected || (fitting != nullptr && std::string(fitting) == code);
            // Refusals are checked as well as fits: for special_files two of the seven codes must
            // be accepted and the other five refused.
            EXPECT_EQ(expected, OpCodeFits(layout, code)) << layout.name << " " << code;
        }
        // Differs from del_file only in its first letter, so even the two sections that take
        // del_file must refuse it.
        EXPECT_FALSE(OpCodeFits(layout, "Del_file")) << layout.name;
    }
}

TEST(SectionTable, NamesAndOpCodesCompareExactly)
{
    for (const char *code : kOpCodes)
        EXPECT_TRUE(IsOpCode(code)) << code;
    // One wrong in case, one with a letter too many, an empty text and the name of a section.
    for (const char *text : {"Del_file", "del_files", "", "special_files"})
        EXPECT_FALSE(IsOpCode(text)) << text;
    ASSERT_NE(nullptr, FindSectionLayout("reg_values"));
    EXPECT_STREQ("del_regvalue", FindSectionLayout("reg_values")->opCode);
    for (const char *text : {"Reg_values", "reg_value", "", "del_regvalue"})
        EXPECT_EQ(nullptr, FindSectionLayout(text)) << text;
}

struct ReadCase {
    const char *what;
    const char *section;
    std::string item;
    ItemReadOutcome outcome;
    // Null where the read must succeed, otherwise the attribute the reader must blame. It also
    // decides which of the two sets of checks below is made.
    const char *attribute;
    OperationRequest request;  // when read
};

TEST(SectionTable, TheItemReaderSkipsAsTheWalkersDo)
{
    // Ends with a separator because the tool's name is put straight behind it: the exec_tools row
    // expects C:\tools\Un.exe.
    const std::string tools = "C:\\tools\\";
    // The longest value that is still read: 1023 bytes come back whole, and the rows that add one
    // more n, making 1024, expect kItemValueUnfit.
    const std::string long1023(1023, 'n');
    // A row's request lists first, second, third, fourth, view and ifEmpty in that order, so the
    // row with view="64" has 64 in fifth place and yes in sixth. Members a row leaves out are
    // empty, and the reading must leave them empty too.
    const ReadCase cases[] = {
        {"a file", "special_files", "<f name=\"a.txt\" path=\"app_path\"/>", kItemRead, nullptr,
         {"a.txt", "app_path", "", ""}},
        {"attribute names in any case", "special_files", "<f NAME=\"a.txt\" Path=\"\"/>",
         kItemRead, nullptr, {"a.txt", "", "", ""}},
        {"the first required attribute missing", "reg_values", "<v rel_name=\"x\"/>",
         kItemAttributeMissing, "key_path", {}},
        {"a later one missing", "special_files", "<f name=\"a.txt\"/>", kItemAttributeMissing,
         "path", {}},
        {"optional ones left empty", "shortcuts", "<s target_name=\"t.exe\"/>", kItemRead,
         nullptr, {"", "t.exe", "", ""}},
        {"a tool joined to the tools folder", "exec_tools",
         "<t tool_name=\"Un.exe\" cmd_line=\"/s\" wait=\"yes\"/>", kItemRead, nullptr,
         {tools + "Un.exe", "/s", "yes", ""}},
        {"text the script builder escaped", "special_files",
         testsupport::Element("f", {{"name", "C:\\a&b <\"c\">\t\r\n.txt"}, {"path", ""}}),
         kItemRead, nullptr, {"C:\\a&b <\"c\">\t\r\n.txt", "", "", ""}},
        {"a value of the longest length", "reg_keys", "<k name=\"" + long1023 + "\"/>",
         kItemRead, nullptr, {long1023, "", "", ""}},
        {"a value one byte longer", "reg_keys", "<k name=\"" + long1023 + "n\"/>",
         kItemValueUnfit, "name", {}},
        {"a folder only if empty", "special_folders",
         "<d name=\"Vendor\" path=\"program_files\" IF_EMPTY=\"Yes\"/>", kItemRead, nullptr,
         {"Vendor", "program_files", "", "", "", "Yes"}},
        {"a key only if empty", "reg_keys", "<k name=\"HKCU\\Software\\V\" if_empty=\"yes\"/>",
         kItemRead, nullptr, {"HKCU\\Software\\V", "", "", "", "", "yes"}},
        {"if_empty where files are", "special_files",
         "<f name=\"a.txt\" path=\"\" if_empty=\"yes\"/>", kItemRead, nullptr,
         {"a.txt", "", "", "", "", ""}},
        // The form a tool that does not know if_empty skips, for want of a name.
        {"a folder named only if empty", "special_folders",
         "<d Name_If_Empty=\"Vendor\" path=\"program_files\"/>", kItemRead, nullptr,
         {"Vendor", "program_files", "", "", "", "yes"}},
        {"a key named only if empty", "reg_keys",
         "<k name_if_empty=\"HKCU\\Software\\V\" view=\"64\"/>", kItemRead, nullptr,
         {"HKCU\\Software\\V", "", "", "", "64", "yes"}},
        {"if_empty beside it changes nothing", "reg_keys",
         "<k name_if_empty=\"HKCU\\Software\\V\" if_empty=\"no\"/>", kItemRead, nullptr,
         {"HKCU\\Software\\V", "", "", "", "", "yes"}},
        {"named both ways", "special_folders",
         "<d name=\"Vendor\" name_if_empty=\"Vendor\" path=\"program_files\"/>",
         kItemNamedTwice, "name_if_empty", {}},
        {"named only if empty where files are", "special_files",
         "<f name_if_empty=\"a.txt\" path=\"\"/>", kItemAttributeMissing, "name", {}},
        {"a name only if empty too long", "reg_keys",
         "<k name_if_empty=\"" + long1023 + "n\"/>", kItemValueUnfit, "name_if_empty", {}},
    };
    for (const ReadCase &test : cases) {
        SCOPED_TRACE(test.what);
        CRecordingEngine run;
        // A root, one section and one item are enough, since the script is never run and the test
        // reaches the item through the document.
        ASSERT_EQ(1, run.Load("<r><" + std::string(test.section) + ">" + test.item + "</" +
                              test.section + "></r>"));
        run.engine.SetToolsFolder(tools.c_str());
        const SectionLayout *layout = FindSectionLayout(test.section);
        ASSERT_NE(nullptr, layout);
        CXmlElement *section = run.engine.document->Root()->FindChild(test.section);
        // Starting from null gives the section's first child, here the row's only item.
        CXmlElement *item = section->NextChild(nullptr);
        OperationRequest request;
        ItemReading reading = ReadItem(run.engine, *layout, item, request);
        EXPECT_EQ(test.outcome, reading.outcome);
        // After a failed read only the attribute is compared; what request then holds is left
        // open.
        if (test.attribute == nullptr) {
            EXPECT_EQ(nullptr, reading.attribute);
            EXPECT_EQ(test.request.first, request.first);
            EXPECT_EQ(test.request.second, request.second);
            EXPECT_EQ(test.request.third, request.third);
            EXPECT_EQ(test.request.fourth, request.fourth);
            EXPECT_EQ(test.request.view, request.view);
            EXPECT_EQ(test.request.ifEmpty, request.ifEmpty);
        } else {
            ASSERT_NE(nullptr, reading.attribute);
            EXPECT_STREQ(test.attribute, reading.attribute);
        }
    }
}

}  // namespace
