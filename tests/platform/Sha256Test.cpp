// SHA-256 against the published test vectors, fed whole and in pieces that cross block edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Sha256.h"

namespace {

// Hashes each message twice, once whole through the single call and once in pieces through the
// object, and expects the same lower-case digest from both. A second test checks which texts are
// accepted as a written digest.
TEST(Sha256, GivesThePublishedDigests)
{
    const struct {
        std::string message;
        const char *digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmno"
         "pqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.message.substr(0, 20));
        EXPECT_EQ(each.digest, Sha256Hex(each.message.data(), each.message.size()));

        // The same bytes in uneven pieces, as a file read in chunks arrives.
        CSha256 pieces;
        // The pieces are 1, 8, 15, 22 and 29 bytes long and so on, starting at 0, 1, 9, 24 and 46;
        // the fifth can thus run across the block edge at byte 64. The last piece is cut to what
        // is left. The empty message adds nothing at all and must still give its digest.
        for (size_t start = 0, step = 1; start < each.message.size(); start += step, step += 7)
            pieces.Add(each.message.data() + start,
                       std::min(step, each.message.size() - start));
        EXPECT_EQ(each.digest, pieces.HexDigest());
    }
}

TEST(Sha256, TellsTheWrittenFormOfADigest)
{
    EXPECT_TRUE(IsSha256Hex(std::string(64, 'a')));
    // Either case is accepted, though the digests above come out in lower case.
    EXPECT_TRUE(IsSha256Hex("E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"));
    EXPECT_FALSE(IsSha256Hex(std::string(63, 'a')));
    EXPECT_FALSE(IsSha256Hex(std::string(65, 'a')));
    EXPECT_FALSE(IsSha256Hex(std::string(63, 'a') + "g"));
    EXPECT_FALSE(IsSha256Hex(""));
}

}  // namespace
