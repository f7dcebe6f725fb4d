// The five lookups the engine asks of a loaded script, over a read-only document.
#pragma once

#include "XmlDocument.h"

// Every attribute value and lookup path passes through a buffer of this size, so at most
// ScriptBufferSize - 1 bytes of either are used.
const int ScriptBufferSize = 1024;

class CScriptQueries {
public:
    explicit CScriptQueries(const CXmlDocument *document) : document_(document) {}

    // The root when its name equals name ignoring ASCII case, else the root's first child
    // named exactly name.
    CXmlElement *FindTopElement(const char *name) const;
    // The first child of parent named exactly name; FindTopElement without a parent.
    CXmlElement *FindChildElement(const char *name, CXmlElement *parent) const;
    // The element a backslash path leads to, or null; runs of backslashes are one separator.
    CXmlElement *WalkPath(const char *path) const;
    // The first child named exactly name of the element path leads to.
    CXmlElement *FindSection(const char *path, const char *name) const;
    // The first attribute whose name equals name ignoring ASCII case, copied cut to size - 1
    // bytes: 1 found, 0 not (buffer untouched).
    static int GetAttribute(const CXmlElement *element, const char *name, char *buffer, int size);
    // The value of the element's attribute of that name (compared as GetAttribute compares
    // it), whole and where it lies in the tree; null when there is none.
    static const char *AttributeValue(const CXmlElement *element, const char *name);
    // An attribute of the child childName of the element path leads to: 1 found; 0 not, with
    // buffer emptied when the child exists but lacks the attribute.
    int GetPathAttribute(const char *path, const char *childName, const char *attributeName,
                         char *buffer, int size) const;

private:
    const CXmlDocument *document_;
};

// Equality of two texts when ASCII letters are compared without case; other bytes as they are.
bool EqualIgnoringAsciiCase(const char *left, const char *right);
