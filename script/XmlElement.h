// One element of the script's tree: its name, trimmed text, attributes and linked children.
#pragma once

#include <cstddef>

#include "XmlArena.h"

class CXmlAttribute {
public:
    const char *Name() const { return name; }
    const char *Value() const { return value; }

    char *name = nullptr;
    char *value = nullptr;
    CXmlAttribute *next = nullptr;
    CXmlAttribute *previous = nullptr;
};

struct CXmlAttributeList {
    CXmlAttribute *first = nullptr;
    CXmlAttribute *last = nullptr;
    int count = 0;
};

// Elements, their attributes and texts live in their document's arena and go with it: none is
// freed on its own, and the tree is not changed once it is loaded, which lets equal short texts
// (names above all) be one copy.
class CXmlElement {
public:
    // A new childless element in arena, named with a copy of nameLength bytes of name; null
    // when memory runs out.
    static CXmlElement *Create(CXmlArena &arena, const char *name, size_t nameLength);
    CXmlElement(const CXmlElement &) = delete;
    CXmlElement &operator=(const CXmlElement &) = delete;

    const char *Name() const { return name; }
    // The trimmed character data directly inside the element, null when there is none.
    const char *Contents() const { return contents; }
    int ChildCount() const { return childCount; }
    // The child after the given one, or the first child when none is given.
    CXmlElement *NextChild(const CXmlElement *after) const;
    // The first child whose name equals name byte for byte.
    CXmlElement *FindChild(const char *name) const;
    // The attribute after the given one, or the first when none is given.
    CXmlAttribute *NextAttribute(const CXmlAttribute *after) const;

    // Building, used while the parser reads the text; each returns 0 when memory runs out.
    void AppendChild(CXmlElement *child);
    int AddAttribute(CXmlArena &arena, const char *attributeName, const char *attributeValue);

    char *name = nullptr;
    char *contents = nullptr;
    CXmlAttributeList attributes;
    int childCount = 0;
    CXmlElement *parent = nullptr;
    CXmlElement *firstChild = nullptr;
    CXmlElement *previousSibling = nullptr;
    CXmlElement *nextSibling = nullptr;
    CXmlElement *lastChild = nullptr;

private:
    CXmlElement() = default;
};
