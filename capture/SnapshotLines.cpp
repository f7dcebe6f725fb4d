// Escaping, splitting and ordering the lines of a snapshot file.
#include "SnapshotLines.h"

#include <cstdio>
#include <cstring>

// Turns text into the fields of a line and back, and defines the order that sorts the entries.
// When writing, EscapedField must run before fields are joined with tabs; when reading,
// SplitFields comes first and UnescapedField after it, since a restored tab would split its field.
// The comparisons share one folding of case, and CompareEntries joins the path order and the name
// order into that of a whole entry.
const char kSnapshotFormatLine[] = "uninstall-snapshot 1";

// A section's position here is its number in SnapshotEntry and decides how entries of different
// sections compare, so moving a word changes which files read as sorted.
const char *const kSnapshotSections[] = {"file",     "file64",  "reg",     "reg64",
                                         "shortcut", "process", "restart"};
const size_t kSnapshotSectionCount = sizeof kSnapshotSections / sizeof kSnapshotSections[0];

namespace {

bool NeedsEscape(unsigned char c) { return c < 0x20 || c == '%' || c == 0x7f; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Folds ASCII letters only, whatever the locale, so the order is the same on every machine.
// Folding to upper case puts "_" after the letters; folding to lower case would put it before
// them.
unsigned char Folded(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

}  // namespace

std::string EscapedField(const std::string &text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (NeedsEscape(byte)) {
            // Room for the percent sign, two digits and the terminating zero: a tab becomes %09
            // and a percent sign %25.
            char code[4];
            snprintf(code, sizeof code, "%%%02X", byte);
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

bool UnescapedField(const std::string &field, std::string &text)
{
    text.clear();
    for (size_t index = 0; index < field.size(); ++index) {
        if (field[index] != '%') {
            text += field[index];
            continue;
        }
        // Both digits must be there: "%41" passes with index 0 and size 3, while "%4" fails. On
        // failure text keeps what was decoded so far.
        if (index + 2 >= field.size())
            return false;
        int high = HexDigit(field[index + 1]);
        int low = HexDigit(field[index + 2]);
        if (high < 0 || low < 0)
            return false;
        text += static_cast<char>(high * 16 + low);
        index += 2;
    }
    return true;
}

std::vector<std::string> SplitFields(const std::string &line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        if (tab == std::string::npos) {
            // The rest after the last tab is a field even when empty, so the result has at least
            // one field and callers may read fields[0] of an empty line.
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

int CompareNames(const std::string &left, const std::string &right)
{
    size_t shorter = left.size() < right.size() ? left.size() : right.size();
    for (size_t index = 0; index < shorter; ++index) {
        unsigned char a = Folded(static_cast<unsigned char>(left[index]));
        unsigned char b = Folded(static_cast<unsigned char>(right[index]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}

int ComparePaths(const std::string &left, const std::string &right)
{
    // The separator sorts below every other byte, which makes the comparison one of components.
    size_t shorter = left.size() < right.size() ? left.size() : right.size();
    for (size_t index = 0; index < shorter; ++index) {
        unsigned char a = Folded(static_cast<unsigned char>(left[index]));
        unsigned char b = Folded(static_cast<unsigned char>(right[index]));
        if (a == b)
            continue;
        // In plain byte order "C:\A-B" would come before "C:\A\x", since "-" is below the
        // backslash. Here the backslash wins, and the contents of C:\A stay together.
        if (a == '\\')
            return -1;
        if (b == '\\')
            return 1;
        return a < b ? -1 : 1;
    }
    if (left.size() == right.size())
        return 0;
    // A path that is the start of another comes first, so a folder precedes its contents.
    return left.size() < right.size() ? -1 : 1;
}

int CompareEntries(const std::string &leftPath, const std::string &leftName,
                   const std::string &rightPath, const std::string &rightName)
{
    int byPath = ComparePaths(leftPath, rightPath);
    return byPath != 0 ? byPath : CompareNames(leftName, rightName);
}

size_t SnapshotSectionIndex(const std::string &word)
{
    for (size_t index = 0; index < kSnapshotSectionCount; ++index)
        if (word == kSnapshotSections[index])
            return index;
    // The match is exact and case-sensitive. "error" and "end" are not sections, so the reader
    // handles them before asking.
    return kSnapshotSectionCount;
}
