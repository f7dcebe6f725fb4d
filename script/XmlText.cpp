// Trimming an element's text: the trailing run is taken first, then the leading one.
#include "XmlText.h"

namespace {

bool IsTrailingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// The leading run stops at a form feed: only these five characters are layout before a text.
bool IsLeadingXmlSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v';
}

XmlTextSpan TrimXmlText(const char *text, size_t length)
{
    size_t end = length;
    while (end > 0 && IsTrailingSpace(text[end - 1]))
        end--;
    size_t start = 0;
    while (start < end && IsLeadingXmlSpace(text[start]))
        start++;
    return XmlTextSpan{start, end - start};
}
