// The layout white space rule for an element's text: what is left once it is trimmed.
#pragma once

#include <cstddef>

struct XmlTextSpan {
    size_t start;
    size_t length;  // 0 when nothing but layout white space was there
};

// The part of text that stays once layout white space is dropped from both of its ends.
XmlTextSpan TrimXmlText(const char *text, size_t length);

// Whether c belongs to the leading run that trimming drops; a form feed does not.
bool IsLeadingXmlSpace(char c);
