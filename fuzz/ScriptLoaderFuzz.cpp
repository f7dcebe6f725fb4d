// libFuzzer target: arbitrary bytes through the tree parser, then the script lookups over
// whatever tree came out, with paths built from the tree and from the input itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ScriptQueries.h"
#include "XmlError.h"
#include "XmlParser.h"

namespace {

const int elementsVisited = 300;
const int pathDepth = 12;

// The next element in document order, or null at the end.
const CXmlElement *Following(const CXmlElement *element)
{
    if (element->firstChild != nullptr)
        return element->firstChild;
    while (element != nullptr) {
        if (element->nextSibling != nullptr)
            return element->nextSibling;
        element = element->parent;
    }
    return nullptr;
}

// The backslash path from the root to element, doubling every other separator.
std::string PathTo(const CXmlElement *element)
{
    std::string path;
    int depth = 0;
    for (; element != nullptr && depth < pathDepth; element = element->parent, depth++)
        path = std::string(element->Name()) + (depth % 2 ? "\\\\" : "\\") + path;
    return path;
}

void AskAbout(const CScriptQueries &queries, const CXmlElement *element)
{
    char small[7];
    char full[ScriptBufferSize];
    queries.FindTopElement(element->Name());
    queries.FindChildElement(element->Name(), element->parent);
    std::string parentPath = PathTo(element->parent);
    queries.FindSection(parentPath.c_str(), element->Name());
    for (const CXmlAttribute *attribute = element->NextAttribute(nullptr); attribute != nullptr;
         attribute = element->NextAttribute(attribute)) {
        CScriptQueries::GetAttribute(element, attribute->Name(), small, 1);
        CScriptQueries::GetAttribute(element, attribute->Name(), small, sizeof small);
        CScriptQueries::GetAttribute(element, attribute->Name(), full, sizeof full);
        queries.GetPathAttribute(parentPath.c_str(), element->Name(), attribute->Name(), small,
                                 sizeof small);
        queries.GetPathAttribute(parentPath.c_str(), element->Name(), attribute->Name(), full,
                                 sizeof full);
    }
    (void)element->Contents();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CXmlParser *parser = CXmlParser::Create();
    if (parser == nullptr)
        return 0;
    const char *bytes = reinterpret_cast<const char *>(data);
    int parsed = 1;
    size_t offset = 0;
    do {
        size_t length = size - offset < CXmlParser::BlockSize ? size - offset
                                                              : CXmlParser::BlockSize;
        int isFinal = offset + length == size;
        parsed = parser->ParseBlock(bytes + offset, length, isFinal);
        offset += length;
    } while (parsed && offset < size);

    if (!parsed) {
        GetXmlErrorText(GetXmlErrorCode());
        parser->ExpatErrorCode();
        parser->ExpatLine();
        parser->ExpatColumn();
        parser->ExpatErrorText();
    }

    // A failed load may leave part of a tree; the lookups must cope with it as well.
    CScriptQueries queries(parser->Document());
    int visited = 0;
    const CXmlElement *root = parser->Document() != nullptr ? parser->Document()->Root() : nullptr;
    for (const CXmlElement *element = root; element != nullptr && visited < elementsVisited;
         element = Following(element), visited++)
        AskAbout(queries, element);

    // The input itself as a path: any bytes, any length, cut at the first zero.
    std::string path(bytes, size);
    char value[ScriptBufferSize];
    queries.FindSection(path.c_str(), "special_files");
    queries.GetPathAttribute(path.c_str(), "item", "name", value, sizeof value);

    delete parser->Document();
    delete parser;
    return 0;
}
