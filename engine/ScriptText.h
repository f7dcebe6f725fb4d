// The script's values as the operations hand them to the system: whole, and in the ANSI code
// page (the tree holds UTF-8, the system's "A" calls read that code page).
#pragma once

#include <string>

enum ScriptValueFit {
    kValueFits,
    // Cut short, a path or key could name one of its own ancestors.
    kValueTooLong,
    // A character the ANSI code page cannot hold: any stand-in would name something else.
    kValueNotInCodePage,
};

// A value as read through a buffer of ScriptBufferSize + 1 bytes; text is what the system gets
// when it fits. platformId is the family the tool runs on.
ScriptValueFit ScriptValueForSystem(const char *value, int platformId, std::string &text);

// Why a value does not fit, to follow "its <attribute>": "is longer than 1023 bytes".
std::string ScriptValueFault(ScriptValueFit fit);

// A text that is only shown (the rows, the log): a character the code page lacks shows as its
// stand-in.
std::string ScriptTextForDisplay(const char *text, int platformId);
