// Fuzz target: the stream decompression on arbitrary bytes and arbitrary splits. The fast
// decoder must match the bit-by-bit tree, any split must decode to the same bytes, and
// encoding then decoding must give the input back.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "shared/base/net/Huffman.h"
#include "support/testshard/HuffmanEncoder.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

void Check(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The first byte picks the bit position and the split stride; the rest is the stream.
    const std::uint8_t bit = data[0] & 7;
    const std::size_t stride = 1 + (data[0] >> 3);
    const Bytes input(data + 1, data + size);

    // A small output too, so stopping at a full output is exercised.
    for (std::size_t capacity : {std::size_t{65536}, input.size() / 3}) {
        Bytes fast(capacity), tree(capacity);
        const HuffmanProgress a = DecodeHuffman(input, bit, fast);
        const HuffmanProgress b = DecodeHuffmanTree(input, bit, tree);
        Check(a.written == b.written && a.consumedBytes == b.consumedBytes && a.bitPosition == b.bitPosition);
        Check(a.written <= capacity && a.consumedBytes <= input.size());
        Check(std::equal(fast.begin(), fast.begin() + a.written, tree.begin()));  // capacity may be 0
    }

    // Split into polls of `stride` bytes, carrying unconsumed bytes and the bit position.
    Bytes whole(65536);
    const HuffmanProgress once = DecodeHuffman(input, bit, whole);
    whole.resize(once.written);
    Bytes pending, pieces;
    std::uint8_t position = bit;
    for (std::size_t at = 0; at < input.size(); at += stride) {
        const std::size_t end = std::min(input.size(), at + stride);
        pending.insert(pending.end(), input.begin() + at, input.begin() + end);
        Bytes out(65536);
        const HuffmanProgress step = DecodeHuffman(pending, position, out);
        pieces.insert(pieces.end(), out.begin(), out.begin() + step.written);
        pending.erase(pending.begin(), pending.begin() + step.consumedBytes);
        position = step.bitPosition;
    }
    Check(pieces == whole);

    const Bytes coded = testshard::HuffmanEncode(input);
    Bytes back(input.size() + 1);
    const HuffmanProgress round = DecodeHuffman(coded, 0, back);
    Check(round.written == input.size() && std::equal(input.begin(), input.end(), back.begin()));
    Check(round.consumedBytes == coded.size());
    return 0;
}
