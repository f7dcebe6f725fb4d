// Path text as the file system reads it: trailing separators, case folded for comparison, what
// lies at or below what, and the long form of a short name. Registry key paths, whose parts are
// separated the same way, are compared with the same calls.
#pragma once

#include <windows.h>

#include <string>

// ASCII and the code page's letters in lower case, as the file system compares names.
std::string FoldedCase(const std::string &text);

// "\" and "/" both separate a path's parts.
inline bool IsPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Without the trailing "\" and "/" characters, down to a root: "C:\" and "\" keep theirs.
std::string WithoutTrailingSeparators(std::string path);

// True when inner is outer or lies below it, by whole components ("C:\ab" is not below "C:\a");
// both in FoldedCase already, for a rule that compares one path with many. An empty outer holds
// nothing.
bool IsFoldedPathAtOrBelow(const std::string &inner, const std::string &outer);
// The same, folding both first.
bool IsPathAtOrBelow(const std::string &inner, const std::string &outer);

// The long form the system gives a path that holds a short name, or empty. Short names the
// system makes always hold a "~": only such a path is asked about, since each question costs a
// look at every folder on the way. Empty too where the system cannot say (a missing path,
// Windows NT 4, which lacks the call).
std::string AskedLongForm(const std::string &path);

// A path from a call that writes it into the room given and returns its length, or the room it
// needs when that was too little (GetFullPathNameA and its kin); empty when the call fails.
template <typename Call>
std::string PathFrom(Call call)
{
    std::string text(MAX_PATH, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD length = call(&text[0], static_cast<DWORD>(text.size()));
        if (length == 0)
            return std::string();
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        text.assign(length, '\0');
    }
    return std::string();
}
