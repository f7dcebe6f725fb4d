// Elements and attributes of the tree: creation, linking, text growth, trimming and freeing.
#include "XmlElement.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

bool IsTrailingSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The leading run stops at a form feed: only these five characters are layout before a text.
bool IsLeadingSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v';
}

}  // namespace

char *CopyXmlText(const char *text, size_t length)
{
    char *copy = static_cast<char *>(malloc(length + 1));
    if (copy == nullptr)
        return nullptr;
    if (length > 0)
        memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

CXmlElement *CXmlElement::Create(const char *elementName)
{
    CXmlElement *element = new (std::nothrow) CXmlElement();
    if (element == nullptr)
        return nullptr;
    element->name = CopyXmlText(elementName, strlen(elementName));
    if (element->name == nullptr) {
        delete element;
        return nullptr;
    }
    return element;
}

CXmlElement::~CXmlElement()
{
    CXmlAttribute *attribute = attributes.first;
    while (attribute != nullptr) {
        CXmlAttribute *following = attribute->next;
        free(attribute->name);
        free(attribute->value);
        delete attribute;
        attribute = following;
    }
    free(name);
    free(contents);
}

CXmlElement *CXmlElement::NextChild(const CXmlElement *after) const
{
    return after == nullptr ? firstChild : after->nextSibling;
}

CXmlElement *CXmlElement::FindChild(const char *childName) const
{
    if (childName == nullptr)
        return nullptr;
    for (CXmlElement *child = firstChild; child != nullptr; child = child->nextSibling) {
        if (strcmp(child->name, childName) == 0)
            return child;
    }
    return nullptr;
}

CXmlAttribute *CXmlElement::NextAttribute(const CXmlAttribute *after) const
{
    return after == nullptr ? attributes.first : after->next;
}

void CXmlElement::AppendChild(CXmlElement *child)
{
    child->parent = this;
    child->previousSibling = lastChild;
    child->nextSibling = nullptr;
    if (lastChild != nullptr)
        lastChild->nextSibling = child;
    else
        firstChild = child;
    lastChild = child;
    childCount++;
}

int CXmlElement::AddAttribute(const char *attributeName, const char *attributeValue)
{
    CXmlAttribute *attribute = new (std::nothrow) CXmlAttribute();
    if (attribute == nullptr)
        return 0;
    attribute->name = CopyXmlText(attributeName, strlen(attributeName));
    attribute->value = CopyXmlText(attributeValue, strlen(attributeValue));
    if (attribute->name == nullptr || attribute->value == nullptr) {
        free(attribute->name);
        free(attribute->value);
        delete attribute;
        return 0;
    }
    attribute->previous = attributes.last;
    if (attributes.last != nullptr)
        attributes.last->next = attribute;
    else
        attributes.first = attribute;
    attributes.last = attribute;
    attributes.count++;
    return 1;
}

int CXmlElement::AppendContents(const char *data, size_t length)
{
    size_t needed = contentsLength + length + 1;
    if (needed > contentsCapacity) {
        size_t capacity = contentsCapacity < 16 ? 16 : contentsCapacity;
        while (capacity < needed)
            capacity *= 2;
        char *grown = static_cast<char *>(realloc(contents, capacity));
        if (grown == nullptr)
            return 0;
        contents = grown;
        contentsCapacity = capacity;
    }
    if (length > 0)
        memcpy(contents + contentsLength, data, length);
    contentsLength += length;
    contents[contentsLength] = '\0';
    return 1;
}

void CXmlElement::TrimContents()
{
    if (contents == nullptr)
        return;
    size_t end = contentsLength;
    while (end > 0 && IsTrailingSpace(contents[end - 1]))
        end--;
    size_t start = 0;
    while (start < end && IsLeadingSpace(contents[start]))
        start++;
    if (start == end) {
        free(contents);
        contents = nullptr;
        contentsLength = 0;
        contentsCapacity = 0;
        return;
    }
    memmove(contents, contents + start, end - start);
    contentsLength = end - start;
    contents[contentsLength] = '\0';
}

void FreeElementTree(CXmlElement *top)
{
    // Depth first: descend to a leaf, free it, go on with its next sibling or else its parent,
    // which has become a leaf once its last child is gone.
    CXmlElement *node = top;
    while (node != nullptr) {
        if (node->firstChild != nullptr) {
            node = node->firstChild;
            continue;
        }
        CXmlElement *up = node == top ? nullptr : node->parent;
        CXmlElement *following = node == top ? nullptr : node->nextSibling;
        if (up != nullptr)
            up->firstChild = following;
        delete node;
        node = following != nullptr ? following : up;
    }
}
