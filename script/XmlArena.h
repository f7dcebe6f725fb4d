// Storage for one document's tree: records and texts bumped out of large blocks, all freed at once.
#pragma once

#include <cstddef>

class CXmlArena {
public:
    // The first block; each further one doubles, up to LargestBlockSize.
    static constexpr size_t FirstBlockSize = 64 * 1024;
    static constexpr size_t LargestBlockSize = 1024 * 1024;
    // Every piece starts at a multiple of this, enough for the tree's records.
    static constexpr size_t PieceAlignment = alignof(void *);

    CXmlArena() = default;
    // Frees every block in one pass; nothing inside needs freeing on its own.
    ~CXmlArena();
    CXmlArena(const CXmlArena &) = delete;
    CXmlArena &operator=(const CXmlArena &) = delete;

    // size bytes that live as long as the arena; null when memory runs out, with nothing lost.
    void *Allocate(size_t size);
    // A zero-terminated copy of length bytes of text; null when memory runs out.
    char *CopyText(const char *text, size_t length);
    // The same, but a short text may share the copy of an equal text made before: element and
    // attribute names and short values repeat all through a script, and the tree never changes
    // its texts once loaded, so each of them is stored about once.
    char *ShareText(const char *text, size_t length);

    // How many blocks the arena holds: each one was a separate allocation that could fail.
    int BlockCount() const { return blockCount; }

private:
    struct Block {
        Block *previous;
    };
    // The last short text copied for each hash slot.
    struct SharedText {
        const char *text;
        size_t length;
    };
    static constexpr size_t SharedTextLimit = 16;
    static constexpr size_t SharedSlots = 256;

    // A new block of usable bytes, linked in, and the one bumped from when becomesCurrent;
    // null when memory runs out.
    char *AddBlock(size_t usable, bool becomesCurrent);

    Block *blocks = nullptr;
    char *cursor = nullptr;
    char *end = nullptr;
    size_t nextBlockSize = FirstBlockSize;
    int blockCount = 0;
    SharedText shared[SharedSlots] = {};
};
