// The tree parser: Expat's handlers, and the block reader that feeds Expat from a file.
#include "XmlParser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "XmlError.h"
#include "XmlText.h"

namespace {

// Room for the nesting of any ordinary script before the first growth.
const size_t openElementsReserved = 64;
// The doubling in AppendText starts here: a capacity of 0 stays 0 however often it is doubled.
const size_t firstTextCapacity = 256;

}  // namespace

CXmlParser *CXmlParser::Create()
{
    CXmlParser *parser = new (std::nothrow) CXmlParser();
    if (parser == nullptr) {
        SetXmlErrorCode(XML_TREE_OUT_OF_MEMORY);
        return nullptr;
    }
    // Only reserve can throw here. The exception becomes a code and a null result, so Create
    // reports every failure alike.
    try {
        parser->openElements.reserve(openElementsReserved);
    } catch (const std::bad_alloc &) {
        // The destructor accepts a parser without an Expat parser, because expatParser is still
        // null on this path.
        delete parser;
        SetXmlErrorCode(XML_TREE_OUT_OF_MEMORY);
        return nullptr;
    }
    // With no encoding given, Expat goes by the document's own declaration or byte order mark, and
    // by UTF-8 without them.
    parser->expatParser = XML_ParserCreate(nullptr);
    if (parser->expatParser == nullptr) {
        delete parser;
        SetXmlErrorCode(XML_TREE_OUT_OF_MEMORY);
        return nullptr;
    }
    XML_SetElementHandler(parser->expatParser, OnStartElement, OnEndElement);
    XML_SetCharacterDataHandler(parser->expatParser, OnCharacterData);
    XML_SetXmlDeclHandler(parser->expatParser, OnXmlDeclaration);
    // Expat hands this pointer to each handler as its first argument, and the static handlers cast
    // it back to reach the object.
    XML_SetUserData(parser->expatParser, parser);
    parser->ignoreWhitespace = 1;
    return parser;
}

CXmlParser::~CXmlParser()
{
    if (expatParser != nullptr)
        XML_ParserFree(expatParser);
    ::operator delete(textBuffer);
}

int CXmlParser::LoadFile(const char *path)
{
    FILE *file = fopen(path, "rb");
    if (file == nullptr) {
        SetXmlErrorCode(XML_TREE_IO_ERROR);
        return 0;
    }
    char *block = static_cast<char *>(malloc(BlockSize));
    if (block == nullptr) {
        fclose(file);
        SetXmlErrorCode(XML_TREE_OUT_OF_MEMORY);
        return 0;
    }
    int result = 1;
    for (;;) {
        // A file of exactly 10000 bytes fills two reads without reaching its end; the third reads
        // 0 bytes, sees the end and sends an empty final block. An empty file sends just that
        // final block, which Expat rejects for having no root.
        size_t length = fread(block, 1, BlockSize, file);
        // Asked before the end of file, so that a broken read is never passed to Expat as the end
        // of the document.
        if (ferror(file)) {
            SetXmlErrorCode(XML_TREE_IO_ERROR);
            result = 0;
            break;
        }
        int isFinal = feof(file) ? 1 : 0;
        if (!ParseBlock(block, length, isFinal)) {
            result = 0;
            break;
        }
        if (isFinal)
            break;
    }
    free(block);
    fclose(file);
    return result;
}

int CXmlParser::ParseBlock(const char *data, size_t length, int isFinal)
{
    if (XML_Parse(expatParser, data, static_cast<int>(length), isFinal) == XML_STATUS_ERROR) {
        // A handler that stopped Expat makes XML_Parse fail just as bad markup does; only the flag
        // tells the two apart.
        SetXmlErrorCode(outOfMemory ? XML_TREE_OUT_OF_MEMORY : XML_TREE_EXPAT_ERROR);
        return 0;
    }
    return 1;
}

int CXmlParser::ExpatErrorCode() const
{
    return static_cast<int>(XML_GetErrorCode(expatParser));
}

int CXmlParser::ExpatLine() const
{
    return static_cast<int>(XML_GetCurrentLineNumber(expatParser));
}

int CXmlParser::ExpatColumn() const
{
    return static_cast<int>(XML_GetCurrentColumnNumber(expatParser));
}

const char *CXmlParser::ExpatErrorText() const
{
    const XML_LChar *text = XML_ErrorString(XML_GetErrorCode(expatParser));
    // XML_ErrorString gives null when there is no error to name; callers get an empty string and
    // need no check.
    return text != nullptr ? text : "";
}

int CXmlParser::EnsureDocument()
{
    // The start tag handler and the declaration handler both call this, so whichever comes first
    // creates the document and the other finds it.
    if (tree == nullptr)
        tree = new (std::nothrow) CXmlDocument();
    return tree != nullptr;
}

void CXmlParser::FailOutOfMemory()
{
    outOfMemory = 1;
    // XML_FALSE makes the stop final. Expat may still deliver a handler call or two before
    // XML_Parse returns, which is why the handlers test outOfMemory themselves.
    XML_StopParser(expatParser, XML_FALSE);
}

int CXmlParser::AppendText(const char *data, size_t length)
{
    // textLength never exceeds textCapacity, so this subtraction cannot wrap, while a sum with
    // length could.
    if (length > textCapacity - textLength) {
        size_t capacity = textCapacity < firstTextCapacity ? firstTextCapacity : textCapacity;
        // With 200 bytes held in 256 and 400 more to add, 256 leaves 56 and 512 leaves 312, so the
        // capacity becomes 1024. The test inside gives up before doubling would overflow.
        while (capacity - textLength < length) {
            if (capacity > static_cast<size_t>(-1) / 2)
                return 0;
            capacity *= 2;
        }
        // Without exceptions, like every allocation of the tree, so a failure is reported.
        char *grown = static_cast<char *>(::operator new(capacity, std::nothrow));
        if (grown == nullptr)
            return 0;
        if (textLength > 0)
            memcpy(grown, textBuffer, textLength);
        ::operator delete(textBuffer);
        textBuffer = grown;
        textCapacity = capacity;
    }
    memcpy(textBuffer + textLength, data, length);
    textLength += length;
    return 1;
}

void CXmlParser::StartElement(const XML_Char *elementName, const XML_Char **pairs)
{
    if (outOfMemory)
        return;
    if (!EnsureDocument()) {
        FailOutOfMemory();
        return;
    }
    CXmlElement *element = CXmlElement::Create(tree->arena, elementName, strlen(elementName));
    if (element == nullptr) {
        FailOutOfMemory();
        return;
    }
    // One line is kept per element created, so the vector's order is that of the start tags.
    if (startLines != nullptr) {
        try {
            startLines->push_back(static_cast<int>(XML_GetCurrentLineNumber(expatParser)));
        } catch (const std::bad_alloc &) {
            FailOutOfMemory();
            return;
        }
    }
    if (tree->root != nullptr && current != nullptr) {
        try {
            // The parent is put aside with its text start, so that EndElement can take it up again
            // where it stopped.
            openElements.push_back(COpenElement{current, currentTextStart});
        } catch (const std::bad_alloc &) {
            FailOutOfMemory();
            return;
        }
        current->AppendChild(element);
    } else if (tree->root == nullptr) {
        tree->root = element;
    } else {
        // Expat itself never delivers a second root.
        FailOutOfMemory();
        return;
    }
    current = element;
    // In <a>ab<b>cd</b>ef</a>, b starts at 2. Its end tag copies "cd" and sets the length back to
    // 2, so "ef" lands behind "ab" and a ends with "abef".
    currentTextStart = textLength;
    // Expat passes names and values alternately and ends the array with a null.
    for (int i = 0; pairs[i] != nullptr && pairs[i + 1] != nullptr; i += 2) {
        if (!element->AddAttribute(tree->arena, pairs[i], pairs[i + 1])) {
            FailOutOfMemory();
            return;
        }
    }
}

void CXmlParser::EndElement()
{
    if (current == nullptr)
        return;
    // The element's text moves from the buffer into the arena, trimmed when asked to be.
    if (!outOfMemory && textLength > currentTextStart) {
        XmlTextSpan kept{currentTextStart, textLength - currentTextStart};
        if (ignoreWhitespace) {
            kept = TrimXmlText(textBuffer + currentTextStart, textLength - currentTextStart);
            // TrimXmlText counts from the text it was given; adding the element's start makes it
            // an offset into the whole buffer.
            kept.start += currentTextStart;
        }
        // An element with nothing left after trimming keeps its null contents.
        if (kept.length > 0) {
            current->contents = tree->arena.CopyText(textBuffer + kept.start, kept.length);
            if (current->contents == nullptr)
                FailOutOfMemory();
        }
    }
    // Done even after a failure, so the buffer and the stack of open elements stay in step.
    textLength = currentTextStart;
    if (openElements.empty()) {
        current = nullptr;
        currentTextStart = 0;
    } else {
        current = openElements.back().element;
        currentTextStart = openElements.back().textStart;
        openElements.pop_back();
    }
}

void CXmlParser::CharacterData(const XML_Char *data, int length)
{
    // Expat may split one text over several calls, so each call only appends. Text outside the
    // root has no current element and is dropped.
    if (current == nullptr || outOfMemory || length <= 0)
        return;
    size_t count = static_cast<size_t>(length);
    // Layout white space before any other text would be trimmed away at the end tag whatever
    // follows it, so it never enters the buffer: the white space between children costs nothing.
    if (ignoreWhitespace && textLength == currentTextStart) {
        // This run stops at a form feed. One that leads the text is therefore kept, as TrimXmlText
        // would keep it.
        while (count > 0 && IsLeadingXmlSpace(*data)) {
            data++;
            count--;
        }
        if (count == 0)
            return;
    }
    if (!AppendText(data, count))
        FailOutOfMemory();
}

void CXmlParser::XmlDeclaration(const XML_Char *xmlVersion, const XML_Char *xmlEncoding)
{
    if (outOfMemory)
        return;
    if (!EnsureDocument()) {
        FailOutOfMemory();
        return;
    }
    if (xmlVersion != nullptr && tree->version == nullptr)
        tree->version = tree->arena.CopyText(xmlVersion, strlen(xmlVersion));
    if (xmlEncoding != nullptr && tree->encoding == nullptr)
        tree->encoding = tree->arena.CopyText(xmlEncoding, strlen(xmlEncoding));
    // Checked after both copies: a value that was given but is still null here means that its copy
    // failed.
    if ((xmlVersion != nullptr && tree->version == nullptr) ||
        (xmlEncoding != nullptr && tree->encoding == nullptr))
        FailOutOfMemory();
}

void XMLCALL CXmlParser::OnStartElement(void *userData, const XML_Char *elementName,
                                        const XML_Char **pairs)
{
    static_cast<CXmlParser *>(userData)->StartElement(elementName, pairs);
}

void XMLCALL CXmlParser::OnEndElement(void *userData, const XML_Char *)
{
    static_cast<CXmlParser *>(userData)->EndElement();
}

void XMLCALL CXmlParser::OnCharacterData(void *userData, const XML_Char *data, int length)
{
    static_cast<CXmlParser *>(userData)->CharacterData(data, length);
}

void XMLCALL CXmlParser::OnXmlDeclaration(void *userData, const XML_Char *xmlVersion,
                                          const XML_Char *xmlEncoding, int)
{
    static_cast<CXmlParser *>(userData)->XmlDeclaration(xmlVersion, xmlEncoding);
}
