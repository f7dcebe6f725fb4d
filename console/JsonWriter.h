// One JSON document built member by member, for the console's --json output. Every string is
// given in the ANSI code page and comes out as ASCII, each other character escaped, so the
// document means the same whatever code page the console prints in.
#pragma once

#include <string>
#include <vector>

class CJsonWriter {
public:
    // A member of the object that is open, named key; or an element of the array that is open,
    // and then key is null. The document itself is one object, begun first.
    void BeginObject(const char *key = nullptr);
    void EndObject();
    void BeginArray(const char *key = nullptr);
    void EndArray();
    void String(const char *key, const std::string &ansiText);
    void Number(const char *key, long long value);
    void Bool(const char *key, bool value);

    // The document so far, ending with a line break once its object is closed.
    const std::string &Text() const { return text_; }

private:
    void Separate(const char *key);
    void Close(char bracket);

    std::string text_;
    // For each open object or array: whether something was written in it yet.
    std::vector<bool> filled_;
};

// The text between the quotes of a JSON string holding the ANSI text.
std::string JsonEscaped(const std::string &ansiText);
