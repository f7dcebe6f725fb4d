// The REGEDIT4 reader for restore: the forms the backup's writer produces, continuation lines
// and comments included; anything else is refused with its line rather than guessed at.
#include "RegistryFileReader.h"

#include <cstdlib>
#include <cstring>

namespace {

struct RootKey {
    const char *name;
    HKEY root;
};

// Section lines are matched against these full names in this exact case; a short form such as HKLM
// is refused.
const RootKey kRootKeys[] = {
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {"HKEY_USERS", HKEY_USERS},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
};

// A quoted text starting at `at`, backslash escapes undone; `at` ends after the closing quote.
bool ReadQuoted(const std::string &line, size_t &at, std::string &text)
{
    if (at >= line.size() || line[at] != '"')
        return false;
    text.clear();
    for (size_t index = at + 1; index < line.size(); ++index) {
        char c = line[index];
        if (c == '"') {
            at = index + 1;
            return true;
        }
        // The character after a backslash is taken as it stands, so \" gives a quote that does not
        // close the text. A backslash at the very end has nothing to escape and is refused.
        if (c == '\\') {
            if (++index >= line.size())
                return false;
            c = line[index];
        }
        text += c;
    }
    return false;
}

// Whether the line is a value whose data is in hex form, which alone may go on over lines.
bool HasHexData(const std::string &line)
{
    size_t at = 0;
    std::string name;
    if (!line.empty() && line[0] == '@')
        at = 1;
    else if (!ReadQuoted(line, at, name))
        return false;
    // Four characters cover both "=hex:" and "=hex(2):". Key lines, comments and quoted strings
    // that end in a backslash fail here and stay lines of their own.
    return line.compare(at, 4, "=hex") == 0;
}

// The file's lines without their ends, continuation lines joined to the line they continue;
// lineNumbers holds where each joined line started.
void JoinedLines(const std::string &text, std::vector<std::string> &lines,
                 std::vector<size_t> &lineNumbers)
{
    size_t start = 0;
    size_t number = 0;
    bool continuing = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line[line.size() - 1] == '\r')
            line.erase(line.size() - 1);
        // Counts the lines of the file, joined ones too, so an error names the place where an
        // editor shows the value's start.
        ++number;
        start = end + 1;
        if (continuing) {
            // The indent of a continuation line goes; a line of blanks alone becomes empty, as the
            // search then gives npos and everything is erased.
            line.erase(0, line.find_first_not_of(" \t"));
            lines.back() += line;
        } else {
            lines.push_back(line);
            lineNumbers.push_back(number);
        }
        std::string &last = lines.back();
        continuing = !last.empty() && last[last.size() - 1] == '\\' && HasHexData(last);
        if (continuing)
            last.erase(last.size() - 1);
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "01,ff,..." (possibly empty) as bytes.
bool ReadHexBytes(const std::string &list, std::string &bytes)
{
    bytes.clear();
    size_t at = 0;
    while (at < list.size()) {
        while (at < list.size() && (list[at] == ' ' || list[at] == '\t'))
            ++at;
        // Each byte needs exactly two digits; a lone last digit is refused here before the second
        // one would be read past the end.
        if (at + 2 > list.size())
            return false;
        int high = HexDigit(list[at]);
        int low = HexDigit(list[at + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high * 16 + low);
        at += 2;
        while (at < list.size() && (list[at] == ' ' || list[at] == '\t'))
            ++at;
        if (at == list.size())
            break;
        // A comma has to be followed by more text: "01,ff" gives two bytes, "01," is refused.
        if (list[at] != ',' || at + 1 == list.size())
            return false;
        ++at;
    }
    return true;
}

// Takes the part after "=" by its prefix and sets both type and data. The caller drops the value
// on false, when it may be half filled.
bool ReadData(const std::string &line, size_t at, SavedValue &value)
{
    std::string rest = line.substr(at);
    if (!rest.empty() && rest[0] == '"') {
        size_t end = 0;
        std::string text;
        // The closing quote has to be the last character, so text after it is refused rather than
        // dropped.
        if (!ReadQuoted(rest, end, text) || end != rest.size())
            return false;
        value.type = REG_SZ;
        // Puts back the terminating NUL that RegistryValueLine leaves out of the quoted form: "ab"
        // becomes three bytes. Without it the block's digest would differ from that of the stored
        // value.
        value.data = text + '\0';
        return true;
    }
    if (rest.compare(0, 6, "dword:") == 0) {
        std::string digits = rest.substr(6);
        // Checked before strtoul, which would itself accept blanks or a sign and stop quietly at a
        // wrong character. Eight hex digits just fill 32 bits.
        if (digits.size() != 8 || digits.find_first_not_of("0123456789abcdefABCDEF") !=
                                      std::string::npos)
            return false;
        unsigned long number = strtoul(digits.c_str(), nullptr, 16);
        value.type = REG_DWORD;
        value.data.clear();
        // Lowest byte first, as the registry stores a REG_DWORD: dword:0000002a becomes 2a 00 00
        // 00.
        for (int shift = 0; shift < 32; shift += 8)
            value.data += static_cast<char>((number >> shift) & 0xff);
        return true;
    }
    if (rest.compare(0, 4, "hex:") == 0) {
        value.type = REG_BINARY;
        return ReadHexBytes(rest.substr(4), value.data);
    }
    if (rest.compare(0, 4, "hex(") == 0) {
        size_t close = rest.find("):", 4);
        // For hex(2):25,00 the close is at 5, the digits are "2" and the bytes start at 7.
        std::string digits = rest.substr(4, close == std::string::npos ? 0 : close - 4);
        if (close == std::string::npos || digits.empty() || digits.size() > 8 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        value.type = static_cast<DWORD>(strtoul(digits.c_str(), nullptr, 16));
        return ReadHexBytes(rest.substr(close + 2), value.data);
    }
    return false;
}

// The line must not be empty, since its first character is read at once; ReadRegistryFile skips
// empty lines before it gets here.
bool ReadValueLine(const std::string &line, SavedValue &value)
{
    size_t at = 0;
    if (line[0] == '@') {
        value.name.clear();
        at = 1;
    } else if (!ReadQuoted(line, at, value.name)) {
        return false;
    }
    if (at >= line.size() || line[at] != '=')
        return false;
    return ReadData(line, at + 1, value);
}

bool ReadSectionLine(const std::string &line, SavedSection &section)
{
    // Searching from the end lets a key name hold a "]" itself. A line with "-" after the bracket,
    // which asks for a key to be deleted, is refused, and so is a root without a subkey.
    size_t close = line.rfind(']');
    if (close != line.size() - 1 || line.size() < 3 || line[1] == '-')
        return false;
    std::string path = line.substr(1, close - 1);
    size_t separator = path.find('\\');
    std::string rootName = path.substr(0, separator);
    for (const RootKey &entry : kRootKeys) {
        if (rootName == entry.name) {
            section.root = entry.root;
            section.subKey = separator == std::string::npos ? "" : path.substr(separator + 1);
            return !section.subKey.empty();
        }
    }
    return false;
}

// "; 12:" opens the block of item 12.
bool ReadBlockComment(const std::string &line, unsigned long &item)
{
    size_t at = 1;
    while (at < line.size() && line[at] == ' ')
        ++at;
    size_t digits = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9')
        ++at;
    // In "; 12: text" the digits start at 2 and the colon is at 4. A comment without a number and
    // colon opens no block and is skipped by the caller.
    if (at == digits || at >= line.size() || line[at] != ':')
        return false;
    item = strtoul(line.c_str() + digits, nullptr, 10);
    return true;
}

}  // namespace

// Writes the form ReadBlockComment takes apart, so the two have to change together.
std::string BlockComment(unsigned long item, const std::string &description)
{
    char number[24];
    wsprintfA(number, "; %lu: ", item);
    std::string line = number;
    // The description names a key or value; a line break in it would end the comment.
    for (char c : description)
        line += (c == '\r' || c == '\n') ? ' ' : c;
    return line + "\r\n";
}

// Blocks are appended to what the vector already holds. On failure those read before the bad line
// stay in it, so only a true result means the whole file was taken.
bool ReadRegistryFile(const std::string &text, std::vector<SavedBlock> &blocks,
                      std::string &error, bool unicode)
{
    std::vector<std::string> lines;
    std::vector<size_t> numbers;
    JoinedLines(text, lines, numbers);
    bool headerSeen = false;
    for (size_t index = 0; index < lines.size(); ++index) {
        const std::string &line = lines[index];
        std::string why;
        if (line.empty())
            continue;
        if (!headerSeen) {
            // The header has to be the first line that is not empty; even a comment before it
            // fails the file.
            if (line != (unicode ? "Windows Registry Editor Version 5.00" : "REGEDIT4")) {
                error = "line " + std::to_string(numbers[index]) +
                        (unicode ? ": not a Unicode registry file" : ": not a REGEDIT4 file");
                return false;
            }
            headerSeen = true;
            continue;
        }
        if (line[0] == ';') {
            unsigned long item = 0;
            if (ReadBlockComment(line, item))
                blocks.push_back({item, unicode, {}});
            continue;
        }
        // Keys that come before any numbered comment are gathered under item 0.
        if (blocks.empty())
            blocks.push_back({0, unicode, {}});
        // Fetched anew for each line, because adding a block may move the others in memory.
        std::vector<SavedSection> &sections = blocks.back().sections;
        if (line[0] == '[') {
            SavedSection section;
            if (!ReadSectionLine(line, section))
                why = "a key this reader does not take";
            else
                sections.push_back(section);
        } else if (sections.empty()) {
            // A numbered comment starts a block without sections, so a value right after it is
            // refused even if the block before had a key.
            why = "a value before the first key";
        } else {
            SavedValue value;
            if (!ReadValueLine(line, value))
                why = "a value line this reader does not take";
            else
                sections.back().values.push_back(value);
        }
        if (!why.empty()) {
            error = "line " + std::to_string(numbers[index]) + ": " + why;
            return false;
        }
    }
    // Reached when the text holds nothing but empty lines, or nothing at all.
    if (!headerSeen) {
        error = "the file is empty";
        return false;
    }
    return true;
}
