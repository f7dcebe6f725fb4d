// The tree parser: Expat's handlers build a CXmlDocument while a file is read in blocks.
#pragma once

#include <expat.h>

#include <cstddef>
#include <vector>

#include "XmlDocument.h"

class CXmlParser {
public:
    // Bytes handed to Expat per read of the file.
    static constexpr int BlockSize = 5000;

    // A parser ready for one document; null (error code 1) when memory runs out.
    static CXmlParser *Create();
    // Frees the Expat parser and its text buffer. The document it built is not freed: whoever
    // took it frees it.
    ~CXmlParser();
    CXmlParser(const CXmlParser &) = delete;
    CXmlParser &operator=(const CXmlParser &) = delete;

    void SetIgnoreWhitespace(int ignore) { ignoreWhitespace = ignore; }
    // Where the line of each start tag goes, in document order, for a caller that names the
    // lines of what it finds; null (the default) keeps none.
    void KeepStartLines(std::vector<int> *lines) { startLines = lines; }

    // Reads the file in blocks of BlockSize bytes into the tree: 1 parsed, 0 failed with the
    // thread's error code set (2 cannot open or read, 4 Expat rejected the text, 1 no memory).
    int LoadFile(const char *path);
    // Hands one block to Expat, isFinal set for the last; 1 accepted, 0 failed as above.
    int ParseBlock(const char *data, size_t length, int isFinal);

    // The tree built so far: null before the first start tag or the XML declaration.
    CXmlDocument *Document() const { return tree; }

    // Where and why Expat stopped, as Expat reports it.
    int ExpatErrorCode() const;
    int ExpatLine() const;
    int ExpatColumn() const;
    const char *ExpatErrorText() const;

    // An element whose end tag is still to come, with where its text starts in the buffer.
    struct COpenElement {
        CXmlElement *element;
        size_t textStart;
    };

    XML_Parser expatParser = nullptr;
    CXmlDocument *tree = nullptr;
    CXmlElement *current = nullptr;
    size_t currentTextStart = 0;
    // The elements around the current one, innermost last.
    std::vector<COpenElement> openElements;
    int ignoreWhitespace = 1;
    std::vector<int> *startLines = nullptr;

    // The texts of the open elements, outermost first. A child's text always follows its
    // parent's, and leaves the buffer at its end tag for the arena, so a parent's text goes on
    // where it stopped. Growing by doubling keeps a long text linear.
    char *textBuffer = nullptr;
    size_t textLength = 0;
    size_t textCapacity = 0;

private:
    CXmlParser() = default;
    int EnsureDocument();
    void StartElement(const XML_Char *elementName, const XML_Char **pairs);
    void EndElement();
    void CharacterData(const XML_Char *data, int length);
    void XmlDeclaration(const XML_Char *xmlVersion, const XML_Char *xmlEncoding);
    // A handler that cannot allocate stops Expat; the load then reports "Out of memory".
    void FailOutOfMemory();
    int AppendText(const char *data, size_t length);

    static void XMLCALL OnStartElement(void *userData, const XML_Char *elementName,
                                       const XML_Char **pairs);
    static void XMLCALL OnEndElement(void *userData, const XML_Char *elementName);
    static void XMLCALL OnCharacterData(void *userData, const XML_Char *data, int length);
    static void XMLCALL OnXmlDeclaration(void *userData, const XML_Char *xmlVersion,
                                         const XML_Char *xmlEncoding, int standalone);

    int outOfMemory = 0;
};
