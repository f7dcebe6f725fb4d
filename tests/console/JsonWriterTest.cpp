// The JSON writer: strings in the ANSI code page escaped to ASCII whatever they hold, and
// members, elements and empty containers separated as the format wants.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "JsonWriter.h"

namespace {

TEST(JsonEscaped, EveryCharacterThatIsNotPlainAsciiIsEscaped)
{
    ASSERT_EQ(GetACP(), 1252u) << "the cases are written in code page 1252";
    const struct {
        const char *what;
        // A std::string and not a char pointer, so that the zero byte case can carry its length:
        // "a\0b" built with length 3 keeps the b, where a plain literal would end after the a.
        std::string ansi;
        std::string escaped;
    } cases[] = {
        {"plain", "C:\\Program Files", "C:\\\\Program Files"},
        {"quotes and slashes", "say \"hi\" / bye", "say \\\"hi\\\" / bye"},
        {"the short escapes", "\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
        {"other control characters", std::string("\x01\x1f\x7f", 3), "\\u0001\\u001f\\u007f"},
        {"a zero byte", std::string("a\0b", 3), "a\\u0000b"},
        {"letters of the code page", "Caf\xe9 \xc6r\xf8", "Caf\\u00e9 \\u00c6r\\u00f8"},
        {"code page 1252 beyond Latin-1", "\x80 \x99 \x9c", "\\u20ac \\u2122 \\u0153"},
        {"empty", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JsonEscaped(c.ansi), c.escaped) << c.what;
}

TEST(JsonWriter, SeparatesMembersAndElementsAndClosesEmptyContainers)
{
    CJsonWriter json;
    json.BeginObject();
    json.String("name", "a\"b");
    json.Number("count", -3010);
    json.Bool("done", false);
    // Closed with nothing inside, so it must come out as [] on one line, still followed by the
    // comma before "rows".
    json.BeginArray("none");
    json.EndArray();
    json.BeginArray("rows");
    json.BeginObject();
    json.Bool("ok", true);
    json.EndObject();
    // A null name writes the bare value, since array elements have no key.
    json.String(nullptr, "second");
    json.EndArray();
    json.BeginObject("empty");
    json.EndObject();
    json.EndObject();
    // The whole text is compared, which fixes commas, line breaks and indentation too: two spaces
    // a level, so "ok", three levels deep, has six.
    EXPECT_EQ(json.Text(), "{\n"
                           "  \"name\": \"a\\\"b\",\n"
                           "  \"count\": -3010,\n"
                           "  \"done\": false,\n"
                           "  \"none\": [],\n"
                           "  \"rows\": [\n"
                           "    {\n"
                           "      \"ok\": true\n"
                           "    },\n"
                           "    \"second\"\n"
                           "  ],\n"
                           "  \"empty\": {}\n"
                           "}\n");
}

}  // namespace
