// The script's UTF-8 in the system's ANSI code page (1252 in the test prefixes): decoding,
// characters the code page lacks and their look-alikes, ASCII untouched, on both families'
// paths, and the length limit of a value.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "AnsiText.h"
#include "ScriptQueries.h"
#include "ScriptText.h"

namespace {

// The wide text counts only where decodes is true; the failing cases leave it empty and it is not
// compared.
struct DecodeCase {
    const char *what;
    std::string utf8;
    bool decodes;
    std::wstring wide;
};

TEST(ScriptText, Utf8IsDecodedStrictly)
{
    // The failing cases are forms a lenient decoder might let through, such as C0 AF for a slash.
    // In the last one the literal is split because "A" is a hex digit and would join the escape.
    const DecodeCase cases[] = {
        {"ASCII", "C:\\a b", true, L"C:\\a b"},
        {"two bytes", "Caf\xc3\xa9", true, L"Caf\u00e9"},
        {"three bytes", "\xe2\x82\xac", true, L"\u20ac"},
        {"four bytes become a surrogate pair", "\xf0\x9f\x98\x80", true, L"\xd83d\xde00"},
        {"empty", "", true, L""},
        {"cut sequence", "Caf\xc3", false, L""},
        {"continuation byte alone", "\x80", false, L""},
        {"overlong form of '/'", "\xc0\xaf", false, L""},
        {"encoded surrogate", "\xed\xa0\x80", false, L""},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false, L""},
        {"no such lead byte", "\xf8\x88\x80\x80\x80", false, L""},
        {"lead byte followed by ASCII", "\xc3" "A", false, L""},
    };
    for (const DecodeCase &test : cases) {
        SCOPED_TRACE(test.what);
        std::wstring wide;
        EXPECT_EQ(test.decodes, DecodeUtf8(test.utf8, wide));
        if (test.decodes) {
            EXPECT_TRUE(test.wide == wide);
        }
    }
}

struct AnsiCase {
    const char *what;
    std::string utf8;
    bool fits;
    std::string ansi;
};

// The parameter is a Windows platform id, handed on to the conversion as the family, so each test
// below runs once for 9x and once for NT.
class ScriptTextInFamily : public ::testing::TestWithParam<int> {};

TEST_P(ScriptTextInFamily, ConvertsToTheCodePageWithoutLookAlikes)
{
    // The expected bytes hold for code page 1252 alone, so on another one the test stops here.
    ASSERT_EQ(1252u, GetACP());
    // The first case gives its length, 17, and ends in two control bytes that must pass unchanged.
    // The letter U+0142 must be refused and not turned into "l", because the changed text would
    // name a different file or key.
    const AnsiCase cases[] = {
        {"ASCII byte for byte", std::string("HKCU\\Software\\x\x01\x7f", 17), true,
         std::string("HKCU\\Software\\x\x01\x7f", 17)},
        {"Latin letters", "Caf\xc3\xa9_\xc3\xbc.txt", true, "Caf\xe9_\xfc.txt"},
        {"euro sign at its 1252 byte", "\xe2\x82\xac", true, "\x80"},
        {"no 1252 form: its best fit would be 'l'", "Mi\xc5\x82osz", false, ""},
        {"no 1252 form: Cyrillic", "\xd0\x96", false, ""},
        {"beyond the basic plane", "\xf0\x9f\x98\x80", false, ""},
        {"not UTF-8", "Caf\xe9", false, ""},
    };
    for (const AnsiCase &test : cases) {
        SCOPED_TRACE(test.what);
        std::string ansi;
        EXPECT_EQ(test.fits, Utf8ToAnsi(test.utf8, GetParam(), ansi));
        if (test.fits) {
            EXPECT_EQ(test.ansi, ansi);
        }
    }
}

TEST_P(ScriptTextInFamily, OtherCodePagesHoldWhatTheyHave)
{
    // The page is passed in, so these results do not hang on the system's own. The same letter
    // U+0416 is byte C6 in 1251 and has no place in 1252.
    struct {
        UINT codePage;
        std::wstring wide;
        bool fits;
        std::string text;
    } const cases[] = {
        {1251, L"\u0416", true, "\xc6"},
        {1252, L"\u0416", false, ""},
        {1250, L"\u0142", true, "\xb3"},
        {932, L"\u00a9", false, ""},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.codePage);
        std::string text;
        EXPECT_EQ(test.fits, WideToCodePage(test.wide, test.codePage, GetParam(), text));
        if (test.fits) {
            EXPECT_EQ(test.text, text);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, ScriptTextInFamily,
                         ::testing::Values(VER_PLATFORM_WIN32_WINDOWS, VER_PLATFORM_WIN32_NT));

TEST(ScriptText, AValueFitsWhenWholeAndInTheCodePage)
{
    const int family = VER_PLATFORM_WIN32_NT;
    std::string text;
    // One byte below the buffer size leaves room for the closing null, so 1,023 bytes are the most
    // that fit.
    const std::string longest(ScriptBufferSize - 1, 'n');
    EXPECT_EQ(kValueFits, ScriptValueForSystem(longest.c_str(), family, text));
    EXPECT_EQ(longest, text);
    EXPECT_EQ(kValueTooLong, ScriptValueForSystem((longest + "n").c_str(), family, text));
    // The text held the longest value until now, so this shows that a refused value empties it
    // instead of leaving the old one.
    EXPECT_EQ("", text);
    EXPECT_EQ(kValueNotInCodePage, ScriptValueForSystem("Mi\xc5\x82osz", family, text));
    EXPECT_EQ("", text);
    EXPECT_EQ(kValueFits, ScriptValueForSystem("\xc3\x86r\xc3\xb8", family, text));
    EXPECT_EQ("\xc6r\xf8", text);
    EXPECT_EQ("is longer than 1023 bytes", ScriptValueFault(kValueTooLong));
    // The message names the system's code page, so this line too expects 1252.
    EXPECT_EQ("has a character that code page 1252 lacks", ScriptValueFault(kValueNotInCodePage));
}

TEST(ScriptText, ShownTextsKeepWhatTheCodePageHasAndStandInsForTheRest)
{
    const int family = VER_PLATFORM_WIN32_NT;
    EXPECT_EQ("Produkt v.9 f\xfcr Caf\xe9", ScriptTextForDisplay("Produkt v.9 f\xc3\xbcr Caf\xc3\xa9", family));
    // The same word is refused by ScriptValueForSystem above. Text that is only shown gets a
    // question mark instead, so it must not be used as a name or path.
    EXPECT_EQ("Mi?osz", ScriptTextForDisplay("Mi\xc5\x82osz", family));
    EXPECT_EQ("Caf\xe9", ScriptTextForDisplay("Caf\xe9", family)) << "not UTF-8: as it came";
    EXPECT_EQ("", ScriptTextForDisplay(nullptr, family));
}

}  // namespace
