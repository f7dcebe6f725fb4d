// One element of the script's tree: its name, trimmed text, attributes and linked children.
#pragma once

#include <cstddef>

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

class CXmlElement {
public:
    // A new childless element named with a private copy of name; null when memory runs out.
    static CXmlElement *Create(const char *name);
    // Frees the element's own texts and attributes; its children are freed by FreeElementTree.
    ~CXmlElement();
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
    int AddAttribute(const char *attributeName, const char *attributeValue);
    int AppendContents(const char *data, size_t length);
    // Drops layout white space around the text, and the text itself when nothing else is left.
    void TrimContents();

    char *name = nullptr;
    char *contents = nullptr;
    CXmlAttributeList attributes;
    int childCount = 0;
    CXmlElement *parent = nullptr;
    CXmlElement *firstChild = nullptr;
    CXmlElement *previousSibling = nullptr;
    CXmlElement *nextSibling = nullptr;
    CXmlElement *lastChild = nullptr;
    // Character data arrives in many pieces; growing by doubling keeps a long text linear.
    size_t contentsLength = 0;
    size_t contentsCapacity = 0;

private:
    CXmlElement() = default;
};

// Frees an element and everything below it. It walks the tree with a loop, not recursion, so
// however deep the script nests, freeing it never runs out of stack.
void FreeElementTree(CXmlElement *top);

// A private zero-terminated copy of length bytes of text; null when memory runs out.
char *CopyXmlText(const char *text, size_t length);
