// A parsed script: the root element, with the XML declaration's texts kept beside it.
#pragma once

#include "XmlElement.h"

class CXmlDocument {
public:
    CXmlDocument() = default;
    // Frees the whole tree, however deep, without recursion.
    ~CXmlDocument();
    CXmlDocument(const CXmlDocument &) = delete;
    CXmlDocument &operator=(const CXmlDocument &) = delete;

    CXmlElement *Root() const { return root; }

    CXmlElement *root = nullptr;
    // From the XML declaration; kept, never read.
    char *version = nullptr;
    char *encoding = nullptr;
};
