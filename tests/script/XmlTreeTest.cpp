// The tree the parser builds: elements, links, attributes, contents and their trimming.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ScriptTestFiles.h"
#include "XmlText.h"

using scripttest::CheckLinks;
using scripttest::DumpTree;
using scripttest::ParsedScript;

TEST(XmlTree, ElementsAttributesAndTextInDocumentOrder)
{
    ParsedScript script(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- layout comment -->\n"
        "<config>\n"
        "  <version_list>\n"
        "    <version8>  Product 8  \n</version8>\n"
        "    <version9 a=\"1\" B=\"two\" c=\"\">Product 9</version9>\n"
        "  </version_list>\n"
        "  <?ignored processing instruction?>\n"
        "  <version8><app_path key=\"HKLM\\Software\\X\" name=\"Path\"/></version8>\n"
        "</config>\n");
    ASSERT_EQ(1, script.Loaded());
    // The comment, the processing instruction and the blanks between tags leave nothing behind, so
    // config has null contents. The empty attribute c is kept as [].
    EXPECT_EQ("0 <config> null #2\n"
              "1 <version_list> null #2\n"
              "2 <version8> {Product 8} #0\n"
              "2 <version9> a=[1] B=[two] c=[] {Product 9} #0\n"
              "1 <version8> null #1\n"
              "2 <app_path> key=[HKLM\\Software\\X] name=[Path] null #0\n",
              DumpTree(script.Document()));
    EXPECT_EQ("", CheckLinks(script.Document()));
    // Version and encoding come from the XML declaration; the pointer is checked before its text
    // is read.
    ASSERT_NE(nullptr, script.Document()->version);
    EXPECT_STREQ("1.0", script.Document()->version);
    EXPECT_STREQ("UTF-8", script.Document()->encoding);
}

TEST(XmlTree, ChildAndAttributeIterationFollowTheLinks)
{
    ParsedScript script("<r><a x='1' y='2'/><b/><a z='3'/></r>");
    ASSERT_EQ(1, script.Loaded());
    CXmlElement *root = script.Root();
    // Null asks for the first child and a child asks for the one after it; attributes are walked
    // in the same way further down.
    CXmlElement *first = root->NextChild(nullptr);
    ASSERT_NE(nullptr, first);
    CXmlElement *second = root->NextChild(first);
    ASSERT_NE(nullptr, second);
    CXmlElement *third = root->NextChild(second);
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(nullptr, root->NextChild(third));
    EXPECT_STREQ("b", second->Name());
    // Two children are called a, and the search gives the first of them.
    EXPECT_EQ(first, root->FindChild("a"));
    // Names are compared with their case, as XML requires.
    EXPECT_EQ(nullptr, root->FindChild("A"));
    EXPECT_EQ(nullptr, root->FindChild("c"));
    EXPECT_EQ(third, root->lastChild);
    EXPECT_EQ(first, second->previousSibling);

    CXmlAttribute *x = first->NextAttribute(nullptr);
    ASSERT_NE(nullptr, x);
    CXmlAttribute *y = first->NextAttribute(x);
    ASSERT_NE(nullptr, y);
    EXPECT_EQ(nullptr, first->NextAttribute(y));
    EXPECT_STREQ("x", x->Name());
    EXPECT_STREQ("2", y->Value());
    EXPECT_EQ(x, y->previous);
    EXPECT_EQ(2, first->attributes.count);
    EXPECT_EQ(y, first->attributes.last);
}

TEST(XmlTree, TextsAreExpatsUtf8BytesWithReferencesResolved)
{
    // ISO-8859-1 input reaches the tree as UTF-8; references and CDATA become plain bytes.
    ParsedScript script(std::string("<?xml version='1.0' encoding='ISO-8859-1'?>"
                                     "<r v='caf\xe9 &amp; &#x263A;'>a &lt;b&gt; <![CDATA[<c>]]></r>"));
    ASSERT_EQ(1, script.Loaded());
    // The single byte E9 becomes C3 A9, and the reference to U+263A becomes the three bytes E2 98
    // BA.
    EXPECT_STREQ("caf\xc3\xa9 & \xe2\x98\xba", script.Root()->NextAttribute(nullptr)->Value());
    // The text before the CDATA section and the section itself join into one; the blank between
    // them is inside the result and therefore not trimmed.
    EXPECT_STREQ("a <b> <c>", script.Root()->Contents());
}

struct TrimCase {
    const char *body;      // the character data of the element
    const char *contents;  // the element's contents after trimming, null for none
};

class XmlTrim : public ::testing::TestWithParam<TrimCase> {};

// Vertical tab and form feed cannot appear in XML 1.0 text, so the trimming rule is checked on
// its own as well as through the parser.
TEST_P(XmlTrim, ContentsAfterTrimming)
{
    const char *body = GetParam().body;
    // The result is a start and a length within body, so the kept text is read straight from the
    // input.
    XmlTextSpan kept = TrimXmlText(body, strlen(body));
    if (GetParam().contents == nullptr) {
        EXPECT_EQ(0u, kept.length) << std::string(body + kept.start, kept.length);
    } else {
        // Makes sure that the span ends inside body before its bytes are read.
        ASSERT_LE(kept.start + kept.length, strlen(body));
        EXPECT_EQ(GetParam().contents, std::string(body + kept.start, kept.length));
    }
}

// In the case made up of blanks alone the leading run stops at the form feed, and the trailing run
// then removes the last blank, the form feed and what is left. The same happens to a lone form
// feed, which is why both give no contents.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlTrim,
    ::testing::Values(
        TrimCase{"  Product 8 \n", "Product 8"},
        TrimCase{"\r\n\tTwo  inner   blanks\t\r\n", "Two  inner   blanks"},
        TrimCase{"", nullptr},
        TrimCase{" \t\r\n\v\f ", nullptr},
        // A form feed ends the leading run but not the trailing one.
        TrimCase{"\fx\f", "\fx"},
        TrimCase{"\f", nullptr},
        TrimCase{"\vx\v", "x"},
        TrimCase{"x", "x"}));

// Unlike TrimCase, the body is markup here, so it may hold child elements, comments and
// references.
struct ParsedTrimCase {
    const char *body;      // what stands between <e> and </e>
    const char *contents;  // the element's contents, null for none
};

class XmlParsedTrim : public ::testing::TestWithParam<ParsedTrimCase> {};

TEST_P(XmlParsedTrim, ContentsAfterTheEndTag)
{
    ParsedScript script(std::string("<e>") + GetParam().body + "</e>");
    ASSERT_EQ(1, script.Loaded());
    // The null case is separate because EXPECT_STREQ with a null text would not print what was
    // found instead.
    if (GetParam().contents == nullptr)
        EXPECT_EQ(nullptr, script.Root()->Contents()) << script.Root()->Contents();
    else
        EXPECT_STREQ(GetParam().contents, script.Root()->Contents());
}

// References are resolved before trimming, so &#13; at the edge goes like a typed blank. In the
// case with b after the child, " a " and " b " join to " a  b " and lose only the outer blanks.
// The text of a child does not count towards its parent.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlParsedTrim,
    ::testing::Values(
        ParsedTrimCase{"  Product 8 \n", "Product 8"},
        ParsedTrimCase{"&#13;&#10;&#9; x y &#9;&#13;", "x y"},
        ParsedTrimCase{"\n  <c/>\n  <c/>\n", nullptr},
        ParsedTrimCase{" a <c/> b ", "a  b"},
        ParsedTrimCase{"<c>inner</c>", nullptr},
        ParsedTrimCase{"<!-- c --> z <?p i?>", "z"}));

TEST(XmlTree, WithoutIgnoringWhitespaceContentsStayAsRead)
{
    ParsedScript script("<e>  x \n<c> </c></e>", 0);
    ASSERT_EQ(1, script.Loaded());
    EXPECT_STREQ("  x \n", script.Root()->Contents());
    // With trimming off, a single blank counts as contents; with trimming on, this element would
    // have null.
    EXPECT_STREQ(" ", script.Root()->firstChild->Contents());
}

TEST(XmlTree, LongTextGrowsAcrossManyPieces)
{
    // Expat hands character data over in pieces at every line and every block boundary.
    std::string body;
    for (int i = 0; i < 20000; i++)
        body += "line " + std::to_string(i) + "\n";
    ParsedScript script("<e>" + body + "</e>");
    ASSERT_EQ(1, script.Loaded());
    // The body ends in a line end that the default trimming removes, so the expected text drops it
    // too.
    body.pop_back();
    ASSERT_NE(nullptr, script.Root()->Contents());
    EXPECT_EQ(body, script.Root()->Contents());
}

TEST(XmlTree, TextsOfNestedElementsStayApartAcrossBlocks)
{
    // A parent's text goes on after its children's; fed a few bytes at a time, every text
    // arrives in pieces that straddle the children's tags.
    const std::string text =
        "<a> one <b>\n two <c> three </c>\t four </b> five <d/>\n six <e>  </e></a>";
    // The text of a is made of " one ", " five " and "\n six ", collected around its three
    // children. Trimming the joined text gives "one  five \n six", with the inner blanks kept.
    // Element e holds two blanks, which count as null in the first case and as contents in the
    // second.
    const struct {
        int ignoreWhitespace;
        const char *dump;
    } cases[] = {
        {1,
         "0 <a> {one  five \n six} #3\n"
         "1 <b> {two \t four} #1\n"
         "2 <c> {three} #0\n"
         "1 <d> null #0\n"
         "1 <e> null #0\n"},
        {0,
         "0 <a> { one  five \n six } #3\n"
         "1 <b> {\n two \t four } #1\n"
         "2 <c> { three } #0\n"
         "1 <d> null #0\n"
         "1 <e> {  } #0\n"},
    };
    for (const auto &c : cases) {
        // Steps of 1 and 3 bytes split tags as well as texts; the last step passes everything at
        // once and has to give the same dump.
        for (size_t step : {size_t(1), size_t(3), text.size()}) {
            CXmlParser *parser = CXmlParser::Create();
            ASSERT_NE(nullptr, parser);
            parser->SetIgnoreWhitespace(c.ignoreWhitespace);
            int accepted = 1;
            // Stops at the first refused block, so the parser is not fed after an error.
            for (size_t offset = 0; accepted && offset < text.size(); offset += step) {
                size_t length = std::min(step, text.size() - offset);
                // The last block may be shorter than the step. It alone is marked final, which
                // tells the parser that the document must now be complete.
                accepted = parser->ParseBlock(text.data() + offset, length,
                                              offset + length == text.size());
            }
            EXPECT_EQ(1, accepted);
            EXPECT_EQ(c.dump, DumpTree(parser->Document()))
                << "step " << step << ", ignoring " << c.ignoreWhitespace;
            EXPECT_EQ("", CheckLinks(parser->Document()));
            // As in ParsedScript, the document goes first, because the parser is needed to reach
            // it.
            delete parser->Document();
            delete parser;
        }
    }
}
