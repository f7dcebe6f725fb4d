// Finding the reserved device names in a path, whatever folder, case or extension they carry.
#include "DeviceNames.h"

#include <cctype>
#include <cstring>

namespace {

// Before the first dot, and before a stream's colon, with trailing blanks dropped: what the
// system compares with its device names.
std::string Stem(const std::string &part)
{
    std::string stem = part.substr(0, part.find_first_of(".:"));
    while (!stem.empty() && stem[stem.size() - 1] == ' ')
        stem.erase(stem.size() - 1);
    for (char &c : stem)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return stem;
}

bool IsDeviceStem(const std::string &stem)
{
    static const char *const kNames[] = {"CON", "PRN", "AUX", "NUL"};
    for (const char *name : kNames)
        if (stem == name)
            return true;
    if (stem.size() != 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0))
        return false;
    // COM1 to COM9 and LPT1 to LPT9; the system reads the superscript digits of code page
    // 1252 as ports too.
    unsigned char digit = static_cast<unsigned char>(stem[3]);
    return (digit >= '1' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3;
}

}  // namespace

std::string DeviceNameIn(const std::string &path)
{
    size_t start = 0;
    // The namespace prefixes are the path rules' concern; the names after them are still read.
    if (path.compare(0, 4, "\\\\?\\") == 0 || path.compare(0, 4, "\\\\.\\") == 0 ||
        path.compare(0, 4, "\\??\\") == 0)
        start = 4;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos
                                                                       : end - start);
        if (!part.empty() && IsDeviceStem(Stem(part)))
            return part;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return std::string();
}
