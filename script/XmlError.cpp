// The tree layer's per-thread error code and its texts.
#include "XmlError.h"

#include <cstdio>

namespace {

// Each thread that loads a script reads back the failure of its own load.
thread_local int threadErrorCode = XML_TREE_NO_ERROR;

}  // namespace

int GetXmlErrorCode()
{
    return threadErrorCode;
}

void SetXmlErrorCode(int code)
{
    threadErrorCode = code;
}

std::string GetXmlErrorText(int code)
{
    switch (code) {
    case XML_TREE_NO_ERROR:
        return "No error";
    case XML_TREE_OUT_OF_MEMORY:
        return "Out of memory";
    case XML_TREE_IO_ERROR:
        return "Input/Output error";
    case XML_TREE_CALLBACK_ERROR:
        return "Callback error";
    case XML_TREE_EXPAT_ERROR:
        return "Internal Expat parser error";
    default: {
        char text[48];
        snprintf(text, sizeof text, "Unknown error code (%d)", code);
        return text;
    }
    }
}
