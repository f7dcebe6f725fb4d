// The file reader and its failures: error codes and texts, block boundaries, hostile input.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>

#include "ScriptTestFiles.h"
#include "XmlError.h"

using scripttest::DumpTree;
using scripttest::FixturePath;
using scripttest::ParsedScript;
using testsupport::ReadFile;
using scripttest::TempFile;

namespace {

// A script of about the given size with versions, sections and items, as a real one is laid out.
std::string ScriptOfSize(size_t size)
{
    std::string text = "<?xml version=\"1.0\"?>\n<config>\n <uninstall_information>\n";
    // The size is tested before a version entry of about 200 bytes is added, so the result can
    // exceed the given size by nearly one entry plus 36 bytes of closing tags. Callers that need
    // an exact size must leave room for that.
    for (int i = 0; text.size() < size; i++) {
        text += "  <version" + std::to_string(i) + ">\n   <win_nt>\n"
                "    <special_files op_code=\"del_file\">\n"
                "     <item name=\"file" + std::to_string(i) + ".dll\" path=\"app_path\"/>\n"
                "    </special_files>\n   </win_nt>\n"
                "   <text>  display name " + std::to_string(i) + "  </text>\n"
                "  </version" + std::to_string(i) + ">\n";
    }
    return text + " </uninstall_information>\n</config>\n";
}

// The same text handed to Expat as one final block, for comparison with the block reader.
std::string DumpOfOneBlock(const std::string &text)
{
    CXmlParser *parser = CXmlParser::Create();
    if (parser == nullptr)
        return "no parser";
    // The whitespace setting is left at the parser's default, which has to agree with the 1 that
    // ParsedScript sets, or the two dumps would differ. "rejected" cannot be taken for a dump, as
    // those begin with a depth.
    std::string dump = parser->ParseBlock(text.data(), text.size(), 1) ? DumpTree(parser->Document())
                                                                       : "rejected";
    delete parser->Document();
    delete parser;
    return dump;
}

}  // namespace

TEST(XmlLoader, ErrorTexts)
{
    const struct {
        int code;
        const char *text;
    } cases[] = {
        {0, "No error"},
        {1, "Out of memory"},
        {2, "Input/Output error"},
        {3, "Callback error"},
        {4, "Internal Expat parser error"},
        {5, "Unknown error code (5)"},
        {-7, "Unknown error code (-7)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.text, GetXmlErrorText(c.code)) << c.code;
}

TEST(XmlLoader, MissingFileIsAnInputOutputError)
{
    // Clears the code first, so the value checked below can only come from this load.
    SetXmlErrorCode(0);
    CXmlParser *parser = CXmlParser::Create();
    ASSERT_NE(nullptr, parser);
    EXPECT_EQ(0, parser->LoadFile(FixturePath("no-such-script.xml").c_str()));
    EXPECT_EQ(XML_TREE_IO_ERROR, GetXmlErrorCode());
    // The failed load leaves no document behind, so the parser is all there is to delete.
    EXPECT_EQ(nullptr, parser->Document());
    delete parser;
}

TEST(XmlLoader, ErrorCodeBelongsToTheThreadThatLoaded)
{
    // Gives this thread a code unlike the one the worker will cause, so a shared variable would
    // show up in either thread.
    SetXmlErrorCode(XML_TREE_EXPAT_ERROR);
    int seenByWorker = -1;
    std::thread worker([&seenByWorker] {
        seenByWorker = GetXmlErrorCode();
        CXmlParser *parser = CXmlParser::Create();
        // Packs both observations into one number: the code on arrival moves to the tens and the
        // code of the failed load becomes the units. A worker that had taken over this thread's
        // code would give more than 9.
        if (parser != nullptr && parser->LoadFile(FixturePath("no-such-script.xml").c_str()) == 0)
            seenByWorker = seenByWorker * 10 + GetXmlErrorCode();
        delete parser;
    });
    // The join has to come before the checks, as the worker writes seenByWorker until it ends.
    worker.join();
    EXPECT_EQ(2, seenByWorker);  // 0 on arrival, then 2 from its own failed load
    EXPECT_EQ(XML_TREE_EXPAT_ERROR, GetXmlErrorCode());
}

// A text that Expat refuses and what the parser must report about it. Lines count from 1 and
// columns from 0.
struct RejectCase {
    const char *text;
    int expatCode;
    int line;
    int column;
    const char *expatText;
};

class XmlLoaderRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(XmlLoaderRejects, ExpatsCodePositionAndText)
{
    ParsedScript script(GetParam().text);
    EXPECT_EQ(0, script.Loaded());
    EXPECT_EQ(XML_TREE_EXPAT_ERROR, GetXmlErrorCode());
    // The parser outlives the failed load, which is what lets the code, position and text be read
    // afterwards.
    ASSERT_NE(nullptr, script.Parser());
    EXPECT_EQ(GetParam().expatCode, script.Parser()->ExpatErrorCode());
    EXPECT_EQ(GetParam().line, script.Parser()->ExpatLine());
    EXPECT_EQ(GetParam().column, script.Parser()->ExpatColumn());
    EXPECT_STREQ(GetParam().expatText, script.Parser()->ExpatErrorText());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlLoaderRejects,
    ::testing::Values(
        RejectCase{"", XML_ERROR_NO_ELEMENTS, 1, 0, "no element found"},
        RejectCase{"  \n\n", XML_ERROR_NO_ELEMENTS, 3, 0, "no element found"},
        RejectCase{"<config>\n  <a></b>\n</config>", XML_ERROR_TAG_MISMATCH, 2, 7,
                   "mismatched tag"},
        RejectCase{"<config>\n<a x='1' x='2'/></config>", XML_ERROR_DUPLICATE_ATTRIBUTE, 2, 9,
                   "duplicate attribute"},
        RejectCase{"<a/><b/>", XML_ERROR_JUNK_AFTER_DOC_ELEMENT, 1, 4,
                   "junk after document element"},
        RejectCase{"<config>\n\n  <open>", XML_ERROR_NO_ELEMENTS, 3, 8, "no element found"},
        RejectCase{"<a>&undefined;</a>", XML_ERROR_UNDEFINED_ENTITY, 1, 3, "undefined entity"}));

TEST(XmlLoader, RandomBytesAreRejected)
{
    // The fixed seed gives the same bytes in each run, so a failing round can be repeated.
    std::mt19937 random(20240601u);
    for (int round = 0; round < 40; round++) {
        std::string bytes(1 + random() % 12000, '\0');
        for (char &c : bytes)
            c = static_cast<char>(random() & 0xff);
        if (round % 2 == 1)
            bytes = "<config>" + bytes;  // gets past the first byte into the content scanner
        ParsedScript script(bytes);
        EXPECT_EQ(0, script.Loaded()) << round;
        EXPECT_EQ(XML_TREE_EXPAT_ERROR, GetXmlErrorCode()) << round;
    }
}

TEST(XmlLoader, Utf16WithByteOrderMarkLoadsAsUtf8)
{
    std::string little = ReadFile(FixturePath("script-utf16le.xml"));
    // The mark and some text must be there before the bytes are swapped, or the comparison would
    // say little.
    ASSERT_GT(little.size(), 4u);
    ASSERT_EQ(std::string("\xff\xfe", 2), little.substr(0, 2));
    // The big-endian script is made by swapping the bytes of each pair, which also turns the mark
    // FF FE into FE FF.
    std::string big = little;
    for (size_t i = 0; i + 1 < big.size(); i += 2)
        std::swap(big[i], big[i + 1]);
    // The letters b and e are written as \x62\x65 because a hex escape takes in every hex digit
    // that follows, so \xbc directly before "be" would be read as one longer number.
    const std::string expected =
        "0 <config> null #1\n"
        "1 <version_list> null #1\n"
        "2 <version8> code=[\xc3\xbc] {Produkt \xc3\xbc\x62\x65r 8} #0\n";
    for (const std::string &bytes : {little, big}) {
        ParsedScript script(bytes);
        EXPECT_EQ(1, script.Loaded());
        EXPECT_EQ(expected, DumpTree(script.Document()));
    }
}

TEST(XmlLoader, BlocksGiveTheSameTreeAsOneRead)
{
    // Sizes around the block size put the end of the file on and beside a block boundary.
    const size_t block = CXmlParser::BlockSize;
    for (size_t size : {block - 1, block, block + 1, 2 * block, 3 * block + 17, size_t{200000}}) {
        // The 400 bytes leave room for the last entry and the closing tags, by which ScriptOfSize
        // may overshoot.
        std::string text = ScriptOfSize(size - 400);
        // Has to hold before the padding, since size - text.size() is unsigned and would wrap to a
        // huge count.
        ASSERT_LE(text.size(), size);
        // Blanks after the root element are legal XML and leave no trace in the tree, so they
        // bring the file to the exact size.
        text += std::string(size - text.size(), ' ');
        ParsedScript script(text);
        EXPECT_EQ(1, script.Loaded()) << size;
        EXPECT_EQ(DumpOfOneBlock(text), DumpTree(script.Document())) << size;
        // Two missing trees would also compare equal, so an empty dump is ruled out.
        EXPECT_NE("", DumpTree(script.Document()));
    }
}

TEST(XmlLoader, DeepNestingLoadsAndFrees)
{
    const int depth = 200000;
    std::string text;
    // A level takes 7 bytes, <e> and </e>, so 8 per level also has room for the innermost text.
    text.reserve(depth * 8);
    for (int i = 0; i < depth; i++)
        text += "<e>";
    text += "deepest";
    for (int i = 0; i < depth; i++)
        text += "</e>";
    // The tree is freed when the test ends, so the destruction has to cope with 200000 levels just
    // as the loading does.
    ParsedScript script(text);
    ASSERT_EQ(1, script.Loaded());
    // Starts at 1 for the root, so the innermost element brings the count to depth.
    int levels = 1;
    const CXmlElement *element = script.Root();
    while (element->firstChild != nullptr) {
        ASSERT_EQ(1, element->ChildCount());
        element = element->firstChild;
        levels++;
    }
    EXPECT_EQ(depth, levels);
    EXPECT_STREQ("deepest", element->Contents());
}

TEST(XmlLoader, DeeplyChainedEntitiesDoNotExhaustTheStack)
{
    // Each entity refers to the next; an expansion that recursed would run out of stack here.
    const int chain = 40000;
    std::string text = "<!DOCTYPE r [\n";
    for (int i = 0; i < chain; i++)
        text += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i + 1) + ";\">\n";
    // Ends the chain: e0 leads through 40000 references to e40000, whose text is "end".
    text += "<!ENTITY e" + std::to_string(chain) + " \"end\">\n]>\n<r>&e0;</r>";
    ParsedScript script(text);
    ASSERT_EQ(1, script.Loaded()) << script.Parser()->ExpatErrorText();
    EXPECT_STREQ("end", script.Root()->Contents());
}

TEST(XmlLoader, EntityExpansionIsRefused)
{
    ParsedScript script(ReadFile(FixturePath("script-billion-laughs.xml")));
    EXPECT_EQ(0, script.Loaded());
    EXPECT_EQ(XML_TREE_EXPAT_ERROR, GetXmlErrorCode());
    ASSERT_NE(nullptr, script.Parser());
    // Checks the reason as well: another code would mean that the fixture failed before Expat's
    // limit on entity growth was reached.
    EXPECT_EQ(XML_ERROR_AMPLIFICATION_LIMIT_BREACH, script.Parser()->ExpatErrorCode());
}
