// The stream decompression: golden vectors, the fast decoder against the tree, splits.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "shared/base/net/Huffman.h"
#include "support/testshard/HuffmanEncoder.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

// Decodes from bit 0 and trims the buffer to what was written. Only the first 65536 decoded bytes
// can come back, so test inputs must stay below that. The tree flag picks the slower reference
// decoder, which lets a test hold both to the same answer.
Bytes DecodeAll(const Bytes& input, bool tree = false) {
    Bytes out(65536);
    auto progress = tree ? DecodeHuffmanTree(input, 0, out) : DecodeHuffman(input, 0, out);
    out.resize(progress.written);
    return out;
}

// Feeds `input` in pieces as the receive buffer would hold it: unconsumed bytes stay in
// front, the bit position carries over.
Bytes DecodeInPieces(const Bytes& input, const std::vector<std::size_t>& cuts) {
    Bytes pending, out;
    std::uint8_t bit = 0;
    std::size_t from = 0;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(input.size());
    for (std::size_t end : ends) {
        // The cuts must be in ascending order and no larger than the input, since each piece runs
        // from the previous end to this one. Two equal ends give an empty piece, which stands for
        // a poll that brought nothing new.
        pending.insert(pending.end(), input.begin() + from, input.begin() + end);
        from = end;
        Bytes space(65536);
        auto progress = DecodeHuffman(pending, bit, space);
        out.insert(out.end(), space.begin(), space.begin() + progress.written);
        // Only bytes that are used up leave the front. A byte that is half read stays, and the bit
        // position says where in it the next call goes on; dropping one without the other would
        // lose or repeat bits.
        pending.erase(pending.begin(), pending.begin() + progress.consumedBytes);
        bit = progress.bitPosition;
    }
    return out;
}
}  // namespace

TEST(Huffman, GoldenVectors) {
    // From the code table; 56 80 holds 0x40 (5:A), 0x41 is 8:96.
    const std::pair<Bytes, Bytes> vectors[] = {
        {{}, {0xD0}},
        {{0x00}, {0x34}},
        {{0x73, 0x00}, {0x76, 0x34}},
        {{0x55}, {0x44, 0x68}},
        {{0x33, 0x01}, {0x4F, 0xFA}},
        {{0x40}, {0x56, 0x80}},
        {{0x41}, {0x96, 0xD0}},
    };
    // The expected bytes can be worked out by hand: 0x00 is 00 and the end code is 1101, so with
    // zero padding 0011 0100 is 0x34. For 0x40 the code 01010 and the end code give 0101 0110 1,
    // padded to 56 80.
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(testshard::HuffmanEncode(plain), coded);
        EXPECT_EQ(DecodeAll(coded), plain);
        EXPECT_EQ(DecodeAll(coded, true), plain);
        Bytes out(16);
        auto progress = DecodeHuffman(coded, 0, out);
        EXPECT_EQ(progress.consumedBytes, coded.size());  // the padding is consumed too
        // The end code closes its byte, so the position is back at bit 0 even when the code ended
        // in mid-byte.
        EXPECT_EQ(progress.bitPosition, 0);
    }
}

TEST(Huffman, TableIsCompleteAndPrefixFree) {
    double kraft = 0;
    for (const HuffmanCode& code : kHuffmanCodes) {
        ASSERT_GE(code.bits, 2);
        ASSERT_LE(code.bits, kHuffmanMaxBits);
        // A value has to fit its own length, so a 2-bit code must be below 4.
        ASSERT_LT(code.value, 1u << code.bits);
        // A code of n bits takes 1/2^n of the bit space: 2 bits take 0.25, 5 bits 0.03125. A sum
        // above 1 would mean that codes overlap, and one below 1 that some bit patterns have no
        // code.
        kraft += 1.0 / (1u << code.bits);
    }
    EXPECT_DOUBLE_EQ(kraft, 1.0);
}

TEST(Huffman, CodeSplitOverTwoPollsDecodesOnce) {
    const Bytes coded = testshard::HuffmanEncode(Bytes{0x41, 0x00, 0xFF});
    // Both ends are included: cut 0 makes the first piece empty and a cut at the size makes the
    // last one empty.
    for (std::size_t cut = 0; cut <= coded.size(); ++cut)
        EXPECT_EQ(DecodeInPieces(coded, {cut}), (Bytes{0x41, 0x00, 0xFF})) << cut;
}

TEST(Huffman, ChunkEndDiscardsTheRestOfItsByte) {
    // 0x00 (00) + end (1101) + padding 11 that would read as a code if it were not padding,
    // then the next chunk [0x00].
    Bytes coded = {0x37};  // 0011 0111: 00 1101 11
    const Bytes next = testshard::HuffmanEncode(Bytes{0x00});
    // The input is now 37 34. A decoder that read on after the end code would take the padding 11
    // together with the first bits of 0x34 and lose step with the second chunk.
    coded.insert(coded.end(), next.begin(), next.end());
    EXPECT_EQ(DecodeAll(coded), (Bytes{0x00, 0x00}));
    EXPECT_EQ(DecodeAll(coded, true), (Bytes{0x00, 0x00}));
}

TEST(Huffman, StopsBeforeASymbolWhenTheOutputIsFull) {
    const Bytes coded = testshard::HuffmanEncode(Bytes{1, 2, 3, 4});
    // There is room for two of the four symbols. The decoder has to leave the third code unread
    // and report its first bit as the position, or the 3 would be lost.
    Bytes out(2);
    auto progress = DecodeHuffman(coded, 0, out);
    EXPECT_EQ(progress.written, 2u);
    EXPECT_EQ(out, (Bytes{1, 2}));
    // Decoding on from where it stopped gives the rest.
    Bytes rest(8);
    // The two parts of the position belong together: skip the consumed bytes, then start at the
    // reported bit of the first byte that is left.
    Bytes remaining(coded.begin() + progress.consumedBytes, coded.end());
    auto more = DecodeHuffman(remaining, progress.bitPosition, rest);
    rest.resize(more.written);
    EXPECT_EQ(rest, (Bytes{3, 4}));
    EXPECT_EQ(DecodeHuffman(coded, 0, std::span<std::uint8_t>()).written, 0u);
}

TEST(Huffman, FastDecoderMatchesTheTreeAndAnySplit) {
    // The seed is fixed, so a failing round number leads to the same input on the next run.
    std::mt19937 random(20261222);
    for (int round = 0; round < 200; ++round) {
        // Half the rounds are random garbage, half are encoded chunks of packet-like bytes.
        Bytes input;
        Bytes plain;
        if (round % 2 == 0) {
            input.resize(random() % 300);
            for (auto& byte : input) byte = static_cast<std::uint8_t>(random());
        } else {
            // The bound is drawn again on each pass. The first pass runs whatever is drawn and a
            // fifth cannot, so a round has one to four chunks.
            for (int chunk = 0; chunk < 1 + static_cast<int>(random() % 4); ++chunk) {
                Bytes piece(random() % 200);
                for (auto& byte : piece)
                    byte = static_cast<std::uint8_t>(random() % 3 ? random() % 16 : random());
                plain.insert(plain.end(), piece.begin(), piece.end());
                const Bytes coded = testshard::HuffmanEncode(piece);
                input.insert(input.end(), coded.begin(), coded.end());
            }
        }
        // Encoded input is also started at a random bit here, where it may decode to nonsense.
        // That is fine for comparing the two decoders; the check against the plain bytes below
        // starts at bit 0.
        const std::uint8_t bit = static_cast<std::uint8_t>(random() % 8);
        Bytes fast(65536), tree(65536);
        auto a = DecodeHuffman(input, bit, fast);
        auto b = DecodeHuffmanTree(input, bit, tree);
        ASSERT_EQ(a.written, b.written) << round;
        ASSERT_EQ(a.consumedBytes, b.consumedBytes) << round;
        ASSERT_EQ(a.bitPosition, b.bitPosition) << round;
        ASSERT_TRUE(std::equal(fast.begin(), fast.begin() + a.written, tree.begin())) << round;
        if (round % 2 == 1) {
            EXPECT_EQ(DecodeAll(input), plain);
            std::vector<std::size_t> cuts;
            // The first cut is 0 and the steps are 1 to 17 bytes, so the cuts ascend as
            // DecodeInPieces needs.
            for (std::size_t at = 0; at < input.size(); at += 1 + random() % 17) cuts.push_back(at);
            EXPECT_EQ(DecodeInPieces(input, cuts), plain) << round;
        }
    }
}
