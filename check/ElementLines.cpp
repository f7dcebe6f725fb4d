// The lines of a script's elements: paired with the tree in document order, from the loader or
// from a second pass of Expat that notes the line of each start tag.
#include "ElementLines.h"

#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "XmlDocument.h"

namespace {

const size_t kBlockSize = 5000;

struct LineCollector {
    XML_Parser parser;
    std::vector<int> lines;
};

void XMLCALL OnStartTag(void *userData, const XML_Char *, const XML_Char **)
{
    LineCollector *collector = static_cast<LineCollector *>(userData);
    collector->lines.push_back(static_cast<int>(XML_GetCurrentLineNumber(collector->parser)));
}

// Owns the file of one pass.
class CInputFile {
public:
    explicit CInputFile(const std::string &path) : file_(fopen(path.c_str(), "rb")) {}
    ~CInputFile()
    {
        if (file_ != nullptr)
            fclose(file_);
    }
    CInputFile(const CInputFile &) = delete;
    CInputFile &operator=(const CInputFile &) = delete;
    FILE *Get() const { return file_; }

private:
    FILE *file_;
};

// Owns the parser of one pass.
class CLineParser {
public:
    CLineParser() : parser_(XML_ParserCreate(nullptr)) {}
    ~CLineParser()
    {
        if (parser_ != nullptr)
            XML_ParserFree(parser_);
    }
    CLineParser(const CLineParser &) = delete;
    CLineParser &operator=(const CLineParser &) = delete;
    XML_Parser Get() const { return parser_; }

private:
    XML_Parser parser_;
};

// The elements of one tree live in blocks of their own: only std::less orders such pointers.
bool ByElement(const std::pair<const CXmlElement *, int> &a,
               const std::pair<const CXmlElement *, int> &b)
{
    return std::less<const CXmlElement *>()(a.first, b.first);
}

}  // namespace

std::vector<int> ReadStartTagLines(const std::string &path)
{
    CInputFile file(path);
    CLineParser parser;
    if (file.Get() == nullptr || parser.Get() == nullptr)
        return std::vector<int>();
    LineCollector collector;
    collector.parser = parser.Get();
    XML_SetUserData(parser.Get(), &collector);
    XML_SetStartElementHandler(parser.Get(), OnStartTag);

    std::vector<char> block(kBlockSize);
    for (;;) {
        size_t read = fread(block.data(), 1, block.size(), file.Get());
        if (ferror(file.Get()))
            return std::vector<int>();
        int isFinal = feof(file.Get()) ? 1 : 0;
        if (XML_Parse(parser.Get(), block.data(), static_cast<int>(read), isFinal) ==
            XML_STATUS_ERROR)
            return std::vector<int>();
        if (isFinal)
            break;
    }
    return collector.lines;
}

CElementLines::CElementLines(const std::string &path, const CXmlDocument *document)
{
    if (document != nullptr && document->Root() != nullptr)
        Pair(document, ReadStartTagLines(path));
}

CElementLines::CElementLines(const CXmlDocument *document, const std::vector<int> &lines)
{
    Pair(document, lines);
}

void CElementLines::Pair(const CXmlDocument *document, const std::vector<int> &lines)
{
    if (document == nullptr || document->Root() == nullptr)
        return;
    // The tree was built from the start tags in the same order: a walk in document order
    // meets its elements in the order the lines were noted. The walk is a loop, not a
    // recursion, so a deeply nested script cannot exhaust the stack.
    std::vector<std::pair<const CXmlElement *, int>> paired;
    paired.reserve(lines.size());
    size_t index = 0;
    const CXmlElement *element = document->Root();
    while (element != nullptr) {
        if (index >= lines.size())
            return;
        paired.push_back(std::make_pair(element, lines[index++]));
        if (element->firstChild != nullptr) {
            element = element->firstChild;
            continue;
        }
        while (element != nullptr && element->nextSibling == nullptr)
            element = element->parent;
        if (element != nullptr)
            element = element->nextSibling;
    }
    if (index != lines.size())
        return;
    std::less<const CXmlElement *> before;
    for (size_t at = 0; at < paired.size(); ++at) {
        if (at == 0 || !before(paired[at - 1].first, paired[at].first))
            stretches_.push_back({paired[at].first, paired[at].first, at, at});
        stretches_.back().highest = paired[at].first;
        stretches_.back().end = at + 1;
    }
    lines_.swap(paired);
}

int CElementLines::LineOf(const CXmlElement *element) const
{
    std::less<const CXmlElement *> before;
    for (const Stretch &stretch : stretches_) {
        if (before(element, stretch.lowest) || before(stretch.highest, element))
            continue;
        std::vector<std::pair<const CXmlElement *, int>>::const_iterator found = std::lower_bound(
            lines_.begin() + static_cast<std::ptrdiff_t>(stretch.begin),
            lines_.begin() + static_cast<std::ptrdiff_t>(stretch.end), std::make_pair(element, 0),
            ByElement);
        if (found != lines_.begin() + static_cast<std::ptrdiff_t>(stretch.end) &&
            found->first == element)
            return found->second;
    }
    return 0;
}
