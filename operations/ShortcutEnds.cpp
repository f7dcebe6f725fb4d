// The rule that keeps a search for shortcuts by the end of their target from matching them all.
#include "ShortcutEnds.h"

bool EndNamesAFile(const std::string &end)
{
    size_t separator = end.find_last_of("\\/");
    std::string name = separator == std::string::npos ? end : end.substr(separator + 1);
    if (name.empty())
        return false;
    size_t dot = name.find_last_of('.');
    // A word alone ("exe") is the end of every name that ends so; after a separator it is a
    // whole name.
    if (dot == std::string::npos)
        return separator != std::string::npos;
    // Blanks and dots before the extension name nothing: the system drops them.
    return dot + 1 < name.size() && name.find_first_not_of(". ") < dot;
}
