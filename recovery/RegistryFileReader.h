// Reads back the REGEDIT4 files of a backup: blocks of sections, one block per saved item.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct SavedValue {
    std::string name;
    DWORD type;
    // The bytes as the ANSI registry calls take them; a Unicode file's, as the wide calls do.
    std::string data;
};

struct SavedSection {
    HKEY root;
    std::string subKey;
    std::vector<SavedValue> values;
};

// What one item of the run saved; item is the number of its line in the manifest.
struct SavedBlock {
    unsigned long item;
    // Read from a Unicode file: names are UTF-8, for the wide calls.
    bool unicode = false;
    std::vector<SavedSection> sections;
};

// The comment line that opens the block of an item: "; 12: ...".
std::string BlockComment(unsigned long item, const std::string &description);

// Parses the file's text; false, with the line number and why, when it is not such a file.
// unicode: the text of a Unicode file (its header, names in UTF-8), not a REGEDIT4 one.
bool ReadRegistryFile(const std::string &text, std::vector<SavedBlock> &blocks,
                      std::string &error, bool unicode = false);
