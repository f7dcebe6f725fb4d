// A parsed script: the root element, with the XML declaration's texts kept beside it.
#pragma once

#include "XmlArena.h"
#include "XmlElement.h"

class CXmlDocument {
public:
    CXmlDocument() = default;
    // Frees the whole tree, however deep, with its arena: no element is visited.
    ~CXmlDocument() = default;
    CXmlDocument(const CXmlDocument &) = delete;
    CXmlDocument &operator=(const CXmlDocument &) = delete;

    CXmlElement *Root() const { return root; }

    // Holds every element, attribute and text of this document.
    CXmlArena arena;
    CXmlElement *root = nullptr;
    // From the XML declaration; kept, never read.
    char *version = nullptr;
    char *encoding = nullptr;
};
