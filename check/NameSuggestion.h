// Suggestions for names that are probably misspelt.
#pragma once

#include <string>
#include <vector>

// The known name the text is most likely a misspelling of, or empty.
std::string LikelyMeant(const std::string &text, const std::vector<std::string> &known);

// " (did you mean NAME?)" for the likely name, or empty.
std::string Suggestion(const std::string &text, const std::vector<std::string> &known);
