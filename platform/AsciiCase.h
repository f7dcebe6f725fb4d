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
