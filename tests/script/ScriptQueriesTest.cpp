// The five lookups over a loaded tree: case rules, backslash paths and the buffer limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ScriptQueries.h"
#include "ScriptTestFiles.h"

using scripttest::ParsedScript;

namespace {

// The tree most tests here search. It holds near-duplicates on purpose: version_list and
// Version_List have different children, so a test can tell which one was found; special_files
// appears twice under win_nt, and its first copy carries both OP_CODE and op_code, so the order of
// matching shows in the result.
const char *const sampleScript =
    "<config>\n"
    "  <version_list><version8>Product 8</version8></version_list>\n"
    "  <Version_List><other/></Version_List>\n"
    "  <uninstall_information>\n"
    "    <version8>\n"
    "      <win_nt>\n"
    "        <special_files OP_CODE=\"del_file\" op_code=\"second\">\n"
    "          <item name=\"a.dll\" path=\"app_path\" empty=\"\"/>\n"
    "        </special_files>\n"
    "        <special_files op_code=\"ignored_second_section\"/>\n"
    "      </win_nt>\n"
    "    </version8>\n"
    "  </uninstall_information>\n"
    "</config>\n";

// Turns a failed lookup into a text that can be compared and printed; building a std::string from
// a null pointer would be undefined.
std::string NameOf(const CXmlElement *element)
{
    return element == nullptr ? "(null)" : element->Name();
}

}  // namespace

// The root is matched by its name ignoring case, while its children must be spelled exactly.
TEST(ScriptQueries, TopElementMatchesTheRootIgnoringCaseButChildrenExactly)
{
    ParsedScript script("<VERSION_LIST><v1/><uninstall_information/><Other/></VERSION_LIST>");
    ASSERT_EQ(1, script.Loaded());
    CScriptQueries queries(script.Document());
    // No child is called version_list here, so only the root, written in capitals, can answer both
    // spellings.
    EXPECT_EQ(script.Root(), queries.FindTopElement("version_list"));
    EXPECT_EQ(script.Root(), queries.FindTopElement("Version_List"));
    EXPECT_EQ("uninstall_information", NameOf(queries.FindTopElement("uninstall_information")));
    EXPECT_EQ(nullptr, queries.FindTopElement("UNINSTALL_INFORMATION"));
    EXPECT_EQ(nullptr, queries.FindTopElement("other"));
    // One letter short and one letter long: the whole name must match, not just a common
    // beginning.
    EXPECT_EQ(nullptr, queries.FindTopElement("version_lis"));
    EXPECT_EQ(nullptr, queries.FindTopElement("version_listx"));
    EXPECT_EQ(nullptr, queries.FindTopElement(nullptr));
}

// The root is config here, so these names can only match its children, and the two spellings of
// version_list are two separate elements. The all-capitals spelling equals neither.
TEST(ScriptQueries, ChildOfTheRootWrittenInCapitalsIsNotFound)
{
    ParsedScript script(sampleScript);
    ASSERT_EQ(1, script.Loaded());
    CScriptQueries queries(script.Document());
    CXmlElement *list = queries.FindTopElement("version_list");
    ASSERT_NE(nullptr, list);
    EXPECT_EQ("version8", NameOf(list->firstChild));
    EXPECT_EQ("other", NameOf(queries.FindTopElement("Version_List")->firstChild));
    EXPECT_EQ(nullptr, queries.FindTopElement("VERSION_LIST"));
}

TEST(ScriptQueries, NoDocumentFindsNothing)
{
    CScriptQueries queries(nullptr);
    // Filled beforehand so that the check below shows a lookup without a document writes nothing
    // to the caller's buffer.
    char buffer[8] = "keep";
    EXPECT_EQ(nullptr, queries.FindTopElement("config"));
    EXPECT_EQ(nullptr, queries.FindChildElement("config", nullptr));
    EXPECT_EQ(nullptr, queries.FindSection("config", "x"));
    EXPECT_EQ(0, queries.GetPathAttribute("config", "x", "y", buffer, sizeof buffer));
    EXPECT_STREQ("keep", buffer);
    // A document object with nothing loaded into it must answer like a null one.
    CXmlDocument empty;
    EXPECT_EQ(nullptr, CScriptQueries(&empty).FindTopElement("config"));
}

TEST(ScriptQueries, FindChildElementIsExactAndFallsBackToTheTop)
{
    ParsedScript script(sampleScript);
    ASSERT_EQ(1, script.Loaded());
    CScriptQueries queries(script.Document());
    // With a null parent the search starts at the top, so this gives the very element
    // FindTopElement gives.
    CXmlElement *information = queries.FindChildElement("uninstall_information", nullptr);
    ASSERT_NE(nullptr, information);
    EXPECT_EQ(queries.FindTopElement("uninstall_information"), information);
    EXPECT_EQ("version8", NameOf(queries.FindChildElement("version8", information)));
    EXPECT_EQ(nullptr, queries.FindChildElement("Version8", information));
    // win_nt lies one level further down, under version8: only direct children are searched, not
    // the whole subtree.
    EXPECT_EQ(nullptr, queries.FindChildElement("win_nt", information));
}

struct PathCase {
    const char *path;
    const char *section;
    const char *found;  // name and op_code of the element found, or null for none
};

class ScriptPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(ScriptPaths, FindSection)
{
    ParsedScript script(sampleScript);
    ASSERT_EQ(1, script.Loaded());
    // The queries object is a temporary that is gone after this statement. The element found is
    // still used below, because it belongs to the tree that script keeps.
    CXmlElement *section = CScriptQueries(script.Document())
                               .FindSection(GetParam().path, GetParam().section);
    if (GetParam().found == nullptr) {
        EXPECT_EQ(nullptr, section) << NameOf(section);
        return;
    }
    ASSERT_NE(nullptr, section);
    // Starts empty because GetAttribute leaves the buffer alone when the attribute is missing. An
    // element without op_code therefore reads as its name and a bare colon, as in the expected
    // "win_nt:".
    char code[64] = "";
    CScriptQueries::GetAttribute(section, "op_code", code, sizeof code);
    EXPECT_EQ(GetParam().found, NameOf(section) + ":" + code);
}

// Runs of backslashes count as one separator, and those at either end are skipped; a forward slash
// separates nothing. Each step after the root is case-sensitive, as is the section name. A path of
// backslashes alone names no element, so it finds nothing even though the section asked for is a
// child of the root. Of the two special_files, the first is expected, hence del_file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptPaths,
    ::testing::Values(
        PathCase{"uninstall_information\\version8\\win_nt", "special_files", "special_files:del_file"},
        PathCase{"uninstall_information\\\\version8\\win_nt", "special_files", "special_files:del_file"},
        PathCase{"\\\\uninstall_information\\\\\\version8\\\\win_nt\\\\", "special_files",
                 "special_files:del_file"},
        PathCase{"uninstall_information\\version8", "win_nt", "win_nt:"},
        PathCase{"UNINSTALL_INFORMATION\\version8\\win_nt", "special_files", nullptr},
        PathCase{"uninstall_information\\Version8\\win_nt", "special_files", nullptr},
        PathCase{"uninstall_information\\version8\\win_9x", "special_files", nullptr},
        PathCase{"uninstall_information\\version8\\win_nt", "Special_Files", nullptr},
        PathCase{"uninstall_information/version8/win_nt", "special_files", nullptr},
        PathCase{"", "uninstall_information", nullptr},
        PathCase{"\\\\\\", "uninstall_information", nullptr},
        PathCase{nullptr, "uninstall_information", nullptr},
        PathCase{"uninstall_information\\version8\\win_nt", nullptr, nullptr}));

TEST(ScriptQueries, PathOfTheRootItselfIsAccepted)
{
    ParsedScript script(sampleScript);
    ASSERT_EQ(1, script.Loaded());
    CScriptQueries queries(script.Document());
    // The first step of a path follows the top element's rule, so the root answers in any case.
    EXPECT_EQ(script.Root(), queries.WalkPath("CONFIG"));
    EXPECT_EQ("version_list", NameOf(queries.FindSection("config", "version_list")));
    // Once the root has taken the first step, the second is looked for among its children, and
    // none is called config.
    EXPECT_EQ(nullptr, queries.WalkPath("config\\config"));
}

TEST(ScriptQueries, AttributeNamesIgnoreCaseAndTheFirstMatchWins)
{
    ParsedScript script(sampleScript);
    ASSERT_EQ(1, script.Loaded());
    CScriptQueries queries(script.Document());
    CXmlElement *files = queries.FindSection("uninstall_information\\version8\\win_nt",
                                             "special_files");
    ASSERT_NE(nullptr, files);
    char buffer[32] = "";
    // Both OP_CODE and op_code match when case is ignored. The first in the element wins, even
    // though the second is spelled exactly as asked: del_file, not second.
    EXPECT_EQ(1, CScriptQueries::GetAttribute(files, "op_code", buffer, sizeof buffer));
    EXPECT_STREQ("del_file", buffer);
    EXPECT_EQ(1, CScriptQueries::GetAttribute(files, "Op_Code", buffer, sizeof buffer));
    EXPECT_STREQ("del_file", buffer);

    CXmlElement *item = files->firstChild;
    ASSERT_NE(nullptr, item);
    // The return value tells a missing attribute from an empty one: missing gives 0 and keeps the
    // buffer, while present but empty gives 1 and clears it.
    strcpy(buffer, "untouched");
    EXPECT_EQ(0, CScriptQueries::GetAttribute(item, "missing", buffer, sizeof buffer));
    EXPECT_STREQ("untouched", buffer);
    EXPECT_EQ(1, CScriptQueries::GetAttribute(item, "EMPTY", buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(0, CScriptQueries::GetAttribute(nullptr, "name", buffer, sizeof buffer));
    EXPECT_EQ(0, CScriptQueries::GetAttribute(item, nullptr, buffer, sizeof buffer));
    EXPECT_EQ(0, CScriptQueries::GetAttribute(item, "name", nullptr, 10));
}

// The size counts the terminator, so 4 keeps "abc" and 7 is the least that holds all of "abcdef".
// A cut value still returns 1.
TEST(ScriptQueries, AttributeIsCutToTheBufferAndTerminated)
{
    ParsedScript script("<r v='abcdef'/>");
    ASSERT_EQ(1, script.Loaded());
    const struct {
        int size;
        const char *expected;
    } cases[] = {{1, ""}, {2, "a"}, {4, "abc"}, {6, "abcde"}, {7, "abcdef"}, {20, "abcdef"}};
    for (const auto &c : cases) {
        char buffer[24];
        // The marker at buffer[size] must survive the call. The array is longer than the largest
        // size tried, 20, so that byte exists in every case.
        memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(1, CScriptQueries::GetAttribute(script.Root(), "v", buffer, c.size)) << c.size;
        EXPECT_STREQ(c.expected, buffer) << c.size;
        EXPECT_EQ('#', buffer[c.size]) << "wrote past the buffer of " << c.size;
    }
}

TEST(ScriptQueries, LongValueIsUsedUpToTheScratchBuffer)
{
    // Longer than the scratch buffer but well within the caller's 4096 bytes, so the cut at 1023
    // comes from GetPathAttribute itself and not from the size passed in.
    std::string value(2000, 'v');
    value[1022] = 'L';  // the last byte that survives
    value[1023] = 'X';  // the first one cut
    ParsedScript script("<config><sec><item name='" + value + "'/></sec></config>");
    ASSERT_EQ(1, script.Loaded());
    CScriptQueries queries(script.Document());
    char buffer[4096];
    ASSERT_EQ(1, queries.GetPathAttribute("config\\sec", "item", "name", buffer, sizeof buffer));
    EXPECT_EQ(value.substr(0, 1023), std::string(buffer));
    // GetAttribute reads straight into the caller's buffer, so here the size passed makes the cut:
    // 1023 bytes and the terminator.
    ASSERT_EQ(1, CScriptQueries::GetAttribute(script.Root()->firstChild->firstChild, "name",
                                              buffer, ScriptBufferSize));
    EXPECT_EQ(1023u, strlen(buffer));
    EXPECT_EQ('L', buffer[1022]);
}

TEST(ScriptQueries, PathAttributeOfAChild)
{
    ParsedScript script(
        "<config><version8><app_path key='HKLM\\Software\\X' name='' /></version8></config>");
    ASSERT_EQ(1, script.Loaded());
    CScriptQueries queries(script.Document());
    char buffer[64];
    EXPECT_EQ(1, queries.GetPathAttribute("version8", "app_path", "KEY", buffer, sizeof buffer));
    EXPECT_STREQ("HKLM\\Software\\X", buffer);
    // Five bytes hold four letters and the terminator, which leaves just the hive name.
    EXPECT_EQ(1, queries.GetPathAttribute("version8", "app_path", "key", buffer, 5));
    EXPECT_STREQ("HKLM", buffer);
    EXPECT_EQ(1, queries.GetPathAttribute("version8", "app_path", "name", buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);

    // Set once for three misses in a row: an unknown child, an unknown path and a child in the
    // wrong case. None of them reaches an attribute, so none may touch the buffer.
    strcpy(buffer, "untouched");
    EXPECT_EQ(0, queries.GetPathAttribute("version8", "install_folder", "name", buffer,
                                          sizeof buffer));
    EXPECT_STREQ("untouched", buffer);
    EXPECT_EQ(0, queries.GetPathAttribute("version9", "app_path", "key", buffer, sizeof buffer));
    EXPECT_STREQ("untouched", buffer);
    EXPECT_EQ(0, queries.GetPathAttribute("version8", "App_Path", "key", buffer, sizeof buffer));
    EXPECT_STREQ("untouched", buffer);
    // The child is there but the attribute is not: the caller gets an empty text.
    EXPECT_EQ(0, queries.GetPathAttribute("version8", "app_path", "value", buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);

    // Each argument is null in turn, and each gives 0; a null buffer does so even with a size of
    // 8.
    EXPECT_EQ(0, queries.GetPathAttribute(nullptr, "app_path", "key", buffer, sizeof buffer));
    EXPECT_EQ(0, queries.GetPathAttribute("version8", nullptr, "key", buffer, sizeof buffer));
    EXPECT_EQ(0, queries.GetPathAttribute("version8", "app_path", nullptr, buffer, 8));
    EXPECT_EQ(0, queries.GetPathAttribute("version8", "app_path", "key", nullptr, 8));
}

TEST(ScriptQueries, LongPathIsCutAfterItsFirst1023Bytes)
{
    // Two sibling names, the second one byte longer: "top\" and the first fill 1023 bytes.
    const std::string shorter(1023 - 4, 'n');
    // One byte more than its sibling, so cutting the path by that byte lands on another element
    // that exists. Their op_code values, first and second, show which was reached.
    const std::string longer = shorter + "n";
    ParsedScript script("<config><top>"
                        "<" + shorter + "><sec op_code='first'/></" + shorter + ">"
                        "<" + longer + "><sec op_code='second'/></" + longer + ">"
                        "</top></config>");
    ASSERT_EQ(1, script.Loaded());
    CScriptQueries queries(script.Document());
    char buffer[32] = "";

    // Cut to 1023 bytes, the path to the longer name reaches the shorter one.
    std::string toLonger = "top\\" + longer;
    // The four bytes of "top\" and the 1020 of the longer name: exactly one byte over the limit,
    // so the cut drops only the last n.
    ASSERT_EQ(1024u, toLonger.size());
    EXPECT_EQ(1, queries.GetPathAttribute(toLonger.c_str(), "sec", "op_code", buffer,
                                          sizeof buffer));
    EXPECT_STREQ("first", buffer);

    // A 2000-byte path: whatever follows the first 1023 bytes is not walked.
    std::string longPath = "top\\" + shorter + "\\missing";
    // The path has 1031 bytes before the padding, so 969 are added. Byte 1024 is the backslash
    // before "missing"; were that step walked, the lookup would fail, since no such child exists.
    longPath += std::string(2000 - longPath.size(), 'm');
    ASSERT_EQ(2000u, longPath.size());
    CXmlElement *section = queries.FindSection(longPath.c_str(), "sec");
    ASSERT_NE(nullptr, section);
    EXPECT_EQ(1, CScriptQueries::GetAttribute(section, "op_code", buffer, sizeof buffer));
    EXPECT_STREQ("first", buffer);
}
