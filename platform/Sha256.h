// SHA-256, for content a run must recognise again byte for byte (a tool it may start, a file it
// saved): the same digest on every Windows, with no cryptographic provider to ask for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CSha256 {
public:
    CSha256();

    void Add(const void *data, size_t size);
    // The digest of everything added, as 64 lower-case hexadecimal digits. Ends the object's
    // use: add nothing after it.
    std::string HexDigest();

private:
    void Compress(const unsigned char *block);

    uint32_t state_[8];
    unsigned char block_[64];
    size_t blockUsed_ = 0;
    uint64_t totalBytes_ = 0;
};

// The digest of a whole text or buffer.
std::string Sha256Hex(const void *data, size_t size);

// True for 64 hexadecimal digits, in either case: the form a digest is written in.
bool IsSha256Hex(const std::string &text);
