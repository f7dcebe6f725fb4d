// Bump allocation from growing blocks; a piece too large for a block gets a block of its own.
#include "XmlArena.h"

#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define XML_ARENA_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XML_ARENA_POISONS 1
#endif
#endif

#ifdef XML_ARENA_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Under the address sanitizer the unused parts of a block stay poisoned and every piece is
// followed by a gap, so reading past the end of a text is reported as it was with heap blocks.
#ifdef XML_ARENA_POISONS
const size_t guardGap = 16;
void Poison(void *start, size_t size) { ASAN_POISON_MEMORY_REGION(start, size); }
void Unpoison(void *start, size_t size) { ASAN_UNPOISON_MEMORY_REGION(start, size); }
#else
const size_t guardGap = 0;
void Poison(void *, size_t) {}
void Unpoison(void *, size_t) {}
#endif

const size_t headerSize =
    (sizeof(void *) + CXmlArena::PieceAlignment - 1) / CXmlArena::PieceAlignment *
    CXmlArena::PieceAlignment;

// The block size for a piece this large or larger: such a piece gets a block to itself, so
// the current block's space is not thrown away.
const size_t ownBlockThreshold = CXmlArena::FirstBlockSize / 4;

}  // namespace

CXmlArena::~CXmlArena()
{
    Block *block = blocks;
    while (block != nullptr) {
        Block *previous = block->previous;
        Unpoison(block, headerSize);
        ::operator delete(block);
        block = previous;
    }
}

char *CXmlArena::AddBlock(size_t usable, bool becomesCurrent)
{
    if (usable > static_cast<size_t>(-1) - headerSize)
        return nullptr;
    // Asked without exceptions, so a failure is an answer here and the caller's to report.
    void *memory = ::operator new(headerSize + usable, std::nothrow);
    if (memory == nullptr)
        return nullptr;
    Block *block = static_cast<Block *>(memory);
    char *start = static_cast<char *>(memory) + headerSize;
    Poison(start, usable);
    blockCount++;
    if (becomesCurrent || blocks == nullptr) {
        block->previous = blocks;
        blocks = block;
    } else {
        // Behind the current block, which keeps its free space.
        block->previous = blocks->previous;
        blocks->previous = block;
    }
    if (becomesCurrent) {
        cursor = start;
        end = start + usable;
    }
    return start;
}

void *CXmlArena::Allocate(size_t size)
{
    if (size > static_cast<size_t>(-1) - PieceAlignment - guardGap)
        return nullptr;
    // Never empty: every piece has an address of its own, inside a block.
    size_t rounded = (size + guardGap + PieceAlignment - 1) / PieceAlignment * PieceAlignment;
    if (rounded == 0)
        rounded = PieceAlignment;
    char *piece;
    if (rounded >= ownBlockThreshold) {
        piece = AddBlock(rounded, false);
    } else {
        if (static_cast<size_t>(end - cursor) < rounded) {
            if (AddBlock(nextBlockSize, true) == nullptr)
                return nullptr;
            if (nextBlockSize < LargestBlockSize)
                nextBlockSize *= 2;
        }
        piece = cursor;
        cursor += rounded;
    }
    if (piece != nullptr)
        Unpoison(piece, size);
    return piece;
}

char *CXmlArena::CopyText(const char *text, size_t length)
{
    if (length == static_cast<size_t>(-1))
        return nullptr;
    char *copy = static_cast<char *>(Allocate(length + 1));
    if (copy == nullptr)
        return nullptr;
    if (length > 0)
        memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char *CXmlArena::ShareText(const char *text, size_t length)
{
    if (length > SharedTextLimit)
        return CopyText(text, length);
    unsigned hash = 2166136261u;
    for (size_t i = 0; i < length; i++)
        hash = (hash ^ static_cast<unsigned char>(text[i])) * 16777619u;
    SharedText &slot = shared[(hash ^ (hash >> 8)) % SharedSlots];
    if (slot.text != nullptr && slot.length == length && memcmp(slot.text, text, length) == 0)
        return const_cast<char *>(slot.text);
    char *copy = CopyText(text, length);
    if (copy != nullptr) {
        slot.text = copy;
        slot.length = length;
    }
    return copy;
}
