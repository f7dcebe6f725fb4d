// The line of every element of a loaded script: kept by the loader where the caller asked for
// them, or read by a second pass of the parser, so the tree the dialog uses carries nothing
// extra.
#pragma once

#include <string>
#include <utility>
#include <vector>

class CXmlDocument;
class CXmlElement;

class CElementLines {
public:
    // Parses the file again and pairs the start tags, in document order, with the elements of
    // the document built from the same file. Without a match every line reads 0.
    CElementLines(const std::string &path, const CXmlDocument *document);
    // Pairs the start-tag lines the loader kept with the elements of the document it built.
    CElementLines(const CXmlDocument *document, const std::vector<int> &lines);

    // The line of the element's start tag; 0 when unknown.
    int LineOf(const CXmlElement *element) const;

private:
    void Pair(const CXmlDocument *document, const std::vector<int> &lines);

    // Each element with its line, in document order: one block for every element of a large
    // script.
    std::vector<std::pair<const CXmlElement *, int>> lines_;
    // The stretches of lines_ whose elements rise in address, each searched by halves. The
    // elements of one arena block come in rising addresses, so there are about as many
    // stretches as blocks, and no sort of the whole is needed.
    struct Stretch {
        const CXmlElement *lowest;
        const CXmlElement *highest;
        size_t begin;
        size_t end;
    };
    std::vector<Stretch> stretches_;
};

// The start-tag lines of a file in document order; empty when the file cannot be parsed.
std::vector<int> ReadStartTagLines(const std::string &path);
