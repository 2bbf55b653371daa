// The fixed Huffman code of the game stream: the table, the fast decoder and the tree.
#include "shared/base/net/Huffman.h"

#include <cstring>
#include <vector>

const std::array<HuffmanCode, kHuffmanSymbols> kHuffmanCodes = {{
    {2, 0x0},    {5, 0x1F},   {6, 0x22},   {7, 0x34},   {7, 0x75},   {6, 0x28},   {6, 0x3B},   {7, 0x32},
    {8, 0xE0},   {8, 0x62},   {7, 0x56},   {8, 0x79},   {9, 0x19D},  {8, 0x97},   {6, 0x2A},   {7, 0x57},
    {8, 0x71},   {8, 0x5B},   {9, 0x1CC},  {8, 0xA7},   {7, 0x25},   {7, 0x4F},   {8, 0x66},   {8, 0x7D},
    {9, 0x191},  {9, 0x1CE},  {7, 0x3F},   {9, 0x90},   {8, 0x59},   {8, 0x7B},   {8, 0x91},   {8, 0xC6},
    {6, 0x2D},   {9, 0x186},  {8, 0x6F},   {9, 0x93},   {10, 0x1CC}, {8, 0x5A},   {10, 0x1AE}, {10, 0x1C0},
    {9, 0x148},  {9, 0x14A},  {9, 0x82},   {10, 0x19F}, {9, 0x171},  {9, 0x120},  {9, 0xE7},   {10, 0x1F3},
    {9, 0x14B},  {9, 0x100},  {9, 0x190},  {6, 0x13},   {9, 0x161},  {9, 0x125},  {9, 0x133},  {9, 0x195},
    {9, 0x173},  {9, 0x1CA},  {9, 0x86},   {9, 0x1E9},  {9, 0xDB},   {9, 0x1EC},  {9, 0x8B},   {9, 0x85},
    {5, 0xA},    {8, 0x96},   {8, 0x9C},   {9, 0x1C3},  {9, 0x19C},  {9, 0x8F},   {9, 0x18F},  {9, 0x91},
    {9, 0x87},   {9, 0xC6},   {9, 0x177},  {9, 0x89},   {9, 0xD6},   {9, 0x8C},   {9, 0x1EE},  {9, 0x1EB},
    {9, 0x84},   {9, 0x164},  {9, 0x175},  {9, 0x1CD},  {8, 0x5E},   {9, 0x88},   {9, 0x12B},  {9, 0x172},
    {9, 0x10A},  {9, 0x8D},   {9, 0x13A},  {9, 0x11C},  {10, 0x1E1}, {10, 0x1E0}, {9, 0x187},  {10, 0x1DC},
    {10, 0x1DF}, {7, 0x74},   {9, 0x19F},  {8, 0x8D},   {8, 0xE4},   {7, 0x79},   {9, 0xEA},   {9, 0xE1},
    {8, 0x40},   {7, 0x41},   {9, 0x10B},  {9, 0xB0},   {8, 0x6A},   {8, 0xC1},   {7, 0x71},   {7, 0x78},
    {8, 0xB1},   {9, 0x14C},  {7, 0x43},   {8, 0x76},   {7, 0x66},   {7, 0x4D},   {9, 0x8A},   {6, 0x2F},
    {8, 0xC9},   {9, 0xCE},   {9, 0x149},  {9, 0x160},  {10, 0x1BA}, {10, 0x19E}, {10, 0x39F}, {9, 0xE5},
    {9, 0x194},  {9, 0x184},  {9, 0x126},  {7, 0x30},   {8, 0x6C},   {9, 0x121},  {9, 0x1E8},  {10, 0x1C1},
    {10, 0x11D}, {10, 0x163}, {10, 0x385}, {10, 0x3DB}, {10, 0x17D}, {10, 0x106}, {10, 0x397}, {10, 0x24E},
    {7, 0x2E},   {8, 0x98},   {10, 0x33C}, {10, 0x32E}, {10, 0x1E9}, {9, 0xBF},   {10, 0x3DF}, {10, 0x1DD},
    {10, 0x32D}, {10, 0x2ED}, {10, 0x30B}, {10, 0x107}, {10, 0x2E8}, {10, 0x3DE}, {10, 0x125}, {10, 0x1E8},
    {9, 0xE9},   {10, 0x1CD}, {10, 0x1B5}, {9, 0x165},  {10, 0x232}, {10, 0x2E1}, {11, 0x3AE}, {11, 0x3C6},
    {11, 0x3E2}, {10, 0x205}, {10, 0x29A}, {10, 0x248}, {10, 0x2CD}, {10, 0x23B}, {11, 0x3C5}, {10, 0x251},
    {10, 0x2E9}, {10, 0x252}, {9, 0x1EA},  {11, 0x3A0}, {11, 0x391}, {10, 0x23C}, {11, 0x392}, {11, 0x3D5},
    {10, 0x233}, {10, 0x2CC}, {11, 0x390}, {10, 0x1BB}, {11, 0x3A1}, {11, 0x3C4}, {10, 0x211}, {10, 0x203},
    {9, 0x12A},  {10, 0x231}, {11, 0x3E0}, {10, 0x29B}, {11, 0x3D7}, {10, 0x202}, {11, 0x3AD}, {10, 0x213},
    {10, 0x253}, {10, 0x32C}, {10, 0x23D}, {10, 0x23F}, {10, 0x32F}, {10, 0x11C}, {10, 0x384}, {10, 0x31C},
    {10, 0x17C}, {10, 0x30A}, {10, 0x2E0}, {10, 0x276}, {10, 0x250}, {11, 0x3E3}, {10, 0x396}, {10, 0x18F},
    {10, 0x204}, {10, 0x206}, {10, 0x230}, {10, 0x265}, {10, 0x212}, {10, 0x23E}, {11, 0x3AC}, {11, 0x393},
    {11, 0x3E1}, {10, 0x1DE}, {11, 0x3D6}, {10, 0x31D}, {11, 0x3E5}, {11, 0x3E4}, {10, 0x207}, {11, 0x3C7},
    {10, 0x277}, {11, 0x3D4}, {8, 0xC0},   {10, 0x162}, {10, 0x3DA}, {10, 0x124}, {10, 0x1B4}, {10, 0x264},
    {10, 0x33D}, {10, 0x1D1}, {10, 0x1AF}, {10, 0x39E}, {10, 0x24F}, {11, 0x373}, {10, 0x249}, {11, 0x372},
    {9, 0x167},  {10, 0x210}, {10, 0x23A}, {10, 0x1B8}, {11, 0x3AF}, {10, 0x18E}, {10, 0x2EC}, {7, 0x62},
    {4, 0xD},
}};

namespace {
struct TreeNode {
    int value = -1;  // symbol, or -1 for an inner node
    int child[2] = {-1, -1};
};

struct TableEntry {
    std::uint16_t symbol;
    std::uint8_t bits;
};

constexpr std::size_t kTableSize = std::size_t{1} << kHuffmanMaxBits;

// The wide table: the next 13 bits give every whole code they hold, up to the first end
// symbol, so that one look-up yields up to six symbols (the shortest code is 2 bits). An entry
// without symbols starts with the end symbol.
constexpr unsigned kWideBits = 13;
constexpr std::size_t kWideSize = std::size_t{1} << kWideBits;
constexpr std::size_t kWideMaxSymbols = kWideBits / 2;

struct WideEntry {
    std::uint8_t symbols[kWideMaxSymbols];
    std::uint8_t count;  // symbols yielded
    std::uint8_t bits;   // bits they take; without symbols, the end symbol's bits
};

std::vector<TreeNode> BuildTree() {
    std::vector<TreeNode> nodes(1);
    for (int symbol = 0; symbol < kHuffmanSymbols; ++symbol) {
        const HuffmanCode code = kHuffmanCodes[symbol];
        int node = 0;
        for (int bit = code.bits - 1; bit >= 0; --bit) {
            const int branch = (code.value >> bit) & 1;
            if (nodes[node].child[branch] < 0) {
                nodes[node].child[branch] = static_cast<int>(nodes.size());
                nodes.emplace_back();
            }
            node = nodes[node].child[branch];
        }
        nodes[node].value = symbol;
    }
    return nodes;
}

// Every 11-bit window maps to the code that starts it; the code set is complete, so every
// entry is filled.
std::array<TableEntry, kTableSize> BuildTable() {
    std::array<TableEntry, kTableSize> table{};
    for (int symbol = 0; symbol < kHuffmanSymbols; ++symbol) {
        const HuffmanCode code = kHuffmanCodes[symbol];
        const std::size_t first = std::size_t{code.value} << (kHuffmanMaxBits - code.bits);
        const std::size_t count = std::size_t{1} << (kHuffmanMaxBits - code.bits);
        for (std::size_t i = 0; i < count; ++i)
            table[first + i] = TableEntry{static_cast<std::uint16_t>(symbol), code.bits};
    }
    return table;
}

std::array<WideEntry, kWideSize> BuildWideTable(const std::array<TableEntry, kTableSize>& table) {
    std::array<WideEntry, kWideSize> wide{};
    for (std::size_t window = 0; window < kWideSize; ++window) {
        WideEntry& entry = wide[window];
        unsigned used = 0;
        while (entry.count < kWideMaxSymbols) {
            // The next code's first 11 bits, zero-filled past the window; the code counts only
            // when all its bits lie inside the window.
            const std::size_t rest = (window << used) & (kWideSize - 1);
            const TableEntry code = table[rest >> (kWideBits - kHuffmanMaxBits)];
            if (used + code.bits > kWideBits) break;
            if (code.symbol == kHuffmanEndSymbol) {
                if (entry.count == 0) entry.bits = code.bits;
                break;
            }
            entry.symbols[entry.count++] = static_cast<std::uint8_t>(code.symbol);
            used += code.bits;
            entry.bits = static_cast<std::uint8_t>(used);
        }
    }
    return wide;
}

const std::vector<TreeNode>& Tree() {
    static const std::vector<TreeNode> tree = BuildTree();
    return tree;
}

const std::array<TableEntry, kTableSize>& Table() {
    static const std::array<TableEntry, kTableSize> table = BuildTable();
    return table;
}

const std::array<WideEntry, kWideSize>& WideTable() {
    static const std::array<WideEntry, kWideSize> wide = BuildWideTable(Table());
    return wide;
}

HuffmanProgress Finish(std::size_t position, std::size_t written) {
    return HuffmanProgress{position >> 3, static_cast<std::uint8_t>(position & 7), written};
}
}  // namespace

void BuildHuffmanTree() {
    Tree();
    Table();
    WideTable();
}

HuffmanProgress DecodeHuffman(std::span<const std::uint8_t> input, std::uint8_t bitPosition,
                              std::span<std::uint8_t> output) {
    const auto& table = Table();
    const std::size_t size = input.size();
    std::size_t position = bitPosition & 7;  // end of the last complete code, in bits
    if (position >= size * 8) return Finish(position, 0);
    // The bits from `position` on, left-aligned; only `valid` of them are input, the rest
    // are zeros. A code is taken only when all its bits are input.
    std::uint64_t bits = 0;
    unsigned valid = 0;
    std::size_t next = position >> 3;
    auto refill = [&] {
        if (next + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, input.data() + next, sizeof word);
            bits |= __builtin_bswap64(word) >> valid;
            next += (63 - valid) >> 3;
            valid |= 56;
        } else {
            while (valid <= 56 && next < size) {
                bits |= std::uint64_t{input[next++]} << (56 - valid);
                valid += 8;
            }
        }
    };
    refill();
    bits <<= position & 7;
    valid -= position & 7;
    std::size_t written = 0;
    const auto& wide = WideTable();
    // While the output has room for a whole entry and the input has 13 bits, one look-up
    // yields several symbols; the end of the input and of the output go one code at a time.
    while (output.size() - written >= kWideMaxSymbols) {
        if (valid < kWideBits) {
            refill();
            if (valid < kWideBits) break;
        }
        const WideEntry& entry = wide[bits >> (64 - kWideBits)];
        if (entry.count != 0) {
            std::memcpy(output.data() + written, entry.symbols, kWideMaxSymbols);
            written += entry.count;
            bits <<= entry.bits;
            valid -= entry.bits;
            position += entry.bits;
            continue;
        }
        bits <<= entry.bits;
        valid -= entry.bits;
        position += entry.bits;
        // The rest of the byte is padding; the refill above left at least a byte of it.
        const unsigned padding = static_cast<unsigned>(-position & 7);
        bits <<= padding;
        valid -= padding;
        position += padding;
    }
    while (written < output.size()) {
        if (valid < kHuffmanMaxBits) {
            refill();
            if (valid == 0) break;
        }
        const TableEntry entry = table[bits >> (64 - kHuffmanMaxBits)];
        if (entry.bits > valid) break;  // the input ends inside this code
        bits <<= entry.bits;
        valid -= entry.bits;
        position += entry.bits;
        if (entry.symbol == kHuffmanEndSymbol) {
            // The rest of the byte is padding.
            const unsigned padding = static_cast<unsigned>(-position & 7);
            bits <<= padding;
            valid -= padding;
            position += padding;
        } else {
            output[written++] = static_cast<std::uint8_t>(entry.symbol);
        }
    }
    return Finish(position, written);
}

HuffmanProgress DecodeHuffmanTree(std::span<const std::uint8_t> input, std::uint8_t bitPosition,
                                  std::span<std::uint8_t> output) {
    const auto& tree = Tree();
    const std::size_t totalBits = input.size() * 8;
    std::size_t position = bitPosition & 7;  // end of the last complete code
    std::size_t written = 0;
    if (position >= totalBits) return Finish(position, 0);
    while (written < output.size()) {
        int node = 0;
        std::size_t bit = position;
        while (tree[node].value < 0 && bit < totalBits) {
            const int branch = (input[bit >> 3] >> (7 - (bit & 7))) & 1;
            node = tree[node].child[branch];
            ++bit;
        }
        if (tree[node].value < 0) break;  // the input ended inside a code
        position = bit;
        if (tree[node].value == kHuffmanEndSymbol)
            position = (position + 7) & ~std::size_t{7};
        else
            output[written++] = static_cast<std::uint8_t>(tree[node].value);
        if (position >= totalBits) break;
    }
    return Finish(position, written);
}
