// The DCT kinds 3 and 4: quantisers, the inverse transform, the two coefficient codes, the
// motion copies and the macroblock writers.
#include <algorithm>
#include <cmath>
#include <vector>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/media/MovieBits.h"
#include "shared/base/media/MovieVideo.h"

// Decodes one compressed frame into the pixels of the current surface, one 16 by 16 macroblock at
// a time. Kind 3 prefixes each macroblock with its byte count, while kind 4 is one unbroken bit
// stream with predicted DC values and copies from the previous frame. Both turn codes into
// coefficients, multiply them by a table that already holds the DCT prescale, run the inverse
// transform and hand six sample blocks to the macroblock writer. The quality, that table and the
// DC predictors live in the context's video state and are set before the first block is read. A
// refusal leaves the macroblocks drawn so far in the surface.
const std::array<std::uint8_t, 64> kMovieZigzag{
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// In raster order, like the coefficients, so it is indexed without the zigzag.
// MovieKind4FrameQuant scales it by quality for the AC positions; the DC step there is a fixed 8.
const std::array<std::uint8_t, 64> kMpegDefaultIntraMatrix{
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

namespace {

struct VlcEntry {
    // The code as text of '0' and '1' in the order the bits are read; leading zeros belong to it.
    const char* code;
    // How many zero coefficients come before this one in zigzag order.
    std::uint8_t run;
    // The magnitude only; a sign bit follows the code in the stream.
    std::uint8_t level;
};

// The MPEG-1 DCT coefficient codes after the first of a block (without the sign bit).
constexpr VlcEntry kCoefficientCodes[] = {
    {"11", 0, 1},
    {"011", 1, 1},
    {"0100", 0, 2},
    {"0101", 2, 1},
    {"00101", 0, 3},
    {"00111", 3, 1},
    {"00110", 4, 1},
    {"000110", 1, 2},
    {"000111", 5, 1},
    {"000101", 6, 1},
    {"000100", 7, 1},
    {"0000110", 0, 4},
    {"0000100", 2, 2},
    {"0000111", 8, 1},
    {"0000101", 9, 1},
    {"00100110", 0, 5},
    {"00100001", 0, 6},
    {"00100101", 1, 3},
    {"00100100", 3, 2},
    {"00100111", 10, 1},
    {"00100011", 11, 1},
    {"00100010", 12, 1},
    {"00100000", 13, 1},
    {"0000001010", 0, 7},
    {"0000001100", 1, 4},
    {"0000001011", 2, 3},
    {"0000001111", 4, 2},
    {"0000001001", 5, 2},
    {"0000001110", 14, 1},
    {"0000001101", 15, 1},
    {"0000001000", 16, 1},
    {"000000011101", 0, 8},
    {"000000011000", 0, 9},
    {"000000010011", 0, 10},
    {"000000010000", 0, 11},
    {"000000011011", 1, 5},
    {"000000010100", 2, 4},
    {"000000011100", 3, 3},
    {"000000010010", 4, 3},
    {"000000011110", 6, 2},
    {"000000010101", 7, 2},
    {"000000010001", 8, 2},
    {"000000011111", 17, 1},
    {"000000011010", 18, 1},
    {"000000011001", 19, 1},
    {"000000010111", 20, 1},
    {"000000010110", 21, 1},
    {"0000000011010", 0, 12},
    {"0000000011001", 0, 13},
    {"0000000011000", 0, 14},
    {"0000000010111", 0, 15},
    {"0000000010110", 1, 6},
    {"0000000010101", 1, 7},
    {"0000000010100", 2, 5},
    {"0000000010011", 3, 4},
    {"0000000010010", 5, 3},
    {"0000000010001", 9, 2},
    {"0000000010000", 10, 2},
    {"0000000011111", 22, 1},
    {"0000000011110", 23, 1},
    {"0000000011101", 24, 1},
    {"0000000011100", 25, 1},
    {"0000000011011", 26, 1},
    {"00000000011111", 0, 16},
    {"00000000011110", 0, 17},
    {"00000000011101", 0, 18},
    {"00000000011100", 0, 19},
    {"00000000011011", 0, 20},
    {"00000000011010", 0, 21},
    {"00000000011001", 0, 22},
    {"00000000011000", 0, 23},
    {"00000000010111", 0, 24},
    {"00000000010110", 0, 25},
    {"00000000010101", 0, 26},
    {"00000000010100", 0, 27},
    {"00000000010011", 0, 28},
    {"00000000010010", 0, 29},
    {"00000000010001", 0, 30},
    {"00000000010000", 0, 31},
    {"000000000011000", 0, 32},
    {"000000000010111", 0, 33},
    {"000000000010110", 0, 34},
    {"000000000010101", 0, 35},
    {"000000000010100", 0, 36},
    {"000000000010011", 0, 37},
    {"000000000010010", 0, 38},
    {"000000000010001", 0, 39},
    {"000000000010000", 0, 40},
    {"000000000011111", 1, 8},
    {"000000000011110", 1, 9},
    {"000000000011101", 1, 10},
    {"000000000011100", 1, 11},
    {"000000000011011", 1, 12},
    {"000000000011010", 1, 13},
    {"000000000011001", 1, 14},
    {"0000000000010011", 1, 15},
    {"0000000000010010", 1, 16},
    {"0000000000010001", 1, 17},
    {"0000000000010000", 1, 18},
    {"0000000000010100", 6, 3},
    {"0000000000011010", 11, 2},
    {"0000000000011001", 12, 2},
    {"0000000000011000", 13, 2},
    {"0000000000010111", 14, 2},
    {"0000000000010110", 15, 2},
    {"0000000000010101", 16, 2},
    {"0000000000011111", 27, 1},
    {"0000000000011110", 28, 1},
    {"0000000000011101", 29, 1},
    {"0000000000011100", 30, 1},
    {"0000000000011011", 31, 1},
};

// Indexed by the DC size, 0 to 8: the number of bits of the differential that follows the code.
constexpr const char* kLumaDcSizes[9] = {"100",  "00",    "01",     "101",    "110",
                                         "1110", "11110", "111110", "1111110"};
constexpr const char* kChromaDcSizes[9] = {"00",    "01",     "10",      "110",     "1110",
                                           "11110", "111110", "1111110", "11111110"};

// Turns the text into a number and a length. Both are needed: "0100" gives bits 4 and length 4,
// and without the length its leading zero would be lost.
MpegCode CodeOf(const char* text) {
    MpegCode code{0, 0};
    for (const char* c = text; *c; ++c) {
        code.bits = code.bits << 1 | static_cast<std::uint32_t>(*c == '1');
        ++code.length;
    }
    return code;
}

// Decoding tables indexed by the next 16 bits: what code starts there and how long it is.
enum : std::uint8_t { kSymbolNone = 0, kSymbolCoefficient, kSymbolEnd, kSymbolEscape, kSymbolSize };
struct Symbol {
    std::uint8_t kind = kSymbolNone;
    // The bits to skip once the symbol is matched; for a coefficient this leaves out the sign bit.
    std::uint8_t length = 0;
    // The zero run of a coefficient, or the size itself for a DC size symbol.
    std::uint8_t run = 0;
    std::uint8_t level = 0;
};

// A lookup replaces a bit-by-bit search: the next 16 bits index a table directly. Each table has
// 65536 entries of 4 bytes, and entries that no code reaches stay kSymbolNone, which the readers
// refuse.
struct DecodeTables {
    std::vector<Symbol> coefficients = std::vector<Symbol>(65536);
    std::vector<Symbol> lumaSizes = std::vector<Symbol>(65536);
    std::vector<Symbol> chromaSizes = std::vector<Symbol>(65536);

    // Fills every index that begins with the code, whatever bits come after it. "011" has length
    // 3, so the shift is 13 and it takes the 8192 entries from 3 << 13 = 24576. This needs codes
    // of at most 16 bits, none of which is the start of another, or a later one would overwrite an
    // earlier one.
    static void Add(std::vector<Symbol>& table, MpegCode code, Symbol symbol) {
        symbol.length = code.length;
        const std::uint32_t shift = 16u - code.length;
        const std::uint32_t first = code.bits << shift;
        for (std::uint32_t i = 0; i < (1u << shift); ++i) table[first + i] = symbol;
    }
    DecodeTables() {
        for (const VlcEntry& e : kCoefficientCodes)
            Add(coefficients, CodeOf(e.code), {kSymbolCoefficient, 0, e.run, e.level});
        // The end and escape codes share the coefficient table, so a single lookup tells the block
        // reader which of the three comes next.
        Add(coefficients, kMpegEndOfBlock, {kSymbolEnd, 0, 0, 0});
        Add(coefficients, kMpegEscape, {kSymbolEscape, 0, 0, 0});
        for (std::uint8_t s = 0; s < 9; ++s) {
            Add(lumaSizes, CodeOf(kLumaDcSizes[s]), {kSymbolSize, 0, s, 0});
            Add(chromaSizes, CodeOf(kChromaDcSizes[s]), {kSymbolSize, 0, s, 0});
        }
    }
};

// Built at the first call and kept for the rest of the run; the static's initialisation runs once
// even when threads arrive together.
const DecodeTables& Tables() {
    static const DecodeTables tables;
    return tables;
}

// The kind-4 stream: 32-bit little-endian words read from their most significant bit down.
// A last word cut short reads as if padded with zeros.
class WordBits {
public:
    explicit WordBits(std::span<const std::uint8_t> data)
        : m_data(data), m_bits((data.size() + 3) / 4 * 32) {}
    // Reads without moving and without a check of the end; bits past the data come out as 0. Read
    // checks the length before it calls this.
    std::uint32_t Peek(std::int32_t count) const {
        std::uint32_t value = 0;
        for (std::int32_t i = 0; i < count; ++i)
            value = value << 1 | Bit(m_position + static_cast<std::size_t>(i));
        return value;
    }
    // The next 16 bits at once, fast where the bytes are whole.
    std::uint32_t Peek16() const {
        // Sixteen bits that start inside a byte can touch three bytes, so 24 are gathered. At bit
        // offset 3 the shift is 5: the mask then drops the 3 bits already used and the shift drops
        // the 5 that come after.
        std::uint64_t window = 0;
        const std::size_t firstByte = m_position >> 3;
        for (std::size_t b = 0; b < 3; ++b) window = window << 8 | Byte(firstByte + b);
        return static_cast<std::uint32_t>(window >> (8 - (m_position & 7))) & 0xFFFF;
    }
    // Fails without moving when fewer than `count` bits are left. Since Peek16 pads with zeros, a
    // symbol matched at the end counts only once this has succeeded.
    bool Skip(std::int32_t count) {
        if (m_position + static_cast<std::size_t>(count) > m_bits) return false;
        m_position += static_cast<std::size_t>(count);
        return true;
    }
    // On failure neither the position nor `value` changes.
    bool Read(std::int32_t count, std::uint32_t& value) {
        if (m_position + static_cast<std::size_t>(count) > m_bits) return false;
        value = Peek(count);
        m_position += static_cast<std::size_t>(count);
        return true;
    }

private:
    // Byte k of the stream in reading order: within each word the high byte comes first.
    std::uint32_t Byte(std::size_t k) const {
        // Reverses the bytes within each word: k = 0, 1, 2, 3 read bytes 3, 2, 1, 0, and k = 4
        // reads byte 7. In a last word cut short the absent bytes are therefore the first ones
        // read, and they give 0.
        const std::size_t at = (k & ~std::size_t{3}) + 3 - (k & 3);
        return at < m_data.size() ? m_data[at] : 0;
    }
    std::uint32_t Bit(std::size_t position) const {
        return (Byte(position >> 3) >> (7 - (position & 7))) & 1;
    }

    std::span<const std::uint8_t> m_data;
    // The length in bits, rounded up to whole words: 5 bytes give 64 bits, so reads may run into
    // the zero padding but not beyond it.
    std::size_t m_bits;
    std::size_t m_position = 0;
};

// Returns false whatever it is given, so a reader can warn and fail in one return statement.
bool Refuse(std::int32_t kind, const char* why) {
    QZReport::warning("MovieDecodeFrame: a frame of kind %d is refused: %s.\n", kind, why);
    return false;
}

// One macroblock's samples: four luma blocks (top left, top right, bottom left, bottom right)
// and the two half-resolution chroma blocks.
struct Macroblock {
    // Blocks 0 to 3 are luma, 4 and 5 the chroma handed to the colour functions as cb and cr. Each
    // holds 64 samples row by row.
    std::array<std::array<std::int32_t, 64>, 6> blocks{};
};

enum class Colour { Variant0, Variant1 };

void WriteMacroblock(const MovieVideoState& video, MovieFrameSurface& surface, std::int32_t mbx,
                     std::int32_t mby, std::int32_t width, std::int32_t height, const Macroblock& mb,
                     Colour colour, bool pairs) {
    // Macroblocks at the right and bottom edges are cut to the image. With a width of 100 the last
    // one starts at 96 and draws 4 columns, though all its samples were decoded.
    const std::int32_t across = std::min(16, width - mbx), down = std::min(16, height - mby);
    for (std::int32_t y = 0; y < down; ++y) {
        std::span<std::uint16_t> row = surface.Row(mby + y);
        const std::array<std::int32_t, 64>& cb = mb.blocks[4];
        const std::array<std::int32_t, 64>& cr = mb.blocks[5];
        for (std::int32_t x = 0; x < across; ++x) {
            // For x = 9, y = 3 the block is 1 (top right) and the sample in it 3 * 8 + 1 = 25.
            const std::size_t block = static_cast<std::size_t>((y >> 3) * 2 + (x >> 3));
            const std::int32_t luma = mb.blocks[block][static_cast<std::size_t>((y & 7) * 8 + (x & 7))];
            // One chroma sample serves 2 by 2 pixels: x = 9, y = 3 takes sample 1 * 8 + 4 = 12.
            const std::size_t c = static_cast<std::size_t>((y >> 1) * 8 + (x >> 1));
            const std::size_t at = static_cast<std::size_t>(mbx + x);
            if (colour == Colour::Variant0) {
                // With double width a movie pixel fills two neighbouring surface pixels from the
                // same samples; the last argument tells the colour function which of the two it
                // makes.
                if (pairs) {
                    row[2 * at] = MovieColourVariant0(video, luma, cb[c], cr[c], false);
                    row[2 * at + 1] = MovieColourVariant0(video, luma, cb[c], cr[c], true);
                } else {
                    row[at] = MovieColourVariant0(video, luma, cb[c], cr[c], false);
                }
            } else {
                if (pairs) {
                    row[2 * at] = MovieColourVariant1(video, luma, cb[c], cr[c], false);
                    row[2 * at + 1] = MovieColourVariant1(video, luma, cb[c], cr[c], true);
                } else {
                    row[at] = MovieColourVariant1(video, luma, cb[c], cr[c], false);
                }
            }
        }
    }
}

// Kind 3's AC codes, least significant bit first; every block fills all 63 positions.
bool ReadKind3Block(LsbBits& bits, const std::array<std::int32_t, 64>& quant,
                    std::array<std::int32_t, 64>& samples) {
    // Products are kept in 64 bits: the tables include the prescale, so a large level times a
    // high-frequency step can pass 32 bits, and the transform multiplies further.
    std::array<std::int64_t, 64> coefficients{};
    std::uint32_t dc = 0;
    if (!bits.Read(8, dc)) return Refuse(3, "its coefficient stream ends early");
    // The DC is a signed byte taken as it stands; kind 3 predicts nothing from the block before.
    coefficients[0] = static_cast<std::int64_t>(static_cast<std::int8_t>(dc)) * quant[0];
    std::int32_t position = 1;
    // Moves over positions that stay 0. Landing on 64 just fills the block and is accepted; from
    // 63 a run of 2 would give 65 and is refused.
    const auto zeros = [&](std::int32_t count) {
        position += count;
        return position <= 64;
    };
    // `position` counts in zigzag order, but the coefficients and the quantiser are in raster
    // order, so both go through the same raster index. The loop condition keeps the position below
    // 64 here.
    const auto put = [&](std::int32_t value) {
        const std::size_t raster = kMovieZigzag[static_cast<std::size_t>(position)];
        coefficients[raster] = static_cast<std::int64_t>(value) * quant[raster];
        ++position;
    };
    // There is no end code: the block is over when 64 positions are accounted for, and the next
    // block starts at the very next bit.
    while (position < 64) {
        std::uint32_t a = 0, b = 0;
        if (!bits.Read(1, a) || !bits.Read(1, b)) return Refuse(3, "its coefficient stream ends early");
        if (a == 0) {
            std::uint32_t c = 0;
            if (!bits.Read(1, c)) return Refuse(3, "its coefficient stream ends early");
            if (b == 0) {
                // Bits 0 0 c: one zero, or two when c is 1.
                if (!zeros(c ? 2 : 1)) return Refuse(3, "a zero run passes the block's end");
            } else {
                // Bits 0 1 c: the value 1, or -1 when c is 1.
                put(c ? -1 : 1);
            }
        } else if (b == 0) {
            std::uint32_t c = 0, n = 0;
            if (!bits.Read(1, c) || !bits.Read(5, n)) return Refuse(3, "its coefficient stream ends early");
            if (n == 0) return Refuse(3, "a zero run has a count of 0");
            // Bits 1 0 c and five bits n: 2n + c zeros. With n = 31 and c = 1 that is 63, which
            // takes a block from position 1 to 64 and leaves it with its DC alone.
            if (!zeros(static_cast<std::int32_t>(2 * n + c)))
                return Refuse(3, "a zero run passes the block's end");
        } else {
            std::uint32_t v = 0;
            if (!bits.Read(6, v)) return Refuse(3, "its coefficient stream ends early");
            // As a signed 6-bit number 63 would be -1, which already has a three-bit code, so it
            // serves as the escape to a full signed byte.
            if (v == 63) {
                std::uint32_t escaped = 0;
                if (!bits.Read(8, escaped)) return Refuse(3, "its coefficient stream ends early");
                put(static_cast<std::int8_t>(escaped));
            } else {
                // Six bits in two's complement: 40 becomes -24, and the range is -32 to 31.
                put(v >= 32 ? static_cast<std::int32_t>(v) - 64 : static_cast<std::int32_t>(v));
            }
        }
    }
    MovieInverseDct(coefficients, samples);
    return true;
}

// Reads a size code and then that many bits. Size 3 with bits 101 gives 5; with bits 010 it gives
// 2 - 7 = -5. Size 0 means no change and has no further bits. False when no code matches or the
// stream ends.
bool ReadDcDifferential(WordBits& bits, const std::vector<Symbol>& sizes, std::int32_t& difference) {
    const Symbol& symbol = sizes[bits.Peek16()];
    if (symbol.kind != kSymbolSize || !bits.Skip(symbol.length)) return false;
    const std::int32_t size = symbol.run;
    difference = 0;
    if (size == 0) return true;
    std::uint32_t value = 0;
    if (!bits.Read(size, value)) return false;
    // A differential whose top bit is 0 is negative.
    difference = (value & (1u << (size - 1))) ? static_cast<std::int32_t>(value)
                                              : static_cast<std::int32_t>(value) - ((1 << size) - 1);
    return true;
}

// Decodes one block from the stream's present bit. `predictor` is the running DC of its component:
// the differential is added to it and the result stays for the next block that uses it, so blocks
// must be read in stream order.
bool ReadMpegBlock(WordBits& bits, const std::vector<Symbol>& sizes, std::int32_t& predictor,
                   const std::array<std::int32_t, 64>& quant, std::array<std::int32_t, 64>& samples) {
    std::array<std::int64_t, 64> coefficients{};
    std::int32_t difference = 0;
    if (!ReadDcDifferential(bits, sizes, difference))
        return Refuse(4, "a DC size code is broken or cut short");
    // Hostile streams could walk the predictor anywhere; real ones stay far inside this.
    predictor = std::clamp(predictor + difference, -32768, 32767);
    coefficients[0] = static_cast<std::int64_t>(predictor) * quant[0];
    const std::vector<Symbol>& codes = Tables().coefficients;
    std::int32_t position = 1;
    for (;;) {
        const Symbol& symbol = codes[bits.Peek16()];
        if (symbol.kind == kSymbolNone || !bits.Skip(symbol.length))
            return Refuse(4, "a coefficient code is broken or cut short");
        // Tested before the sign bit is read, since the end code has none. It is required after a
        // full block too: at position 64 any further coefficient is refused.
        if (symbol.kind == kSymbolEnd) break;
        std::int32_t run = 0, level = 0;
        if (symbol.kind == kSymbolEscape) {
            std::uint32_t r = 0, l = 0, extra = 0;
            if (!bits.Read(6, r) || !bits.Read(8, l)) return Refuse(4, "an escape is cut short");
            run = static_cast<std::int32_t>(r);
            // These two bytes announce a longer level in the next byte: 0x00 then 200 gives 200,
            // 0x80 then 56 gives 56 - 256 = -200. Any other byte is the signed level itself, so
            // 0xFB is -5.
            if (l == 0x00 || l == 0x80) {
                if (!bits.Read(8, extra)) return Refuse(4, "an escape is cut short");
                level = l == 0 ? static_cast<std::int32_t>(extra) : static_cast<std::int32_t>(extra) - 256;
            } else {
                level = static_cast<std::int8_t>(l);
            }
        } else {
            std::uint32_t sign = 0;
            if (!bits.Read(1, sign)) return Refuse(4, "a coefficient is cut short");
            run = symbol.run;
            level = sign ? -symbol.level : symbol.level;
        }
        // The run is skipped first and the level goes to the position after it: from position 1 a
        // run of 2 puts the level at 3. The check must come before the zigzag lookup, which has 64
        // entries.
        position += run;
        if (position > 63) return Refuse(4, "a run passes the block's end");
        const std::size_t raster = kMovieZigzag[static_cast<std::size_t>(position)];
        coefficients[raster] = static_cast<std::int64_t>(level) * quant[raster];
        ++position;
    }
    MovieInverseDct(coefficients, samples);
    return true;
}

// Multiplies by a constant scaled by 16384 and rounds to nearest through the added half: 100 times
// 11585 (0.7071) gives 71.
std::int64_t Mul(std::int64_t value, std::int64_t constant) {
    return (value * constant + 8192) >> 14;
}

// One 8-point pass: the flow graph of the Arai-Agui-Nakajima forward transform run backwards
// (its transpose), which takes coefficients divided by f(r) f(c): that is the prescale.
void InversePass(std::int64_t* d, std::size_t step) {
    constexpr std::int64_t k0707 = 11585, k0541 = 8867, k1306 = 21407, k0382 = 6270;
    // The pass works in place, so all eight inputs are read before any output is written. A step
    // of 8 walks down a column, a step of 1 along a row.
    const std::int64_t x0 = d[0], x1 = d[step], x2 = d[2 * step], x3 = d[3 * step], x4 = d[4 * step],
                       x5 = d[5 * step], x6 = d[6 * step], x7 = d[7 * step];
    // Odd part.
    const std::int64_t z11 = x1 + x7, z4 = x1 - x7, z13 = x5 + x3, z2 = x5 - x3;
    std::int64_t tmp7 = z11 + z13;
    const std::int64_t tmp11 = Mul(z11 - z13, k0707);
    const std::int64_t z5 = Mul(z4 + z2, k0382);
    const std::int64_t tmp12 = Mul(z4, k1306) - z5;
    const std::int64_t tmp10 = Mul(z2, k0541) + z5;
    const std::int64_t t4 = tmp10, t5 = tmp10 + tmp11, t6 = tmp11 + tmp12;
    tmp7 += tmp12;
    // Even part.
    const std::int64_t z1 = Mul(x2 - x6, k0707);
    const std::int64_t tmp13 = x2 + x6 + z1;
    const std::int64_t t10 = x0 + x4, t11 = x0 - x4;
    const std::int64_t t0 = t10 + tmp13, t3 = t10 - tmp13, t1 = t11 + z1, t2 = t11 - z1;
    // Outputs n and 7 - n share one even and one odd term, once added and once subtracted. With
    // only x0 set the odd terms are 0 and all eight outputs equal x0.
    d[0] = t0 + tmp7;
    d[7 * step] = t0 - tmp7;
    d[step] = t1 + t6;
    d[6 * step] = t1 - t6;
    d[2 * step] = t2 + t5;
    d[5 * step] = t2 - t5;
    d[3 * step] = t3 + t4;
    d[4 * step] = t3 - t4;
}

// Fills a macroblock of the current surface from the previous one. The vector is subtracted: at
// mbx = 32 a dx of 3 copies from column 29, a dx of -3 from column 35. The bounds are tested with
// the size cut to the image, so an edge macroblock needs only its visible part inside.
bool MotionCopy(MovieParams& params, std::int32_t mbx, std::int32_t mby, std::int32_t dx, std::int32_t dy) {
    const std::int32_t width = params.movieWidth, height = params.movieHeight;
    const std::int32_t across = std::min(16, width - mbx), down = std::min(16, height - mby);
    const std::int32_t sx = mbx - dx, sy = mby - dy;
    if (sx < 0 || sy < 0 || sx + across > width || sy + down > height)
        return Refuse(4, "a motion copy reaches outside the image");
    // Vectors are movie pixels: with double width each is two surface pixels.
    const std::int32_t scale = (params.flags & MovieFlag::DoubleWidth) ? 2 : 1;
    for (std::int32_t y = 0; y < down; ++y) {
        const auto from = params.previous.Row(sy + y).subspan(static_cast<std::size_t>(sx * scale),
                                                              static_cast<std::size_t>(across * scale));
        std::copy(from.begin(), from.end(), params.current.Row(mby + y).begin() + mbx * scale);
    }
    return true;
}

}  // namespace

// The factors 8192 / (f(r) f(c)) that InversePass expects already applied to its input. Entry 0 is
// 8192 and entry 1 is 8192 / 1.387, rounded to 5906. Both kinds multiply them into their
// quantisers, so each coefficient costs one multiplication.
const std::array<std::int32_t, 64>& MovieDctPrescale() {
    static const std::array<std::int32_t, 64> table = [] {
        std::array<std::int32_t, 64> t{};
        const auto f = [](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * M_PI / 16.0); };
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                t[static_cast<std::size_t>(r * 8 + c)] =
                    static_cast<std::int32_t>(std::lround(8192.0 / (f(r) * f(c))));
        return t;
    }();
    return table;
}

// Steps that grow along the diagonals from d at the DC to d + e in the last corner, where r + c is
// 14. Quality 100 gives 8 to 10; quality 50 gives d = 19 and e = 16, thus 19 to 35; quality 0
// gives 30 to 60. The prescale is not included: the caller multiplies it in.
std::array<std::int32_t, 64> MovieKind3Quantiser(std::int32_t quality) {
    const std::int32_t q = std::clamp(quality, 0, 100);
    const std::int32_t d = (100 - q) * 22 / 100 + 8;
    const std::int32_t e = (100 - q) * 50 / 100 + 10 - d;
    std::array<std::int32_t, 64> quant{};
    for (std::int32_t r = 0; r < 8; ++r)
        for (std::int32_t c = 0; c < 8; ++c)
            quant[static_cast<std::size_t>(r * 8 + c)] = d + (r + c) * e / 14;
    return quant;
}

std::array<std::int32_t, 64> MovieKind4FrameQuant(std::int32_t quality) {
    const std::array<std::int32_t, 64>& prescale = MovieDctPrescale();
    std::array<std::int32_t, 64> table{};
    // Quality 75 gives 32 / 16 = 2, so the matrix entry 16 at index 1 becomes a step of 32 and the
    // table holds 5906 * 32 = 188992.
    const double s = (107 - std::clamp(quality, 0, 100)) * 0.0625;
    for (std::size_t i = 0; i < 64; ++i) {
        // The DC step is 8 at every quality, and from quality 100 up all positions use it.
        if (quality >= 100 || i == 0) {
            table[i] = 8 * prescale[i];
        } else {
            const double m = std::trunc(kMpegDefaultIntraMatrix[i] * s * 65536.0) / 65536.0;
            table[i] = static_cast<std::int32_t>(std::lround(prescale[i] * m));
        }
    }
    return table;
}

// Columns first, then rows, on a copy, so the coefficients stay as they were. They must already
// carry the prescale. A kind-4 DC of 100 arrives as 100 * 8 * 8192, passes through both directions
// unchanged and leaves the final shift as 50 in every sample.
void MovieInverseDct(const std::array<std::int64_t, 64>& coefficients,
                     std::array<std::int32_t, 64>& samples) {
    std::array<std::int64_t, 64> work = coefficients;
    for (std::size_t c = 0; c < 8; ++c) {
        std::int64_t* column = work.data() + c;
        // A column with only its DC is that DC all the way down.
        bool dcOnly = true;
        for (std::size_t r = 1; r < 8 && dcOnly; ++r) dcOnly = column[r * 8] == 0;
        if (dcOnly) {
            // The same result as the full pass would give, without its multiplications.
            for (std::size_t r = 1; r < 8; ++r) column[r * 8] = column[0];
            continue;
        }
        InversePass(column, 8);
    }
    for (std::size_t r = 0; r < 8; ++r) InversePass(work.data() + r * 8, 1);
    // The table carries 8192 and the samples come out at half scale: 2^17 in all.
    for (std::size_t i = 0; i < 64; ++i)
        samples[i] = static_cast<std::int32_t>(
            std::clamp<std::int64_t>((work[i] + (1 << 16)) >> 17, -(1 << 24), 1 << 24));
}

MpegCode MpegLumaDcSizeCode(std::int32_t size) {
    return CodeOf(kLumaDcSizes[std::clamp(size, 0, 8)]);
}
MpegCode MpegChromaDcSizeCode(std::int32_t size) {
    return CodeOf(kChromaDcSizes[std::clamp(size, 0, 8)]);
}
// The lookup in the other direction, from run and level to code. `level` is a magnitude, so a
// negative one finds nothing. A length of 0 means the table has no code for the pair.
MpegCode MpegCoefficientCode(std::int32_t run, std::int32_t level) {
    for (const VlcEntry& e : kCoefficientCodes)
        if (e.run == run && e.level == level) return CodeOf(e.code);
    return {0, 0};
}

bool MovieDecodeDctFrame(MovieContext& context, MovieParams& params, std::span<const std::uint8_t> payload) {
    MovieVideoState& v = context.video;
    if (payload.size() < 8) return Refuse(3, "its header is cut short");
    v.quality = payload[4];
    const std::array<std::int32_t, 64> q = MovieKind3Quantiser(v.quality);
    const std::array<std::int32_t, 64>& prescale = MovieDctPrescale();
    // Quantiser and prescale are joined once a frame. ReadKind3Block uses the product, whereas the
    // flat macroblocks below need the bare DC step q[0].
    for (std::size_t i = 0; i < 64; ++i) v.frameQuant[i] = q[i] * prescale[i];
    const std::int32_t d = q[0];
    const bool pairs = (params.flags & MovieFlag::DoubleWidth) != 0;
    const std::int32_t width = params.movieWidth, height = params.movieHeight;

    velmor::ByteReader reader(payload.subspan(8));
    // One buffer serves the whole frame: each path that reaches WriteMacroblock has refilled all
    // six blocks.
    Macroblock mb;
    // The value a block with only a DC has, without the transform: the 8192 of the prescale over
    // the final 2^17 leaves 1/16. A value of 10 with d = 8 gives 5. The division cuts towards
    // zero.
    const auto flat = [&](std::int32_t value) { return (value * d) / 16; };
    for (std::int32_t mby = 0; mby < height; mby += 16) {
        for (std::int32_t mbx = 0; mbx < width; mbx += 16) {
            const auto size = reader.readU8();
            if (!size) return Refuse(3, "its macroblocks end early");
            // Taking the whole macroblock by its stated size keeps the reader in step: the next
            // size byte follows it however many bits the blocks use.
            const auto data = reader.readBytes(*size);
            if (!data) return Refuse(3, "a macroblock is cut short");
            const std::span<const std::uint8_t> bytes = *data;
            std::int32_t values[6] = {};
            switch (*size) {
                case 3:
                    // Three bytes: one luma value shared by all four blocks, then one for each
                    // chroma block.
                    for (int b = 0; b < 4; ++b) values[b] = static_cast<std::int8_t>(bytes[0]);
                    values[4] = static_cast<std::int8_t>(bytes[1]);
                    values[5] = static_cast<std::int8_t>(bytes[2]);
                    break;
                case 6:
                    for (int b = 0; b < 6; ++b)
                        values[b] = static_cast<std::int8_t>(bytes[static_cast<std::size_t>(b)]);
                    break;
                case 12:
                    // Six 16-bit values, of which only the low byte counts.
                    for (int b = 0; b < 6; ++b)
                        values[b] = static_cast<std::int8_t>(bytes[static_cast<std::size_t>(2 * b)]);
                    break;
                default:
                    break;
            }
            if (*size == 3 || *size == 6 || *size == 12) {
                for (std::size_t b = 0; b < 6; ++b) mb.blocks[b].fill(flat(values[b]));
            } else if (*size >= 13) {
                // A new bit reader for each macroblock; its six blocks follow one another in it
                // without alignment.
                LsbBits bits(bytes);
                for (std::size_t b = 0; b < 6; ++b)
                    if (!ReadKind3Block(bits, v.frameQuant, mb.blocks[b])) return false;
            } else {
                continue;  // a size the format does not use: nothing drawn, the bytes skipped
            }
            WriteMacroblock(v, params.current, mbx, mby, width, height, mb, Colour::Variant0, pairs);
        }
    }
    return true;
}

bool MovieDecodeMpegFrame(MovieContext& context, MovieParams& params, std::span<const std::uint8_t> payload) {
    MovieVideoState& v = context.video;
    if (payload.size() < 8) return Refuse(4, "its header is cut short");
    v.quality = payload[4];
    const std::uint8_t flags = payload[7];
    // With bit 0 set, no macroblock has a copy bit in front of it, so reading one anyway would
    // shift the whole stream.
    const bool motion = (flags & 1) == 0;
    const Colour colour = (flags & 2) ? Colour::Variant1 : Colour::Variant0;
    v.frameQuant = MovieKind4FrameQuant(v.quality);
    // Prediction starts from 0 in each frame and then runs on through all its macroblocks, across
    // row ends too.
    v.dcPredictors = {0, 0, 0};
    const bool pairs = (params.flags & MovieFlag::DoubleWidth) != 0;
    const std::int32_t width = params.movieWidth, height = params.movieHeight;
    const DecodeTables& tables = Tables();

    WordBits bits(payload.subspan(8));
    Macroblock mb;
    for (std::int32_t mby = 0; mby < height; mby += 16) {
        for (std::int32_t mbx = 0; mbx < width; mbx += 16) {
            if (motion) {
                std::uint32_t copied = 0;
                if (!bits.Read(1, copied)) return Refuse(4, "its stream ends early");
                if (copied) {
                    std::uint32_t x = 0, y = 0;
                    // A copied macroblock takes 10 bits: the copy bit, one bit passed over unread,
                    // and two signed 4-bit components from -8 to 7, so 13 means -3.
                    if (!bits.Skip(1) || !bits.Read(4, x) || !bits.Read(4, y))
                        return Refuse(4, "its stream ends early");
                    const std::int32_t dx =
                        x >= 8 ? static_cast<std::int32_t>(x) - 16 : static_cast<std::int32_t>(x);
                    const std::int32_t dy =
                        y >= 8 ? static_cast<std::int32_t>(y) - 16 : static_cast<std::int32_t>(y);
                    if (!MotionCopy(params, mbx, mby, dx, dy)) return false;
                    continue;  // the DC predictors stay as they are
                }
            }
            for (std::size_t b = 0; b < 6; ++b) {
                const bool luma = b < 4;
                // The four luma blocks share predictor 0; blocks 4 and 5 use predictors 1 and 2.
                std::int32_t& predictor = v.dcPredictors[luma ? 0 : b - 3];
                if (!ReadMpegBlock(bits, luma ? tables.lumaSizes : tables.chromaSizes, predictor,
                                   v.frameQuant, mb.blocks[b]))
                    return false;
            }
            WriteMacroblock(v, params.current, mbx, mby, width, height, mb, colour, pairs);
        }
    }
    return true;
}
