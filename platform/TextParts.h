// Splitting a text at one separator into its non-empty parts: the components of a path, the
// entries of a list value.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> NonEmptyParts(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}
