// Elements and attributes of the tree: creation in the document's arena, linking and lookup.
#include "XmlElement.h"

#include <cstring>
#include <new>

// Builds the tree's elements and attributes in a document's arena and walks them. Create makes an
// element that is not linked yet, AppendChild hangs it at the end of a parent's children, and
// AddAttribute makes and links an attribute in one step. The lists keep the order of appending,
// which the lookups follow, so the first of several equal names is found. Records and texts live
// as long as the arena and are not freed singly.
static_assert(alignof(CXmlElement) <= CXmlArena::PieceAlignment, "arena pieces hold elements");
static_assert(alignof(CXmlAttribute) <= CXmlArena::PieceAlignment, "and attributes");

CXmlElement *CXmlElement::Create(CXmlArena &arena, const char *elementName, size_t nameLength)
{
    char *copy = arena.ShareText(elementName, nameLength);
    if (copy == nullptr)
        return nullptr;
    void *piece = arena.Allocate(sizeof(CXmlElement));
    if (piece == nullptr)
        return nullptr;
    CXmlElement *element = new (piece) CXmlElement();
    element->name = copy;
    return element;
}

CXmlElement *CXmlElement::NextChild(const CXmlElement *after) const
{
    // Null starts the walk; passing each result back in continues it until null comes out.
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

// The child's old links are overwritten, not undone, so it must not already hang in a list.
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
    // Everything is allocated before anything is linked, so a failure returns 0 with the attribute
    // list unchanged. A repeated name is not looked for and simply becomes another entry.
    char *nameCopy = arena.ShareText(attributeName, strlen(attributeName));
    if (nameCopy == nullptr)
        return 0;
    char *valueCopy = arena.ShareText(attributeValue, strlen(attributeValue));
    if (valueCopy == nullptr)
        return 0;
    void *piece = arena.Allocate(sizeof(CXmlAttribute));
    if (piece == nullptr)
        return 0;
    CXmlAttribute *attribute = new (piece) CXmlAttribute();
    attribute->name = nameCopy;
    attribute->value = valueCopy;
    attribute->previous = attributes.last;
    if (attributes.last != nullptr)
        attributes.last->next = attribute;
    else
        attributes.first = attribute;
    attributes.last = attribute;
    attributes.count++;
    return 1;
}
