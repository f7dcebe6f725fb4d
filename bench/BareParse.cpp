/*
 * Feeds a file to Expat block by block until its end or the first parse error, then releases
 * parser, block and file on one common path. The optional handlers are empty, so they add only the
 * cost of the calls.
 */
#include "BareParse.h"

#include <expat.h>

#include <cstdio>
#include <cstdlib>

#include "XmlParser.h"

namespace {

void XMLCALL IgnoreStart(void *, const XML_Char *, const XML_Char **) {}
void XMLCALL IgnoreEnd(void *, const XML_Char *) {}
void XMLCALL IgnoreText(void *, const XML_Char *, int) {}

}  // namespace

bool BareExpatParse(const char *path, bool withHandlers)
{
    FILE *file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    XML_Parser parser = XML_ParserCreate(nullptr);
    char *block = static_cast<char *>(malloc(CXmlParser::BlockSize));
    bool ok = parser != nullptr && block != nullptr;
    if (ok && withHandlers) {
        XML_SetElementHandler(parser, IgnoreStart, IgnoreEnd);
        XML_SetCharacterDataHandler(parser, IgnoreText);
    }
    while (ok) {
        size_t length = fread(block, 1, CXmlParser::BlockSize, file);
        // The last block goes in even when empty: isFinal makes Expat reject a document that stops
        // short.
        int isFinal = feof(file) ? 1 : 0;
        if (XML_Parse(parser, block, static_cast<int>(length), isFinal) == XML_STATUS_ERROR)
            ok = false;
        if (isFinal)
            break;
    }
    free(block);
    if (parser != nullptr)
        XML_ParserFree(parser);
    fclose(file);
    return ok;
}
