// The one place where the script's UTF-8 becomes the system's ANSI code page.
#include "ScriptText.h"

#include <windows.h>

#include <cstring>

#include "AnsiText.h"
#include "ScriptQueries.h"

ScriptValueFit ScriptValueForSystem(const char *value, int platformId, std::string &text)
{
    text.clear();
    const char *given = value != nullptr ? value : "";
    size_t length = strlen(given);
    if (length > static_cast<size_t>(ScriptBufferSize - 1))
        return kValueTooLong;
    if (!Utf8ToAnsi(given, length, platformId, text)) {
        text.clear();
        return kValueNotInCodePage;
    }
    return kValueFits;
}

std::string ScriptValueFault(ScriptValueFit fit)
{
    switch (fit) {
    case kValueTooLong:
        return "is longer than " + std::to_string(ScriptBufferSize - 1) + " bytes";
    case kValueNotInCodePage:
        return "has a character that code page " + std::to_string(GetACP()) + " lacks";
    case kValueFits:
        break;
    }
    return "fits";
}

std::string ScriptTextForDisplay(const char *text, int platformId)
{
    const char *given = text != nullptr ? text : "";
    std::string shown;
    // A stand-in is fine on a row; a text that cannot be converted at all shows as it came.
    Utf8ToAnsi(given, platformId, shown);
    return shown.empty() ? std::string(given) : shown;
}
