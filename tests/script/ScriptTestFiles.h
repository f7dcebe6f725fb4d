// What the portable script tests share: scratch files, fixtures, and a flat dump of a tree.
#pragma once

#include <string>

#include "FileBytes.h"
#include "XmlDocument.h"
#include "XmlParser.h"

namespace scripttest {

// A file holding the given bytes in the temporary folder, removed at destruction.
class TempFile {
public:
    explicit TempFile(const std::string &bytes);
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    const std::string &Path() const { return path_; }

private:
    std::string path_;
};

// A text loaded through the file reader into a fresh parser; frees the tree and the parser.
class ParsedScript {
public:
    explicit ParsedScript(const std::string &text, int ignoreWhitespace = 1);
    ~ParsedScript();
    ParsedScript(const ParsedScript &) = delete;
    ParsedScript &operator=(const ParsedScript &) = delete;
    int Loaded() const { return loaded_; }
    CXmlParser *Parser() const { return parser_; }
    CXmlDocument *Document() const { return parser_ != nullptr ? parser_->Document() : nullptr; }
    CXmlElement *Root() const { return Document() != nullptr ? Document()->Root() : nullptr; }

private:
    CXmlParser *parser_;
    int loaded_;
};

// The path of a file in tests/fixtures, in the form the test program's platform opens.
std::string FixturePath(const std::string &name);

// Every element in document order, one line each: depth, name, attributes and contents, and
// the child count. Walked with a loop, so deep trees are fine.
std::string DumpTree(const CXmlDocument *document);

// Checks every link of the tree (parent, siblings, first and last child, child count);
// gives the first inconsistency found, or an empty text.
std::string CheckLinks(const CXmlDocument *document);

}  // namespace scripttest
