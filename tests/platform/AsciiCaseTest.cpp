// Script keywords compared in ASCII lower case, without a lowered copy.
#include <gtest/gtest.h>

#include <string>

#include "AsciiCase.h"

namespace {

TEST(AsciiCase, LowersToComparesWholeTextsInAsciiLowerCase)
{
    struct Case {
        std::string text;
        const char *lower;
        bool equal;
    } const cases[] = {
        {"app_path", "app_path", true},
        {"App_PATH", "app_path", true},
        {"", "", true},
        {"", "app_path", false},
        {"app", "app_path", false},
        {"app_path_x", "app_path", false},
        {"app_pat", "app_path", false},
        // Only ASCII letters fold: no code page's letters, no "_" for "-".
        {"APP-PATH", "app_path", false},
        {"\xC4pp", "\xE4pp", false},
        // A text holding a zero byte is not the shorter keyword it starts with.
        {std::string("app\0x", 5), "app", false},
    };
    for (const Case &test : cases)
        EXPECT_EQ(test.equal, LowersTo(test.text, test.lower)) << test.lower;
}

}  // namespace
