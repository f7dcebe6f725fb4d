// Whole files as bytes.
#include "FileBytes.h"

#include <cstdio>

namespace testsupport {

std::string ReadFile(const std::string &path)
{
    std::string bytes;
    // Binary mode keeps each CR LF pair as stored; text mode would translate it on Windows.
    FILE *file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    char block[4096];
    size_t got;
    // The count bounds each append, so zero bytes are kept and a short last block adds nothing
    // stale.
    while ((got = fread(block, 1, sizeof block, file)) > 0)
        bytes.append(block, got);
    fclose(file);
    return bytes;
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

}  // namespace testsupport
