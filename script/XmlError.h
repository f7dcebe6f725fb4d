// The tree layer's per-thread error code and the text that explains each code.
#pragma once

#include <string>

enum XmlErrorCode {
    XML_TREE_NO_ERROR = 0,
    XML_TREE_OUT_OF_MEMORY = 1,
    XML_TREE_IO_ERROR = 2,
    XML_TREE_CALLBACK_ERROR = 3,
    XML_TREE_EXPAT_ERROR = 4
};

// The code of the calling thread; it keeps the last failure until another one replaces it.
int GetXmlErrorCode();
void SetXmlErrorCode(int code);

// The explanation of a code; codes the layer does not know are named by their number.
std::string GetXmlErrorText(int code);
