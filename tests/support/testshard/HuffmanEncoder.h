// The server side of the game stream's compression: the Huffman encoder the client lacks.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace testshard {

// One chunk: the codes of the bytes, the end symbol, zero bits to the next byte boundary.
std::vector<std::uint8_t> HuffmanEncode(std::span<const std::uint8_t> bytes);

}  // namespace testshard
