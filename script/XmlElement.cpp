// Elements and attributes of the tree: creation in the document's arena, linking and lookup.
#include "XmlElement.h"

#include <cstring>
#include <new>

static_assert(alignof(CXmlElement) <= CXmlArena::PieceAlignment, "arena pieces hold elements");
static_assert(alignof(CXmlAttribute) <= CXmlArena::PieceAlignment, "and attributes");

CXmlElement *CXmlElement::Create(CXmlArena &arena, const char *elementName, size_t nameLength)
{
    // The name follows the element in the same piece: one bump instead of two.
    if (nameLength >= static_cast<size_t>(-1) - sizeof(CXmlElement))
        return nullptr;
    void *piece = arena.Allocate(sizeof(CXmlElement) + nameLength + 1);
    if (piece == nullptr)
        return nullptr;
    CXmlElement *element = new (piece) CXmlElement();
    element->name = static_cast<char *>(piece) + sizeof(CXmlElement);
    memcpy(element->name, elementName, nameLength);
    element->name[nameLength] = '\0';
    return element;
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

int CXmlElement::AddAttribute(CXmlArena &arena, const char *attributeName,
                              const char *attributeValue)
{
    // The record, its name and its value in one piece.
    size_t nameLength = strlen(attributeName);
    size_t valueLength = strlen(attributeValue);
    size_t room = static_cast<size_t>(-1) - sizeof(CXmlAttribute) - 2;
    if (nameLength > room || valueLength > room - nameLength)
        return 0;
    void *piece = arena.Allocate(sizeof(CXmlAttribute) + nameLength + valueLength + 2);
    if (piece == nullptr)
        return 0;
    CXmlAttribute *attribute = new (piece) CXmlAttribute();
    attribute->name = static_cast<char *>(piece) + sizeof(CXmlAttribute);
    memcpy(attribute->name, attributeName, nameLength + 1);
    attribute->value = attribute->name + nameLength + 1;
    memcpy(attribute->value, attributeValue, valueLength + 1);
    attribute->previous = attributes.last;
    if (attributes.last != nullptr)
        attributes.last->next = attribute;
    else
        attributes.first = attribute;
    attributes.last = attribute;
    attributes.count++;
    return 1;
}
