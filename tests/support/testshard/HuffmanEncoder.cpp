// The server side of the game stream's compression: the Huffman encoder the client lacks.
#include "support/testshard/HuffmanEncoder.h"

#include "shared/base/net/Huffman.h"

namespace testshard {

std::vector<std::uint8_t> HuffmanEncode(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(bytes.size() + bytes.size() / 2 + 2);
    std::uint64_t pending = 0;  // bits not yet written, right-aligned
    int pendingBits = 0;
    auto put = [&](const HuffmanCode& code) {
        pending = pending << code.bits | code.value;
        pendingBits += code.bits;
        while (pendingBits >= 8) {
            pendingBits -= 8;
            out.push_back(static_cast<std::uint8_t>(pending >> pendingBits));
        }
    };
    for (std::uint8_t byte : bytes) put(kHuffmanCodes[byte]);
    put(kHuffmanCodes[kHuffmanEndSymbol]);
    if (pendingBits > 0) out.push_back(static_cast<std::uint8_t>(pending << (8 - pendingBits)));
    return out;
}

}  // namespace testshard
