// Lower case for script keywords and names: ASCII letters only, so that no code page or locale
// changes what a keyword means.
#pragma once

#include <string>

inline std::string AsciiLowered(const std::string &text)
{
    std::string lowered = text;
    for (char &c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

// True when the text in lower case is lower, which is lower case already: a lookup in a table
// of keywords, asked for every item, without making the lowered copy.
inline bool LowersTo(const std::string &text, const char *lower)
{
    size_t at = 0;
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (lower[at] == '\0' || lower[at] != c)
            return false;
    }
    return lower[at] == '\0';
}
