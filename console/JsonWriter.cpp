// Writing the document: members one line each, indented by depth; strings read as the ANSI
// code page the script's names were converted to, written as escaped UTF-16 code units.
#include "JsonWriter.h"

#include <windows.h>

#include <cstdio>

namespace {

void AppendUnit(std::string &text, unsigned unit)
{
    char escaped[8];
    snprintf(escaped, sizeof escaped, "\\u%04x", unit & 0xffffu);
    text += escaped;
}

}  // namespace

std::string JsonEscaped(const std::string &ansiText)
{
    std::wstring wide;
    if (!ansiText.empty()) {
        // The first call only measures, the second fills the buffer. As the length is passed
        // explicitly, no terminating null is counted or written.
        int length = MultiByteToWideChar(CP_ACP, 0, ansiText.data(),
                                         static_cast<int>(ansiText.size()), nullptr, 0);
        if (length > 0) {
            wide.resize(static_cast<size_t>(length));
            MultiByteToWideChar(CP_ACP, 0, ansiText.data(), static_cast<int>(ansiText.size()),
                                &wide[0], length);
        } else {
            // Never expected of the ANSI code page; each byte is then read as its own character.
            for (char c : ansiText)
                wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
        }
    }
    std::string text;
    text.reserve(wide.size());
    for (wchar_t c : wide) {
        // A wchar_t is one UTF-16 unit on Windows, so a character beyond the basic plane passes
        // here as two surrogates and becomes two escapes, the form JSON asks for.
        unsigned unit = static_cast<unsigned>(c);
        switch (unit) {
        case '"':
            text += "\\\"";
            break;
        case '\\':
            text += "\\\\";
            break;
        case '\b':
            text += "\\b";
            break;
        case '\f':
            text += "\\f";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        default:
            if (unit < 0x20 || unit >= 0x7f)
                AppendUnit(text, unit);
            else
                text += static_cast<char>(unit);
        }
    }
    return text;
}

// Runs before every value or opening bracket, and puts the comma before a member rather than after
// it, so none trails the last. In the outermost object the first member gets a line break and two
// spaces, the second a comma before them. The document's own bracket finds filled_ empty and gets
// nothing.
void CJsonWriter::Separate(const char *key)
{
    if (!filled_.empty()) {
        if (filled_.back())
            text_ += ',';
        filled_.back() = true;
        text_ += '\n';
        text_.append(filled_.size() * 2, ' ');
    }
    if (key != nullptr)
        text_ += "\"" + JsonEscaped(key) + "\": ";
}

void CJsonWriter::Close(char bracket)
{
    // The flag is read before the pop, and the indent is taken after it, so the bracket lines up
    // with the line that opened it. An empty array stays "[]" on one line.
    bool filled = !filled_.empty() && filled_.back();
    if (!filled_.empty())
        filled_.pop_back();
    if (filled) {
        text_ += '\n';
        text_.append(filled_.size() * 2, ' ');
    }
    text_ += bracket;
    if (filled_.empty())
        text_ += '\n';
}

void CJsonWriter::BeginObject(const char *key)
{
    Separate(key);
    text_ += '{';
    // Pushed only after Separate, which must still see the parent's flag and depth.
    filled_.push_back(false);
}

void CJsonWriter::EndObject()
{
    Close('}');
}

void CJsonWriter::BeginArray(const char *key)
{
    Separate(key);
    text_ += '[';
    filled_.push_back(false);
}

void CJsonWriter::EndArray()
{
    Close(']');
}

void CJsonWriter::String(const char *key, const std::string &ansiText)
{
    Separate(key);
    text_ += "\"" + JsonEscaped(ansiText) + "\"";
}

void CJsonWriter::Number(const char *key, long long value)
{
    Separate(key);
    text_ += std::to_string(value);
}

void CJsonWriter::Bool(const char *key, bool value)
{
    Separate(key);
    text_ += value ? "true" : "false";
}
