// The fixed Huffman code of the game stream: the table, the fast decoder and the tree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// One code: its bit count and value; the code is the value's low `bits` bits, sent most
// significant bit first.
struct HuffmanCode {
    std::uint8_t bits;
    std::uint16_t value;
};

constexpr int kHuffmanSymbols = 257;
constexpr int kHuffmanEndSymbol = 256;  // end of a chunk: the rest of its byte is padding
constexpr int kHuffmanMaxBits = 11;

extern const std::array<HuffmanCode, kHuffmanSymbols> kHuffmanCodes;

// What one decoding call did: whole input bytes consumed, the bit position within the
// first byte not consumed (0..7), and the bytes written.
struct HuffmanProgress {
    std::size_t consumedBytes = 0;
    std::uint8_t bitPosition = 0;
    std::size_t written = 0;
};

// Decodes `input` from bit `bitPosition` of its first byte into `output`. It stops when the
// input ends inside a code (that code is read again next time, from the end of the last
// complete one) or before a symbol when `output` is full; it never writes past `output`, but
// the bytes of `output` after those it reports written may hold scratch.
// Table-driven: one look-up of the next 13 bits yields every whole code they hold.
HuffmanProgress DecodeHuffman(std::span<const std::uint8_t> input, std::uint8_t bitPosition,
                              std::span<std::uint8_t> output);

// Builds the decoding tree and the look-up table once for the process.
void BuildHuffmanTree();

// The same decoding walked bit by bit down the tree: the reference the fast decoder must
// match on every input (tests, fuzzing and benchmarks use it).
HuffmanProgress DecodeHuffmanTree(std::span<const std::uint8_t> input, std::uint8_t bitPosition,
                                  std::span<std::uint8_t> output);
