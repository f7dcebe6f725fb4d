// The script lookups: top-level and child elements, backslash paths and attributes.
#include "ScriptQueries.h"

#include <cstring>

namespace {

// Finds elements and attributes in a parsed script without changing it. WalkPath cuts a backslash
// path into names and gives the first to FindTopElement, which may match the root itself, and each
// further one to FindChild; FindSection and GetPathAttribute then look below the element it
// returns. AttributeValue searches an element's attributes, and GetAttribute copies what it finds
// into the caller's buffer. Case is ignored, for ASCII letters, in attribute names and the root's
// name, while child names must match exactly.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Copies at most size - 1 bytes and always terminates; size is at least 1.
void CopyCut(char *buffer, int size, const char *text)
{
    size_t length = strlen(text);
    size_t room = static_cast<size_t>(size - 1);
    if (length > room)
        length = room;
    memcpy(buffer, text, length);
    buffer[length] = '\0';
}

}  // namespace

bool EqualIgnoringAsciiCase(const char *left, const char *right)
{
    // Testing left alone for its end is enough: if right is shorter, its terminator differs from
    // left's byte and stops the loop. Both must then be at their ends, so "ab" and "abc" are not
    // equal.
    while (*left != '\0' && LowerAscii(*left) == LowerAscii(*right)) {
        left++;
        right++;
    }
    return *left == '\0' && *right == '\0';
}

CXmlElement *CScriptQueries::FindTopElement(const char *name) const
{
    if (document_ == nullptr || document_->root == nullptr || name == nullptr)
        return nullptr;
    CXmlElement *root = document_->root;
    if (EqualIgnoringAsciiCase(root->Name(), name))
        return root;
    return root->FindChild(name);
}

CXmlElement *CScriptQueries::FindChildElement(const char *name, CXmlElement *parent) const
{
    if (parent == nullptr)
        return FindTopElement(name);
    return parent->FindChild(name);
}

CXmlElement *CScriptQueries::WalkPath(const char *path) const
{
    if (path == nullptr)
        return nullptr;
    // The path is cut into names by writing terminators over its backslashes, which needs a copy
    // of our own.
    char copy[ScriptBufferSize];
    CopyCut(copy, ScriptBufferSize, path);

    CXmlElement *element = nullptr;
    bool first = true;
    char *cursor = copy;
    for (;;) {
        while (*cursor == '\\')
            cursor++;
        if (*cursor == '\0')
            break;
        char *piece = cursor;
        while (*cursor != '\0' && *cursor != '\\')
            cursor++;
        // Noted before the terminator is written, which would make every name look like the last.
        bool last = *cursor == '\0';
        *cursor = '\0';
        element = first ? FindTopElement(piece) : element->FindChild(piece);
        first = false;
        if (element == nullptr || last)
            return element;
        cursor++;
    }
    // Reached when only backslashes, or nothing, were left: "a\b\" gives the element b, and an
    // empty path gives null.
    return element;
}

CXmlElement *CScriptQueries::FindSection(const char *path, const char *name) const
{
    CXmlElement *element = WalkPath(path);
    return element != nullptr ? element->FindChild(name) : nullptr;
}

int CScriptQueries::GetAttribute(const CXmlElement *element, const char *name, char *buffer,
                                 int size)
{
    if (buffer == nullptr || size < 1)
        return 0;
    const char *value = AttributeValue(element, name);
    if (value == nullptr)
        return 0;
    CopyCut(buffer, size, value);
    return 1;
}

const char *CScriptQueries::AttributeValue(const CXmlElement *element, const char *name)
{
    if (element == nullptr || name == nullptr)
        return nullptr;
    for (CXmlAttribute *attribute = element->NextAttribute(nullptr); attribute != nullptr;
         attribute = element->NextAttribute(attribute))
        if (EqualIgnoringAsciiCase(attribute->Name(), name))
            return attribute->Value();
    return nullptr;
}

int CScriptQueries::GetPathAttribute(const char *path, const char *childName,
                                     const char *attributeName, char *buffer, int size) const
{
    if (path == nullptr || childName == nullptr || attributeName == nullptr ||
        buffer == nullptr || size < 1)
        return 0;
    CXmlElement *element = WalkPath(path);
    if (element == nullptr)
        return 0;
    CXmlElement *child = element->FindChild(childName);
    if (child == nullptr)
        return 0;
    char value[ScriptBufferSize];
    // GetAttribute leaves its buffer untouched when the attribute is missing, so value is not read
    // then. When path or child leads nowhere, the caller's buffer keeps what it held.
    if (!GetAttribute(child, attributeName, value, ScriptBufferSize)) {
        buffer[0] = '\0';
        return 0;
    }
    CopyCut(buffer, size, value);
    return 1;
}
