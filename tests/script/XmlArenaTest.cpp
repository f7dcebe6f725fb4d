// The document's arena: pieces of every size, apart and aligned, sharing blocks, and copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "XmlArena.h"
#include "XmlElement.h"

namespace {

// The address is taken as an integer, and a remainder of 0 means that it lies on an alignment
// boundary.
bool Aligned(const void *piece)
{
    return reinterpret_cast<uintptr_t>(piece) % CXmlArena::PieceAlignment == 0;
}

}  // namespace

TEST(XmlArena, PiecesOfEverySizeAreAlignedAndApart)
{
    // The sizes cover nothing at all, either side of a quarter of the first block, a whole first
    // block and more than the largest block. The small piece at the end shows that the arena goes
    // on normally after a huge one.
    const size_t sizes[] = {0,
                            1,
                            7,
                            8,
                            100,
                            CXmlArena::FirstBlockSize / 4 - 1,
                            CXmlArena::FirstBlockSize / 4,
                            CXmlArena::FirstBlockSize,
                            3 * CXmlArena::LargestBlockSize,
                            5};
    CXmlArena arena;
    std::vector<unsigned char *> pieces;
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; i++) {
        unsigned char *piece = static_cast<unsigned char *>(arena.Allocate(sizes[i]));
        // This holds for size 0 too: a null result is kept for refusal.
        ASSERT_NE(nullptr, piece) << sizes[i];
        EXPECT_TRUE(Aligned(piece)) << sizes[i];
        // Fills the piece with its own number, 1 to 10, so bytes shared by two pieces would show
        // the later number in the earlier one.
        memset(piece, static_cast<int>(i + 1), sizes[i]);
        pieces.push_back(piece);
    }
    // Each piece still holds its own bytes after all the others were written.
    for (size_t i = 0; i < pieces.size(); i++) {
        for (size_t b = 0; b < sizes[i]; b++) {
            if (pieces[i][b] != i + 1) {
                ADD_FAILURE() << "piece of " << sizes[i] << " overwritten at " << b;
                // One report per piece is enough; without the break an overlap could print
                // thousands of lines.
                break;
            }
        }
    }
}

TEST(XmlArena, SmallPiecesShareFewBlocksThatGrow)
{
    CXmlArena arena;
    // A new arena takes no block until something is allocated.
    EXPECT_EQ(0, arena.BlockCount());
    const int pieces = 100000;
    for (int i = 0; i < pieces; i++)
        ASSERT_NE(nullptr, arena.Allocate(100));
    // 10 MB in doubling blocks: 64 KB to 512 KB, then about nine of 1 MB; a block per piece
    // would be a hundred thousand, and blocks that never grew a hundred and fifty.
    EXPECT_GE(arena.BlockCount(), 12);
    // The four growing blocks hold 960 KB together, which leaves about 9 MB for the 1 MB blocks
    // and makes some 13 in all. The range leaves room for padding and block headers.
    EXPECT_LE(arena.BlockCount(), 16);
}

TEST(XmlArena, ALargePieceKeepsTheSpaceOfTheCurrentBlock)
{
    CXmlArena arena;
    char *before = static_cast<char *>(arena.Allocate(16));
    ASSERT_NE(nullptr, before);
    // A piece this large cannot fit beside the first 16 bytes, so it needs a block of its own.
    char *large = static_cast<char *>(arena.Allocate(CXmlArena::LargestBlockSize));
    ASSERT_NE(nullptr, large);
    char *after = static_cast<char *>(arena.Allocate(16));
    ASSERT_NE(nullptr, after);
    // One block for the small pieces and one for the large. A third would mean that the large
    // piece had pushed the half-used first block aside.
    EXPECT_EQ(2, arena.BlockCount());
    // The small pieces sit next to each other in the first block.
    EXPECT_GT(after, before);
    // Two neighbouring pieces of 16 bytes lie at least 16 apart; 64 leaves room for rounding up.
    EXPECT_LT(after - before, 64);
}

TEST(XmlArena, SizesBeyondMemoryAreRefusedWithoutABlock)
{
    // Sizes whose rounding or block header would wrap around.
    const size_t sizes[] = {static_cast<size_t>(-1), static_cast<size_t>(-1) - 3,
                            static_cast<size_t>(-1) - CXmlArena::PieceAlignment};
    CXmlArena arena;
    for (size_t size : sizes)
        EXPECT_EQ(nullptr, arena.Allocate(size)) << size;
    // The refusal has to come before a block is taken, so a failed request leaves the arena as it
    // was.
    EXPECT_EQ(0, arena.BlockCount());
    // The copy needs one byte more than the length, for its terminator. Here that sum wraps around
    // to 0, which would look like a tiny request if it were not checked first.
    EXPECT_EQ(nullptr, arena.CopyText("x", static_cast<size_t>(-1)));
    // A refused size does not spoil the arena for later requests.
    EXPECT_NE(nullptr, arena.Allocate(1));
}

TEST(XmlArena, CopiesAreZeroTerminatedAndOwnTheirBytes)
{
    // The length decides, not the terminator: "abcdef" with 2 gives "ab", and the text with a zero
    // in the middle keeps its three bytes. The last text is longer than a 64 KB first block.
    const struct {
        std::string text;
        size_t length;
    } cases[] = {{"", 0}, {"abc", 3}, {"abcdef", 2}, {std::string("a\0b", 3), 3},
                 {std::string(70000, 't'), 70000}};
    CXmlArena arena;
    for (const auto &c : cases) {
        std::string source = c.text;
        char *copy = arena.CopyText(source.data(), c.length);
        ASSERT_NE(nullptr, copy);
        // Overwrites the source, so a result that merely pointed into it would now read as X.
        source.assign(source.size(), 'X');
        // Compared by length, because a comparison of C strings would stop at the zero inside
        // "a\0b".
        EXPECT_EQ(c.text.substr(0, c.length), std::string(copy, c.length));
        EXPECT_EQ('\0', copy[c.length]);
    }
}

TEST(XmlArena, ShortTextsAreStoredOnceAndLongOnesEachTime)
{
    CXmlArena arena;
    const std::string name = "file";
    char *first = arena.ShareText(name.c_str(), name.size());
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("file", first);
    EXPECT_EQ(first, arena.ShareText("file", 4));
    // The first four bytes of "filename" match the stored "file", so the lookup goes by the given
    // length and not by the end of the string.
    EXPECT_EQ(first, arena.ShareText("filename", 4));
    const struct {
        const char *text;
        size_t length;
    } others[] = {{"fil", 3}, {"File", 4}, {"file\0", 5}, {"", 0}, {"elif", 4}};
    // Near misses of "file": a shorter prefix, another case, a zero counted into the length,
    // nothing, and the same letters in reverse. Sharing one of these with "file" would give an
    // element the wrong name.
    for (const auto &other : others) {
        char *copy = arena.ShareText(other.text, other.length);
        ASSERT_NE(nullptr, copy);
        EXPECT_NE(first, copy) << other.text;
        EXPECT_EQ(std::string(other.text, other.length), std::string(copy, other.length));
        EXPECT_EQ('\0', copy[other.length]);
    }
    const std::string path(40, 'p');
    char *longCopy = arena.ShareText(path.c_str(), path.size());
    ASSERT_NE(nullptr, longCopy);
    EXPECT_EQ(path, longCopy);
    // At 40 characters the text is past the sharing limit, so asking again gives a second copy.
    EXPECT_NE(longCopy, arena.ShareText(path.c_str(), path.size()));
}

TEST(XmlArena, ManyDifferentShortTextsEachComeBackAsThemselves)
{
    // More texts than the arena remembers: a forgotten one is copied again, never mixed up.
    CXmlArena arena;
    std::vector<char *> copies;
    // The second round asks for the same 5000 texts once the first has filled the arena's memory
    // of them.
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < 5000; i++) {
            std::string text = "t" + std::to_string(i);
            char *copy = arena.ShareText(text.c_str(), text.size());
            ASSERT_NE(nullptr, copy);
            if (round == 0)
                copies.push_back(copy);
            EXPECT_EQ(text, copy);
        }
    }
    // Pointers from the first round must still read the same, since elements go on using them
    // after the arena has forgotten the text.
    for (int i = 0; i < 5000; i++)
        EXPECT_EQ("t" + std::to_string(i), copies[static_cast<size_t>(i)]);
}

TEST(XmlArena, ElementsAndAttributesKeepCopiesOfTheirTexts)
{
    CXmlArena arena;
    std::string name = "element";
    std::string attributeName(300, 'n');
    std::string value(70000, 'v');
    // Only the first 4 characters are taken, hence "elem" below.
    CXmlElement *element = CXmlElement::Create(arena, name.c_str(), 4);
    ASSERT_NE(nullptr, element);
    ASSERT_EQ(1, element->AddAttribute(arena, attributeName.c_str(), value.c_str()));
    ASSERT_EQ(1, element->AddAttribute(arena, "", ""));
    // Changes the callers' strings after the calls, so the checks below see whether the element
    // holds copies.
    name.assign(name.size(), 'X');
    attributeName.assign(attributeName.size(), 'X');
    value.assign(value.size(), 'X');
    EXPECT_STREQ("elem", element->Name());
    EXPECT_TRUE(Aligned(element));
    const CXmlAttribute *first = element->NextAttribute(nullptr);
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(Aligned(first));
    EXPECT_EQ(std::string(300, 'n'), first->Name());
    EXPECT_EQ(std::string(70000, 'v'), first->Value());
    const CXmlAttribute *second = element->NextAttribute(first);
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("", second->Name());
    EXPECT_STREQ("", second->Value());
    EXPECT_EQ(nullptr, element->NextAttribute(second));
    EXPECT_EQ(2, element->attributes.count);
    // Contents stay null until text is added, which differs from an empty text.
    EXPECT_EQ(nullptr, element->Contents());
}
