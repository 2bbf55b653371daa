// The test kit's movie encoder.
#include "Movie.h"

#include "Install.h"
#include "LanguageFiles.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "shared/base/media/MovieVideo.h"

namespace datagen {
namespace {

// Encodes small movies for tests: a writer appends tagged chunks, and separate encoders make their
// payloads. Two picture kinds carry palette indexes without loss, as packed whole pictures or as 4
// x 4 blocks that refer to the picture before; the other two quantise cosine coefficients and also
// rebuild what those levels decode to, as a reference to compare with. The sound encoders predict
// from already decoded samples, and their counterparts turn a payload back into the expected
// samples with the same arithmetic. Histories, predictors and step numbers therefore have to
// advance identically on both sides.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// Bits least significant first (kind 2's vectors and indexes, kind 3's coefficients).
class LsbWriter {
public:
    // Takes the low `count` bits of value, at most 32, and a count of 0 leaves the stream as it
    // was, which kind 2 relies on when its indexes need no bits.
    void put(std::uint32_t value, std::int32_t count) {
        for (std::int32_t i = 0; i < count; ++i, ++m_bits) {
            // A byte is added only when a bit needs it, so the byte count is the bit count divided
            // by eight, rounded up, and the unused high bits of the last byte are 0.
            if ((m_bits & 7) == 0) m_bytes.push_back(0);
            if ((value >> i) & 1) m_bytes.back() |= static_cast<std::uint8_t>(1u << (m_bits & 7));
        }
    }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_bits = 0;
};

// Bits most significant first into 32-bit little-endian words (kind 4).
class WordWriter {
public:
    // Sends the highest of the `count` low bits first and may cross a word boundary, since a full
    // word is flushed in the middle of a value.
    void put(std::uint32_t value, std::int32_t count) {
        for (std::int32_t i = count - 1; i >= 0; --i) {
            m_word = m_word << 1 | ((value >> i) & 1);
            if (++m_used == 32) flush();
        }
    }
    void put(MpegCode code) { put(code.bits, code.length); }
    // Ends the stream on a whole word. Here m_used is 1..31, because put flushes at 32, so the
    // shift stays below the width of the word; the padding is zeros after the last bit. With no
    // pending bits nothing is added.
    std::vector<std::uint8_t> finish() {
        if (m_used > 0) {
            m_word <<= 32 - m_used;
            m_used = 32;
            flush();
        }
        return m_bytes;
    }

private:
    // The word goes out low byte first, so the first bit of the stream ends up in the high bit of
    // the fourth byte: a lone 1 bit becomes 00 00 00 80 in hex.
    void flush() {
        PutU32(m_bytes, m_word);
        m_word = 0;
        m_used = 0;
    }
    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_word = 0;
    std::int32_t m_used = 0;
};

// The weight of the constant term, without which the two transforms below would not undo each
// other.
double C(int u) {
    return u == 0 ? 1.0 / std::numbers::sqrt2 : 1.0;
}

// The transform pair at the decoder's half scale: s = 1/8 sum C C F cos cos.
std::array<double, 64> ForwardDct(const std::array<std::int32_t, 64>& s) {
    std::array<double, 64> f{};
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    sum += s[static_cast<std::size_t>(y * 8 + x)] *
                           std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                           std::cos((2 * y + 1) * v * std::numbers::pi / 16);
            // A flat block of value 10 gives 0.5 * 0.5 * 64 * 10 = 160 in the first place and 0
            // elsewhere, so that place holds 16 times the mean.
            f[static_cast<std::size_t>(v * 8 + u)] = 0.5 * C(u) * C(v) * sum;
        }
    return f;
}
std::array<std::int32_t, 64> InverseDct(const std::array<double, 64>& f) {
    std::array<std::int32_t, 64> s{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0;
            for (int v = 0; v < 8; ++v)
                for (int u = 0; u < 8; ++u)
                    sum += C(u) * C(v) * f[static_cast<std::size_t>(v * 8 + u)] *
                           std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                           std::cos((2 * y + 1) * v * std::numbers::pi / 16);
            // Undoes the scale of ForwardDct: 160 in the first place gives 0.5 * 160 / 8 = 10 for
            // each sample. Samples are rounded but not limited, so coarse levels can lead to
            // values outside -64..63.
            s[static_cast<std::size_t>(y * 8 + x)] = static_cast<std::int32_t>(std::lround(sum / 8));
        }
    return s;
}

// The six blocks of the macroblock at (mbx, mby); samples past the picture repeat its edge.
std::array<std::array<std::int32_t, 64>, 6> Blocks(const SampleImage& image, std::int32_t mbx,
                                                   std::int32_t mby) {
    // Blocks 0 to 3 are the luma quarters in reading order, 4 is cb and 5 is cr. The position is
    // given in pixels, not in macroblocks, and is halved for the chroma planes.
    std::array<std::array<std::int32_t, 64>, 6> blocks{};
    const auto luma = [&](std::int32_t x, std::int32_t y) {
        // With a width of 20, the macroblock at 16 has four real columns, and the other twelve
        // repeat column 19.
        x = std::min(x, image.width - 1), y = std::min(y, image.height - 1);
        return image.luma[static_cast<std::size_t>(y * image.width + x)];
    };
    const auto chroma = [&](const std::vector<std::int32_t>& plane, std::int32_t x, std::int32_t y) {
        x = std::min(x, image.chromaWidth() - 1), y = std::min(y, image.chromaHeight() - 1);
        return plane[static_cast<std::size_t>(y * image.chromaWidth() + x)];
    };
    // Pixel (10, 3) of the macroblock goes to block 1, place 3 * 8 + 2 = 26.
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
            blocks[static_cast<std::size_t>((y / 8) * 2 + x / 8)]
                  [static_cast<std::size_t>((y & 7) * 8 + (x & 7))] = luma(mbx + x, mby + y);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x) {
            blocks[4][static_cast<std::size_t>(y * 8 + x)] = chroma(image.cb, mbx / 2 + x, mby / 2 + y);
            blocks[5][static_cast<std::size_t>(y * 8 + x)] = chroma(image.cr, mbx / 2 + x, mby / 2 + y);
        }
    return blocks;
}

void StoreReference(SampleImage& reference, std::int32_t mbx, std::int32_t mby,
                    const std::array<std::array<std::int32_t, 64>, 6>& blocks) {
    // The way back from Blocks: the same layout, but the loops stop at the picture's edge, so the
    // repeated samples are dropped and nothing is written past the planes.
    for (std::int32_t y = 0; y < 16 && mby + y < reference.height; ++y)
        for (std::int32_t x = 0; x < 16 && mbx + x < reference.width; ++x)
            reference.luma[static_cast<std::size_t>((mby + y) * reference.width + mbx + x)] =
                blocks[static_cast<std::size_t>((y / 8) * 2 + x / 8)]
                      [static_cast<std::size_t>((y & 7) * 8 + (x & 7))];
    for (std::int32_t y = 0; y < 8 && mby / 2 + y < reference.chromaHeight(); ++y)
        for (std::int32_t x = 0; x < 8 && mbx / 2 + x < reference.chromaWidth(); ++x) {
            const std::size_t at =
                static_cast<std::size_t>((mby / 2 + y) * reference.chromaWidth() + mbx / 2 + x);
            reference.cb[at] = blocks[4][static_cast<std::size_t>(y * 8 + x)];
            reference.cr[at] = blocks[5][static_cast<std::size_t>(y * 8 + x)];
        }
}

// Gives a picture of the same size with all samples 0, which StoreReference then fills one
// macroblock at a time.
SampleImage EmptyLike(const SampleImage& image) {
    SampleImage out;
    out.width = image.width;
    out.height = image.height;
    out.luma.assign(image.luma.size(), 0);
    out.cb.assign(image.cb.size(), 0);
    out.cr.assign(image.cr.size(), 0);
    return out;
}

// Kind 3's codes for one block of levels (zigzag order follows from kMovieZigzag).
void WriteKind3Block(LsbWriter& bits, const std::array<std::int32_t, 64>& levels) {
    // The first level goes out as a plain signed byte; the codes below cover the other 63.
    bits.put(static_cast<std::uint32_t>(static_cast<std::uint8_t>(levels[0])), 8);
    std::int32_t zeros = 0;
    // Zeros are counted and written only once a non-zero level or the end of the block follows, so
    // a run becomes one code instead of many.
    const auto flushZeros = [&]() {
        while (zeros > 0) {
            if (zeros == 1) {
                bits.put(0b000, 3);  // first bits 0 0 0
                zeros = 0;
            } else if (zeros == 2) {
                bits.put(0b100, 3);  // 0 0 1, read least significant first
                zeros = 0;
            } else {
                // Long runs are stored as a parity bit and a five-bit half: 9 zeros are 1, 0, then
                // 1 for odd, then 4. The longest possible run, 63, is odd with half 31, which just
                // fits.
                const std::int32_t run = std::min(zeros, 63);
                const std::uint32_t n = static_cast<std::uint32_t>(run / 2);
                bits.put(1, 1);
                bits.put(0, 1);
                bits.put(static_cast<std::uint32_t>(run & 1), 1);
                bits.put(n, 5);
                zeros -= static_cast<std::int32_t>(2 * n + (run & 1));
            }
        }
    };
    for (std::size_t z = 1; z < 64; ++z) {
        // The levels lie row by row; the table gives the place of the z-th one in zigzag order.
        const std::int32_t level = levels[kMovieZigzag[z]];
        if (level == 0) {
            ++zeros;
            continue;
        }
        flushZeros();
        if (level == 1) {
            bits.put(0b010, 3);  // 0 1 0
        } else if (level == -1) {
            bits.put(0b110, 3);  // 0 1 1
        } else if (level >= -32 && level <= 30) {
            bits.put(1, 1);
            bits.put(1, 1);
            bits.put(static_cast<std::uint32_t>(level) & 63, 6);
        } else {
            bits.put(1, 1);
            bits.put(1, 1);
            bits.put(63, 6);
            // Reached by 31 and by levels beyond the six-bit range. The byte holds -128..127, the
            // range to which EncodeMovieKind3 limits its levels.
            bits.put(static_cast<std::uint32_t>(static_cast<std::uint8_t>(level)), 8);
        }
    }
    // Zeros at the end are written too, because this form has no end mark and a reader has to
    // arrive at 64 levels by counting.
    flushZeros();
}

void WriteDcDifferential(WordWriter& bits, bool luma, std::int32_t difference) {
    std::int32_t size = 0;
    // The size is the number of bits in the magnitude: 0 for no difference, 3 for 5 and 8 for 255.
    for (std::int32_t magnitude = std::abs(difference); magnitude > 0; magnitude >>= 1) ++size;
    bits.put(luma ? MpegLumaDcSizeCode(size) : MpegChromaDcSizeCode(size));
    if (size > 0) {
        // Negative differences are shifted up so that their first bit is 0, which tells them from
        // positive ones of the same size. With size 3, +5 is 101 and -5 is -5 + 7 = 2, written
        // 010.
        const std::int32_t value = difference > 0 ? difference : difference + (1 << size) - 1;
        bits.put(static_cast<std::uint32_t>(value), size);
    }
}

// Codes every non-zero level after the first together with the count of zeros before it. Levels
// must lie in -255..255, the widest that the escape form holds.
void WriteMpegCoefficients(WordWriter& bits, const std::array<std::int32_t, 64>& levels) {
    std::int32_t run = 0;
    for (std::size_t z = 1; z < 64; ++z) {
        const std::int32_t level = levels[kMovieZigzag[z]];
        if (level == 0) {
            ++run;
            continue;
        }
        // A length of 0 means that the table has no code for this pair, and the escape form is
        // used. The table is asked for the magnitude; the sign follows as one bit.
        const MpegCode code = MpegCoefficientCode(run, std::abs(level));
        if (code.length > 0) {
            bits.put(code);
            bits.put(level < 0 ? 1 : 0, 1);
        } else {
            bits.put(kMpegEscape);
            bits.put(static_cast<std::uint32_t>(run), 6);
            // Plain bytes 0x00 and 0x80 can't occur here, as the level is neither 0 nor -128, so
            // they are free to mark the two wide forms: 200 is 00 C8 and -200 is 80 38 in hex.
            if (level > -128 && level < 128) {
                bits.put(static_cast<std::uint32_t>(static_cast<std::uint8_t>(level)), 8);
            } else if (level > 0) {
                bits.put(0x00, 8);
                bits.put(static_cast<std::uint32_t>(level), 8);
            } else {
                bits.put(0x80, 8);
                bits.put(static_cast<std::uint32_t>(level + 256), 8);
            }
        }
        run = 0;
    }
    // Zeros after the last level need no code, since the end mark stands for them.
    bits.put(kMpegEndOfBlock);
}

// Weights of the last two decoded samples in 256ths, one column per filter. Filter 0 ignores the
// past, and filter 1 takes 240 / 256 of the newest sample.
constexpr std::array<std::int32_t, 4> kK0{0, 240, 460, 392};
constexpr std::array<std::int32_t, 4> kK1{0, 0, -208, -220};

std::int32_t XaSample(std::int32_t nibble, std::int32_t filter, std::int32_t range, std::int32_t h1,
                      std::int32_t h2) {
    // Moving the nibble to the top of the word and back gives it its sign, so 15 and -1 mean the
    // same here. A larger range means a smaller step: with filter 0, nibble 7 gives 7 * 4096 =
    // 28672 at range 0 and 7 at range 12.
    const std::int32_t scaled =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(nibble & 15) << 28) >> (range + 8);
    // The 128 rounds the division by 256. The limit comes last, so the histories of later samples
    // hold 16-bit values too.
    return std::clamp((scaled + kK0[filter] * h1 + kK1[filter] * h2 + 128) >> 8, -32768, 32767);
}

// The best filter and range for 28 samples from the histories, with the nibbles and the
// histories after them.
struct XaBlock {
    // h1 is the newest decoded sample and h2 the one before it.
    std::int32_t filter = 0, range = 0;
    std::array<std::uint8_t, 28> nibbles{};
    std::int32_t h1 = 0, h2 = 0;
};
// Tries the 4 filters with the 13 ranges and keeps the pair with the least squared error. For each
// pair the nibbles are chosen one by one, each the best for its sample alone, so the result is
// good but not the best of all nibble sequences.
XaBlock FitXaBlock(const std::int16_t* samples, std::size_t stride, std::size_t count, std::int32_t h1,
                   std::int32_t h2) {
    XaBlock best;
    double bestError = -1;
    for (std::int32_t f = 0; f < 4; ++f)
        for (std::int32_t r = 0; r <= 12; ++r) {
            XaBlock block{f, r, {}, h1, h2};
            double error = 0;
            for (std::size_t i = 0; i < 28; ++i) {
                // Past the given samples the target is silence, which fills up a short last block.
                // The stride steps over the other channel of interleaved sound.
                const std::int32_t target = i < count ? samples[i * stride] : 0;
                std::int32_t chosen = 0, chosenValue = 0;
                double chosenError = -1;
                for (std::int32_t n = -8; n < 8; ++n) {
                    // The trial uses the decoder's own formula on decoded histories, not on the
                    // input, so the error of one sample is taken into account when the next is
                    // chosen.
                    const std::int32_t s = XaSample(n, f, r, block.h1, block.h2);
                    // Computed as double because the difference can reach 65535, whose square does
                    // not fit in 32 bits.
                    const double e = static_cast<double>(s - target) * (s - target);
                    if (chosenError < 0 || e < chosenError) chosenError = e, chosen = n, chosenValue = s;
                }
                error += chosenError;
                block.nibbles[i] = static_cast<std::uint8_t>(chosen & 15);
                block.h2 = block.h1;
                block.h1 = chosenValue;
            }
            // Ties keep the pair tried first, which makes the output repeatable: silence after
            // silence gets filter 0, range 0 and zero nibbles.
            if (bestError < 0 || error < bestError) bestError = error, best = block;
        }
    return best;
}

// Step sizes by step number, 0..88; ImaApply keeps the number in this range.
constexpr std::array<std::int32_t, 89> kImaSteps{
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Change of the step number by the low three bits of the nibble: small differences lower it
// slowly, large ones raise it fast.
constexpr std::array<std::int32_t, 8> kImaAdjust{-1, -1, -1, -1, 2, 4, 6, 8};

// Decodes one nibble and moves the predictor and the step number on. ImaNibble and
// ExpectedImaAudio both go through here, so the encoder and the expectation can't drift apart.
void ImaApply(std::uint8_t n, std::int32_t& predictor, std::int32_t& step) {
    const std::int32_t s = kImaSteps[static_cast<std::size_t>(step)];
    // An eighth of the step is added whatever the bits say, the rest by bit. At step size 7,
    // nibble 6 means 0 + 7 + 3 = 10.
    std::int32_t diff = s >> 3;
    if (n & 4) diff += s;
    if (n & 2) diff += s >> 1;
    if (n & 1) diff += s >> 2;
    predictor = std::clamp(predictor + ((n & 8) ? -diff : diff), -32768, 32767);
    step = std::clamp(step + kImaAdjust[n & 7], 0, 88);
}

std::uint8_t ImaNibble(std::int32_t sample, std::int32_t& predictor, std::int32_t& step) {
    std::int32_t diff = sample - predictor;
    std::uint8_t n = 0;
    if (diff < 0) n = 8, diff = -diff;
    std::int32_t s = kImaSteps[static_cast<std::size_t>(step)];
    // Takes off the step, its half and its quarter where they fit. For sample 10 from predictor 0
    // at step number 0, 10 - 7 leaves 3, 3 - 3 leaves 0, and the nibble is 6.
    if (diff >= s) n |= 4, diff -= s;
    s >>= 1;
    if (diff >= s) n |= 2, diff -= s;
    s >>= 1;
    if (diff >= s) n |= 1;
    // The predictor moves to the decoded value, not to the sample, so the next difference also
    // makes up for what this nibble missed.
    ImaApply(n, predictor, step);
    return n;
}

}  // namespace

std::string MovieWriter::tagFor(std::string_view forward, std::string_view reversed) const {
    return m_order == MovieTagOrder::Forward ? std::string(forward) : std::string(reversed);
}

// Appends one chunk: four tag bytes, a size and the payload. The tag must have at least four
// characters, of which four are used.
MovieWriter& MovieWriter::chunk(std::string_view tag, std::span<const std::uint8_t> payload) {
    m_bytes.insert(m_bytes.end(), tag.begin(), tag.begin() + 4);
    // The size counts the tag and the size field as well, so an empty payload gives 8 and one of
    // 12 bytes gives 20.
    PutU32(m_bytes, static_cast<std::uint32_t>(payload.size() + 8));
    m_bytes.insert(m_bytes.end(), payload.begin(), payload.end());
    return *this;
}

MovieWriter& MovieWriter::audioHeader(std::int32_t codec, std::int32_t channels, std::int32_t rate,
                                      std::int32_t bits) {
    return chunk(tagFor("SCHl", "lHCS"), EncodeMovieAudioHeader(codec, channels, rate, bits));
}

MovieWriter& MovieWriter::fixedAudioHeader() {
    const std::vector<std::uint8_t> payload(8, 0);
    // This chunk has the same tag in both tag orders.
    return chunk("SEAD", payload);
}

MovieWriter& MovieWriter::audio(std::span<const std::uint8_t> payload) {
    return chunk(tagFor("SCDl", "CDNS"), payload);
}

MovieWriter& MovieWriter::video(std::int32_t kind, std::span<const std::uint8_t> payload) {
    // Kinds 3 and 4 have other names in the second order, not reversed ones.
    static constexpr const char* kForward[] = {"kVGT", "fVGT", "pQGT", "pIQT"};
    static constexpr const char* kSecond[] = {"TGVk", "TGVf", "MKXf", "KX2f"};
    // The kind is limited to 1..4 before it becomes an index: 0 is written as kind 1 and 9 as kind
    // 4.
    const std::size_t k = static_cast<std::size_t>(std::clamp(kind, 1, 4) - 1);
    return chunk(tagFor(kForward[k], kSecond[k]), payload);
}

MovieWriter& MovieWriter::end() {
    return chunk(tagFor("SCEl", "SEND"), {});
}

std::vector<std::uint8_t> EncodeMovieAudioHeader(std::int32_t codec, std::int32_t channels, std::int32_t rate,
                                                 std::int32_t bits, std::int32_t rateBytes) {
    std::vector<std::uint8_t> out{0, 0, 0, 0};
    // A record in the first group, which the reader skips whatever it says.
    out.insert(out.end(), {0x80, 1, 0x7F, 0xFD});
    // A key, a length and the value with its high byte first, unlike the little-endian chunk
    // sizes. A rate of 22050 in two bytes is 84 02 56 22 in hex. The length may be 1..4, as the
    // value has 32 bits.
    const auto record = [&](std::uint8_t key, std::int32_t value, std::int32_t length) {
        out.push_back(key);
        out.push_back(static_cast<std::uint8_t>(length));
        for (std::int32_t i = length - 1; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    record(0x81, bits, 1);
    record(0x82, channels, 1);
    record(0x83, codec, 1);
    record(0x85, 12345, 2);  // a key the reader does not use
    record(0x84, rate, rateBytes);
    // The closing key stands alone, without a length or a value.
    out.push_back(0x8A);
    return out;
}

// Packs bytes greedily into commands, each of which copies up to three literals and then repeats
// earlier output. At each position the longest match found is taken at once; where there is none,
// the byte waits as a literal.
std::vector<std::uint8_t> EncodeMovieLz77(std::span<const std::uint8_t> data, bool oddHeader) {
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(oddHeader ? 0x11 : 0x10), 0xFB};
    if (oddHeader) out.insert(out.end(), {0, 0, 0});
    const std::size_t size = data.size();
    // The unpacked size has 24 bits, high byte first, so the input must be shorter than 16777216
    // bytes.
    out.insert(out.end(), {static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 8),
                           static_cast<std::uint8_t>(size)});
    // Hash chains over 3-byte prefixes, newest first, a bounded walk each.
    constexpr std::size_t kHashSize = 1 << 14;
    constexpr int kChain = 48;
    // head holds the newest position for each hash and previous links a position to the older one
    // with the same hash; -1 ends a chain.
    std::vector<std::int64_t> head(kHashSize, -1), previous(size, -1);
    // Reads three bytes, so it may be called only where i + 2 is inside the data; both insert and
    // the search check that first.
    const auto hash = [&](std::size_t i) {
        return ((static_cast<std::size_t>(data[i]) << 10) ^ (static_cast<std::size_t>(data[i + 1]) << 5) ^
                data[i + 2]) &
               (kHashSize - 1);
    };
    const auto insert = [&](std::size_t i) {
        if (i + 2 >= size) return;
        const std::size_t h = hash(i);
        previous[i] = head[h];
        head[h] = static_cast<std::int64_t>(i);
    };
    // The bytes from literalStart up to i have been passed over but not yet written.
    std::size_t literalStart = 0, i = 0;
    const auto literalRuns = [&](std::size_t end) {
        // Runs of 4 to 112 literals, leaving at most 3 for the next command.
        while (end - literalStart >= 4) {
            // The run is a multiple of four, stored as run / 4 - 1. Ten waiting bytes give command
            // 0xE1 with 8 of them and leave 2. The limit of 112 makes 0xFB, just below the 0xFC
            // that ends the stream.
            const std::size_t run = std::min<std::size_t>((end - literalStart) / 4 * 4, 112);
            out.push_back(static_cast<std::uint8_t>(0xE0 | (run / 4 - 1)));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(literalStart),
                       data.begin() + static_cast<std::ptrdiff_t>(literalStart + run));
            literalStart += run;
        }
    };
    while (i < size) {
        std::size_t bestLength = 0, bestOffset = 0;
        if (i + 2 < size) {
            std::int64_t candidate = head[hash(i)];
            for (int step = 0; step < kChain && candidate >= 0;
                 ++step, candidate = previous[static_cast<std::size_t>(candidate)]) {
                const std::size_t offset = i - static_cast<std::size_t>(candidate);
                // Candidates get older along the chain, so once one is too far the rest are too.
                // 131072 is the reach of the 17 offset bits in the longest command.
                if (offset > 131072) break;
                std::size_t length = 0;
                // A match may run on past i into the bytes it produces, as in a row of equal bytes
                // at offset 1. Its limit, 1028, is 5 plus the largest ten-bit number.
                while (i + length < size && length < 1028 &&
                       data[static_cast<std::size_t>(candidate) + length] == data[i + length])
                    ++length;
                // A far match must be long enough for the command that can reach it.
                const std::size_t least = offset <= 1024 ? 3 : offset <= 16384 ? 4 : 5;
                // Only a longer match replaces the one held, so among equal lengths the nearest
                // stays.
                if (length >= least && length > bestLength) bestLength = length, bestOffset = offset;
            }
        }
        if (bestLength == 0) {
            insert(i);
            ++i;
            continue;
        }
        // Brings the waiting literals down to at most three, which is what the two-bit field of
        // the commands below can hold.
        literalRuns(i);
        const std::uint32_t literals = static_cast<std::uint32_t>(i - literalStart);
        // Offsets are stored less one, since 0 can't occur.
        const std::uint32_t o = static_cast<std::uint32_t>(bestOffset - 1);
        std::size_t length = bestLength;
        if (length <= 10 && bestOffset <= 1024) {
            // Two bytes for lengths 3..10 within 1024. Length 5 at offset 300 with 2 literals has
            // o = 299, and the bytes are 0x20 | 0x08 | 2 = 0x2A and 0x2B.
            out.push_back(static_cast<std::uint8_t>(((o >> 3) & 0x60) | ((length - 3) << 2) | literals));
            out.push_back(static_cast<std::uint8_t>(o));
        } else if (length <= 67 && bestOffset <= 16384) {
            // Three bytes for lengths 4..67. A length of 3 can't arrive here, because it was
            // accepted only within 1024 and took the form above. Length 20 at offset 2000 with 1
            // literal gives 90 47 CF in hex.
            out.push_back(static_cast<std::uint8_t>(0x80 | (length - 4)));
            out.push_back(static_cast<std::uint8_t>((literals << 6) | (o >> 8)));
            out.push_back(static_cast<std::uint8_t>(o));
        } else {
            length = std::min<std::size_t>(length, 1028);
            // At least 0: what reaches this form is either longer than 67 or farther than 16384,
            // where the search asked for 5 bytes.
            const std::uint32_t l = static_cast<std::uint32_t>(length - 5);
            out.push_back(
                static_cast<std::uint8_t>(0xC0 | (((o >> 16) & 1) << 4) | ((l >> 8) << 2) | literals));
            out.push_back(static_cast<std::uint8_t>(o >> 8));
            out.push_back(static_cast<std::uint8_t>(o));
            out.push_back(static_cast<std::uint8_t>(l));
        }
        // The literals follow their command and are copied before the match, so the offset counts
        // back from the position after them.
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(literalStart),
                   data.begin() + static_cast<std::ptrdiff_t>(i));
        // The positions inside the match are entered as well, so later matches can start in the
        // middle of it.
        for (std::size_t k = 0; k < length; ++k) insert(i + k);
        i += length;
        literalStart = i;
    }
    literalRuns(size);
    const std::uint32_t left = static_cast<std::uint32_t>(size - literalStart);
    // The end command is written even when nothing is left, and for empty input it is the only
    // one. Its low two bits count the 0 to 3 bytes after it.
    out.push_back(static_cast<std::uint8_t>(0xFC | left));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(literalStart), data.end());
    return out;
}

// A whole palette picture: a 12-byte head, the palette at three bytes a colour, then the packed
// indexes. A palette of 192 bytes is stored with the count 64.
std::vector<std::uint8_t> EncodeMovieKind1(const PaletteImage& image, bool oddHeader) {
    std::vector<std::uint8_t> out;
    PutU16(out, static_cast<std::uint32_t>(image.width));
    PutU16(out, static_cast<std::uint32_t>(image.height));
    PutU16(out, 0);
    PutU16(out, static_cast<std::uint32_t>(image.palette.size() / 3));
    PutU32(out, 0);
    out.insert(out.end(), image.palette.begin(), image.palette.end());
    const std::vector<std::uint8_t> packed = EncodeMovieLz77(image.indexes, oddHeader);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

// Describes a picture by 4 x 4 blocks, each either a displaced block of the previous picture or a
// pattern from one of two lists. Repeated vectors and patterns are stored once, and the blocks
// then name them by number. Both pictures must have the same size, as the bounds are taken from
// next for both.
std::vector<std::uint8_t> EncodeMovieKind2(const PaletteImage& previous, const PaletteImage& next,
                                           std::int32_t search, Kind2Stats* stats) {
    const std::int32_t width = next.width, height = next.height;
    struct Decision {
        bool vector = false;
        std::size_t index = 0;  // vector number, or pattern number in its own list
        bool fourColour = false;
    };
    std::vector<std::pair<std::int32_t, std::int32_t>> vectors;
    // The maps find the number of an entry seen before, while the vectors keep the entries in the
    // order of first use, which is the order written.
    std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> vectorIndex;
    std::vector<std::array<std::uint8_t, 16>> full;
    std::vector<std::array<std::uint8_t, 8>> fourColour;
    std::map<std::array<std::uint8_t, 16>, std::size_t> fullIndex;
    std::map<std::array<std::uint8_t, 8>, std::size_t> fourIndex;
    std::vector<Decision> decisions;
    const auto at = [](const PaletteImage& image, std::int32_t x, std::int32_t y) {
        return image.indexes[static_cast<std::size_t>(y * image.width + x)];
    };
    // Displacements nearest first, so a still block takes the zero vector.
    std::vector<std::pair<std::int32_t, std::int32_t>> tries;
    for (std::int32_t dy = -search; dy <= search; ++dy)
        for (std::int32_t dx = -search; dx <= search; ++dx) tries.emplace_back(dx, dy);
    // The zero displacement has the smallest sum and comes first. The stable sort keeps
    // displacements of equal sum in scan order, so the choice between them is repeatable.
    std::stable_sort(tries.begin(), tries.end(), [](auto a, auto b) {
        return std::abs(a.first) + std::abs(a.second) < std::abs(b.first) + std::abs(b.second);
    });
    for (std::int32_t by = 0; by < (height + 3) / 4; ++by) {
        for (std::int32_t bx = 0; bx < (width + 3) / 4; ++bx) {
            // w and h cut the block at the right and lower edges; a width of 10 leaves 2 columns
            // for the last one.
            const std::int32_t x0 = bx * 4, y0 = by * 4, w = std::min(4, width - x0),
                               h = std::min(4, height - y0);
            Decision decision;
            bool found = false;
            for (const auto& [dx, dy] : tries) {
                const std::int32_t sx = x0 + dx, sy = y0 + dy;
                // The displaced block has to lie wholly inside the previous picture.
                if (sx < 0 || sy < 0 || sx + w > width || sy + h > height) continue;
                bool same = true;
                for (std::int32_t y = 0; y < h && same; ++y)
                    for (std::int32_t x = 0; x < w && same; ++x)
                        same = at(previous, sx + x, sy + y) == at(next, x0 + x, y0 + y);
                if (!same) continue;
                // emplace leaves an existing entry alone, so it->second is the right number for an
                // old vector as well as a new one.
                auto [it, added] = vectorIndex.emplace(std::make_pair(dx, dy), vectors.size());
                if (added) vectors.emplace_back(dx, dy);
                decision = {true, it->second, false};
                found = true;
                break;
            }
            if (!found) {
                // Places outside the picture stay at index 0, and that 0 counts as one of the
                // block's colours.
                std::array<std::uint8_t, 16> block{};
                for (std::int32_t y = 0; y < h; ++y)
                    for (std::int32_t x = 0; x < w; ++x)
                        block[static_cast<std::size_t>(y * 4 + x)] = at(next, x0 + x, y0 + y);
                std::vector<std::uint8_t> colours;
                for (const std::uint8_t c : block)
                    if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
                if (colours.size() <= 4) {
                    // Unused places repeat the first colour. The search below stops at the first
                    // hit, so these copies are not referred to, and equal blocks give equal
                    // patterns.
                    colours.resize(4, colours.front());
                    std::uint32_t mask = 0;
                    for (std::uint32_t p = 0; p < 16; ++p) {
                        const std::uint32_t number = static_cast<std::uint32_t>(
                            std::find(colours.begin(), colours.end(), block[p]) - colours.begin());
                        // Two bits a pixel, the first pixel in the top pair and the last in the
                        // lowest. In a block that starts with colours 5 and 9, the second pixel
                        // adds 1 << 28.
                        mask |= number << (30 - 2 * p);
                    }
                    std::array<std::uint8_t, 8> pattern{colours[0],
                                                        colours[1],
                                                        colours[2],
                                                        colours[3],
                                                        static_cast<std::uint8_t>(mask),
                                                        static_cast<std::uint8_t>(mask >> 8),
                                                        static_cast<std::uint8_t>(mask >> 16),
                                                        static_cast<std::uint8_t>(mask >> 24)};
                    auto [it, added] = fourIndex.emplace(pattern, fourColour.size());
                    if (added) fourColour.push_back(pattern);
                    decision = {false, it->second, true};
                } else {
                    auto [it, added] = fullIndex.emplace(block, full.size());
                    if (added) full.push_back(block);
                    decision = {false, it->second, false};
                }
            }
            decisions.push_back(decision);
        }
    }
    const std::size_t m = vectors.size(), f = full.size(), c = fourColour.size();
    const std::size_t total = m + f + c;
    std::int32_t k = 0;
    while (total > 1 && (std::size_t{1} << k) < total) ++k;

    std::vector<std::uint8_t> out;
    PutU16(out, static_cast<std::uint32_t>(m));
    PutU16(out, static_cast<std::uint32_t>(f));
    PutU16(out, static_cast<std::uint32_t>(c));
    PutU16(out, static_cast<std::uint32_t>(k));
    PutU32(out, 0);
    LsbWriter vectorBits;
    for (const auto& [dx, dy] : vectors) {
        // Ten bits in two's complement, -1 as 1023, so the search distance must not exceed 511.
        vectorBits.put(static_cast<std::uint32_t>(dx) & 1023, 10);
        vectorBits.put(static_cast<std::uint32_t>(dy) & 1023, 10);
    }
    std::vector<std::uint8_t> vectorBytes = vectorBits.bytes();
    // The vectors are filled up to whole 32-bit words: two of them have 40 bits and take 8 bytes.
    vectorBytes.resize((m * 20 + 31) / 32 * 4, 0);
    out.insert(out.end(), vectorBytes.begin(), vectorBytes.end());
    for (const auto& p : full) out.insert(out.end(), p.begin(), p.end());
    for (const auto& p : fourColour) out.insert(out.end(), p.begin(), p.end());
    LsbWriter indexBits;
    for (const Decision& d : decisions) {
        // One numbering runs through the lists in the order written: vectors from 0, full patterns
        // from m, four-colour patterns from m + f. With m = 3 and f = 2, the first four-colour
        // pattern is 5.
        const std::size_t e = d.vector ? d.index : d.fourColour ? m + f + d.index : m + d.index;
        indexBits.put(static_cast<std::uint32_t>(e), k);
    }
    out.insert(out.end(), indexBits.bytes().begin(), indexBits.bytes().end());
    if (stats)
        *stats = {static_cast<std::int32_t>(m), static_cast<std::int32_t>(f), static_cast<std::int32_t>(c),
                  k};
    return out;
}

SampleImage SampleImageFromRgb(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> rgb) {
    SampleImage image;
    image.width = width;
    image.height = height;
    image.luma.resize(static_cast<std::size_t>(width * height));
    image.cb.resize(static_cast<std::size_t>(image.chromaWidth() * image.chromaHeight()));
    image.cr.resize(image.cb.size());
    std::vector<double> cb(static_cast<std::size_t>(width * height)), cr(cb.size());
    for (std::int32_t i = 0; i < width * height; ++i) {
        const double r = rgb[static_cast<std::size_t>(3 * i)], g = rgb[static_cast<std::size_t>(3 * i + 1)],
                     b = rgb[static_cast<std::size_t>(3 * i + 2)];
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        // Moves brightness to about half scale around 0: white, 255, becomes 63. Black comes to
        // -64.5, which rounds to -65, so the limit is needed.
        image.luma[static_cast<std::size_t>(i)] =
            std::clamp(static_cast<std::int32_t>(std::lround((y - 129) / 2)), -64, 63);
        cb[static_cast<std::size_t>(i)] = -0.168736 * r - 0.331264 * g + 0.5 * b;
        cr[static_cast<std::size_t>(i)] = 0.5 * r - 0.418688 * g - 0.081312 * b;
    }
    for (std::int32_t y = 0; y < image.chromaHeight(); ++y)
        for (std::int32_t x = 0; x < image.chromaWidth(); ++x) {
            double sb = 0, sr = 0;
            int n = 0;
            for (std::int32_t dy = 0; dy < 2; ++dy)
                for (std::int32_t dx = 0; dx < 2; ++dx) {
                    const std::int32_t px = 2 * x + dx, py = 2 * y + dy;
                    // At an odd right or lower edge fewer than four pixels are averaged, and n
                    // counts those that exist.
                    if (px >= width || py >= height) continue;
                    sb += cb[static_cast<std::size_t>(py * width + px)];
                    sr += cr[static_cast<std::size_t>(py * width + px)];
                    ++n;
                }
            const std::size_t at = static_cast<std::size_t>(y * image.chromaWidth() + x);
            // The average is taken from unrounded values and rounded once, after the shift by 1
            // and the halving.
            image.cb[at] = std::clamp(static_cast<std::int32_t>(std::lround((sb / n - 1) / 2)), -64, 63);
            image.cr[at] = std::clamp(static_cast<std::int32_t>(std::lround((sr / n - 1) / 2)), -64, 63);
        }
    return image;
}

// Codes a picture by macroblocks of 16 x 16, each opened by a byte with its size. Blocks of a
// single value may take a short flat form; the rest goes through the transform. The reference
// receives what the stored levels decode to.
DctFrame EncodeMovieKind3(const SampleImage& image, std::int32_t quality, bool wideFlat) {
    DctFrame frame;
    frame.reference = EmptyLike(image);
    const std::array<std::int32_t, 64> q = MovieKind3Quantiser(quality);
    const std::int32_t d = q[0];
    std::vector<std::uint8_t>& out = frame.payload;
    PutU16(out, static_cast<std::uint32_t>(image.width));
    PutU16(out, static_cast<std::uint32_t>(image.height));
    out.push_back(static_cast<std::uint8_t>(quality));
    out.insert(out.end(), {0, 0, 0});
    for (std::int32_t mby = 0; mby < image.height; mby += 16) {
        for (std::int32_t mbx = 0; mbx < image.width; mbx += 16) {
            auto blocks = Blocks(image, mbx, mby);
            // Flat when each block is one value that the flat form gives back exactly.
            std::array<std::int32_t, 6> values{};
            bool flat = true;
            for (std::size_t b = 0; b < 6 && flat; ++b) {
                flat = std::all_of(blocks[b].begin(), blocks[b].end(),
                                   [&](std::int32_t s) { return s == blocks[b][0]; });
                // The flat form divides by the first quantiser entry and the check multiplies
                // back, cutting off the fraction. With d = 10, a sample of 7 gives v = 11 and 110
                // / 16 = 6, so the block is not flat and takes the long way.
                const std::int32_t v = static_cast<std::int32_t>(std::lround(blocks[b][0] * 16.0 / d));
                flat = flat && v >= -128 && v <= 127 && (v * d) / 16 == blocks[b][0];
                values[b] = v;
            }
            if (flat) {
                const bool oneLuma =
                    values[0] == values[1] && values[0] == values[2] && values[0] == values[3];
                // Three flat forms, told apart by their size byte: 12 with two bytes a value, 3
                // with one luma value for the four blocks, 6 with one byte a value. In the wide
                // form the upper byte is 0 even for negative values.
                if (wideFlat) {
                    out.push_back(12);
                    for (const std::int32_t v : values) PutU16(out, static_cast<std::uint8_t>(v));
                } else if (oneLuma) {
                    out.insert(out.end(),
                               {3, static_cast<std::uint8_t>(values[0]), static_cast<std::uint8_t>(values[4]),
                                static_cast<std::uint8_t>(values[5])});
                } else {
                    out.push_back(6);
                    for (const std::int32_t v : values) out.push_back(static_cast<std::uint8_t>(v));
                }
                // The source samples can be stored as they are, because the test above proved that
                // the flat form gives them back.
                StoreReference(frame.reference, mbx, mby, blocks);
                frame.macroblocks.push_back({true});
                continue;
            }
            std::array<std::array<std::int32_t, 64>, 6> levels{};
            for (std::size_t b = 0; b < 6; ++b) {
                const std::array<double, 64> f = ForwardDct(blocks[b]);
                for (std::size_t i = 0; i < 64; ++i)
                    levels[b][i] = std::clamp(static_cast<std::int32_t>(std::lround(f[i] / q[i])), -128, 127);
            }
            // A macroblock's size is one byte: drop the smallest coefficients until it fits.
            for (std::int32_t cut = 1;; ++cut) {
                LsbWriter bits;
                for (const auto& block : levels) WriteKind3Block(bits, block);
                if (bits.bytes().size() <= 255) {
                    std::vector<std::uint8_t> bytes = bits.bytes();
                    // Padding to 13 keeps the size byte clear of 3, 6 and 12, which mean the flat
                    // forms.
                    bytes.resize(std::max<std::size_t>(bytes.size(), 13), 0);
                    out.push_back(static_cast<std::uint8_t>(bytes.size()));
                    out.insert(out.end(), bytes.begin(), bytes.end());
                    break;
                }
                // First levels are left alone and the threshold rises by one each time, so the
                // loop ends: with the other levels gone, a block takes 8 bits plus one run of 8,
                // and six blocks fill just 12 bytes.
                for (auto& block : levels)
                    for (std::size_t i = 1; i < 64; ++i)
                        if (std::abs(block[i]) <= cut) block[i] = 0;
            }
            // Done after the cutting, so the reference shows the coefficients that were dropped as
            // missing too.
            for (std::size_t b = 0; b < 6; ++b) {
                std::array<double, 64> f{};
                for (std::size_t i = 0; i < 64; ++i) f[i] = static_cast<double>(levels[b][i]) * q[i];
                blocks[b] = InverseDct(f);
            }
            StoreReference(frame.reference, mbx, mby, blocks);
            frame.macroblocks.push_back({false});
        }
    }
    return frame;
}

// Codes a picture as one bit stream of macroblocks. With a previous picture, which must have the
// same size, a macroblock equal to a displaced area is stored as a displacement alone; without
// one, all are transformed.
DctFrame EncodeMovieKind4(const SampleImage& image, std::int32_t quality, bool bt601,
                          const SampleImage* previous) {
    DctFrame frame;
    frame.reference = EmptyLike(image);
    const std::array<std::int32_t, 64> table = MovieKind4FrameQuant(quality);
    const std::array<std::int32_t, 64>& prescale = MovieDctPrescale();
    std::array<double, 64> q{};
    // The frame's table has the prescale factors in it, so they are divided out to get the divisor
    // for plain coefficients.
    for (std::size_t i = 0; i < 64; ++i) q[i] = static_cast<double>(table[i]) / prescale[i];
    std::vector<std::uint8_t>& out = frame.payload;
    PutU16(out, static_cast<std::uint32_t>(image.width));
    PutU16(out, static_cast<std::uint32_t>(image.height));
    out.push_back(static_cast<std::uint8_t>(quality));
    out.insert(out.end(), {0, 0});
    // Bit 0 says that the picture stands alone, bit 1 carries the bt601 choice.
    out.push_back(static_cast<std::uint8_t>((previous ? 0 : 1) | (bt601 ? 2 : 0)));
    WordWriter bits;
    // The last first-level of luma, cb and cr. They start at 0 and run through the whole picture;
    // macroblocks stored as displacements leave them unchanged.
    std::array<std::int32_t, 3> predictors{};
    // Compares the part of the macroblock inside the picture with the previous one, luma and
    // chroma. It reads previous, so it may be called only when there is one.
    const auto sameAsDisplaced = [&](std::int32_t mbx, std::int32_t mby, std::int32_t dx, std::int32_t dy) {
        const std::int32_t across = std::min(16, image.width - mbx), down = std::min(16, image.height - mby);
        // The displacement is subtracted, so a positive dx refers to an area farther left.
        const std::int32_t sx = mbx - dx, sy = mby - dy;
        if (sx < 0 || sy < 0 || sx + across > image.width || sy + down > image.height) return false;
        for (std::int32_t y = 0; y < down; ++y)
            for (std::int32_t x = 0; x < across; ++x) {
                const std::size_t a = static_cast<std::size_t>((mby + y) * image.width + mbx + x);
                const std::size_t b = static_cast<std::size_t>((sy + y) * image.width + sx + x);
                const std::size_t ca =
                    static_cast<std::size_t>((mby + y) / 2 * image.chromaWidth() + (mbx + x) / 2);
                const std::size_t cbi =
                    static_cast<std::size_t>((sy + y) / 2 * image.chromaWidth() + (sx + x) / 2);
                if (image.luma[a] != previous->luma[b] || image.cb[ca] != previous->cb[cbi] ||
                    image.cr[ca] != previous->cr[cbi])
                    return false;
            }
        return true;
    };
    for (std::int32_t mby = 0; mby < image.height; mby += 16) {
        for (std::int32_t mbx = 0; mbx < image.width; mbx += 16) {
            if (previous) {
                bool moved = false;
                // No movement is tried first, since the scan below starts at -8, -8 and could
                // settle on another equal area. The ten bits are those of the general form with
                // both parts 0.
                if (sameAsDisplaced(mbx, mby, 0, 0)) {
                    bits.put(0b1000000000, 10);
                    frame.macroblocks.push_back({false, true, 0, 0});
                    moved = true;
                }
                for (std::int32_t dy = -8; dy < 8 && !moved; ++dy)
                    for (std::int32_t dx = -8; dx < 8 && !moved; ++dx) {
                        if (!sameAsDisplaced(mbx, mby, dx, dy)) continue;
                        // The bits 1 and 0, then four bits for each part in two's complement, -3
                        // as 13. This is why the scan covers -8..7.
                        bits.put(1, 1);
                        bits.put(0, 1);
                        bits.put(static_cast<std::uint32_t>(dx) & 15, 4);
                        bits.put(static_cast<std::uint32_t>(dy) & 15, 4);
                        frame.macroblocks.push_back({false, true, dx, dy});
                        moved = true;
                    }
                // Nothing is stored in the reference here: its samples stay 0, and the
                // macroblock's record carries the displacement instead.
                if (moved) continue;
                // Marks a transformed macroblock. It exists only when there is a previous picture,
                // because otherwise no choice has to be told.
                bits.put(0, 1);
            }
            auto blocks = Blocks(image, mbx, mby);
            for (std::size_t b = 0; b < 6; ++b) {
                const std::array<double, 64> f = ForwardDct(blocks[b]);
                std::array<std::int32_t, 64> levels{};
                // The four luma blocks share entry 0; block 4 uses entry 1 and block 5 entry 2.
                std::int32_t& predictor = predictors[b < 4 ? 0 : b - 3];
                // The first coefficient has a fixed divisor of 8: a flat block of 10 has 160
                // there, which gives 20.
                const std::int32_t dc = static_cast<std::int32_t>(std::lround(f[0] / 8));
                WriteDcDifferential(bits, b < 4, std::clamp(dc - predictor, -255, 255));
                // Moves by the limited difference that was written, not by the wanted one, so a
                // jump beyond 255 is spread over several blocks and the reader's predictor stays
                // equal.
                predictor += std::clamp(dc - predictor, -255, 255);
                levels[0] = predictor;
                for (std::size_t i = 1; i < 64; ++i)
                    levels[i] = std::clamp(static_cast<std::int32_t>(std::lround(f[i] / q[i])), -255, 255);
                WriteMpegCoefficients(bits, levels);
                std::array<double, 64> back{};
                back[0] = 8.0 * predictor;
                for (std::size_t i = 1; i < 64; ++i) back[i] = levels[i] * q[i];
                // Rebuilt from the levels as written, including the predictor in the first place,
                // so limits and rounding show in the reference.
                blocks[b] = InverseDct(back);
            }
            StoreReference(frame.reference, mbx, mby, blocks);
            frame.macroblocks.push_back({false});
        }
    }
    const std::vector<std::uint8_t> words = bits.finish();
    out.insert(out.end(), words.begin(), words.end());
    return frame;
}

std::vector<std::uint8_t> EncodeMovieRawAudio(std::span<const std::int16_t> samples, std::int32_t channels) {
    std::vector<std::uint8_t> out;
    // The count is in samples per channel: 440 interleaved stereo samples are stored as 220.
    // channels must not be 0.
    PutU32(out, static_cast<std::uint32_t>(samples.size() / static_cast<std::size_t>(channels)));
    for (const std::int16_t s : samples) PutU16(out, static_cast<std::uint16_t>(s));
    return out;
}

// A 12-byte head with zero histories, then blocks of 28 samples per channel. The histories pass
// from one block to the next, so the blocks have to be coded in order.
std::vector<std::uint8_t> EncodeMovieXaAudio(std::span<const std::int16_t> samples, std::int32_t channels) {
    std::vector<std::uint8_t> out{0, 0, 0, 0};
    // The chunk starts from silence: its histories are all 0.
    for (int i = 0; i < 4; ++i) PutU16(out, 0);
    const std::size_t stride = static_cast<std::size_t>(channels);
    const std::size_t frames = samples.size() / stride;
    std::int32_t h[2][2] = {};
    for (std::size_t at = 0; at < frames; at += 28) {
        const std::size_t count = std::min<std::size_t>(28, frames - at);
        if (channels == 1) {
            const XaBlock block = FitXaBlock(samples.data() + at, 1, count, h[0][0], h[0][1]);
            // Mono blocks have 15 bytes: filter and range in one, then 14 with two samples each,
            // the earlier in the high half.
            out.push_back(static_cast<std::uint8_t>(block.filter << 4 | block.range));
            for (std::size_t i = 0; i < 28; i += 2)
                out.push_back(static_cast<std::uint8_t>(block.nibbles[i] << 4 | block.nibbles[i + 1]));
            h[0][0] = block.h1, h[0][1] = block.h2;
        } else {
            const XaBlock left = FitXaBlock(samples.data() + at * 2, 2, count, h[0][0], h[0][1]);
            // Starts one sample later and steps by two, which picks the right channel out of the
            // interleaved input.
            const XaBlock right = FitXaBlock(samples.data() + at * 2 + 1, 2, count, h[1][0], h[1][1]);
            // Stereo blocks have 30 bytes: the two filters, the two ranges, then 28 with a sample
            // of each channel, left in the high half throughout.
            out.push_back(static_cast<std::uint8_t>(left.filter << 4 | right.filter));
            out.push_back(static_cast<std::uint8_t>(left.range << 4 | right.range));
            for (std::size_t i = 0; i < 28; ++i)
                out.push_back(static_cast<std::uint8_t>(left.nibbles[i] << 4 | right.nibbles[i]));
            h[0][0] = left.h1, h[0][1] = left.h2, h[1][0] = right.h1, h[1][1] = right.h2;
        }
    }
    return out;
}

std::vector<std::int16_t> ExpectedXaAudio(std::span<const std::uint8_t> payload, std::int32_t channels) {
    std::vector<std::int16_t> out;
    if (payload.size() < 12) return out;
    const auto s16 = [&](std::size_t at) {
        return static_cast<std::int16_t>(payload[at] | payload[at + 1] << 8);
    };
    // Newest sample first, left before right, as read from the head after its first four bytes.
    std::int32_t h[2][2] = {{s16(4), s16(6)}, {s16(8), s16(10)}};
    const std::size_t blockBytes = channels == 2 ? 30 : 15;
    // A block that is cut short at the end of the payload is left out.
    for (std::size_t at = 12; at + blockBytes <= payload.size(); at += blockBytes) {
        const auto step = [&](int channel, std::int32_t nibble, std::int32_t filter, std::int32_t range) {
            // The weight tables have four entries, so a higher filter number gives silence and
            // clears the channel's histories.
            if (filter > 3) {
                h[channel][0] = h[channel][1] = 0;
                return std::int16_t{0};
            }
            const std::int32_t s = XaSample(nibble, filter, range, h[channel][0], h[channel][1]);
            h[channel][1] = h[channel][0];
            h[channel][0] = s;
            return static_cast<std::int16_t>(s);
        };
        if (channels == 1) {
            const std::int32_t filter = payload[at] >> 4, range = payload[at] & 15;
            for (std::size_t i = 0; i < 14; ++i)
                for (const std::int32_t nibble : {payload[at + 1 + i] >> 4, payload[at + 1 + i] & 15}) {
                    const std::int16_t s = step(0, nibble, filter, range);
                    // Mono is given out twice, so the result is stereo whatever the payload holds.
                    out.push_back(s);
                    out.push_back(s);
                }
        } else {
            for (std::size_t i = 0; i < 28; ++i) {
                out.push_back(step(0, payload[at + 2 + i] >> 4, payload[at] >> 4, payload[at + 1] >> 4));
                out.push_back(step(1, payload[at + 2 + i] & 15, payload[at] & 15, payload[at + 1] & 15));
            }
        }
    }
    return out;
}

// Puts a left and a right sample in each byte. The state carries on from call to call, so one
// state object must follow a sound through its chunks in order; an odd last sample is dropped.
std::vector<std::uint8_t> EncodeMovieImaAudio(std::span<const std::int16_t> stereo, ImaEncoderState& state) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
        const std::uint8_t left = ImaNibble(stereo[i], state.predictor[0], state.step[0]);
        const std::uint8_t right = ImaNibble(stereo[i + 1], state.predictor[1], state.step[1]);
        out.push_back(static_cast<std::uint8_t>(left << 4 | right));
    }
    return out;
}

// Needs a state of its own that starts from the same values as the encoder's, because both move
// the state they are given.
std::vector<std::int16_t> ExpectedImaAudio(std::span<const std::uint8_t> payload, ImaEncoderState& state) {
    std::vector<std::int16_t> out;
    for (const std::uint8_t byte : payload) {
        ImaApply(byte >> 4, state.predictor[0], state.step[0]);
        ImaApply(byte & 15, state.predictor[1], state.step[1]);
        out.push_back(static_cast<std::int16_t>(state.predictor[0]));
        out.push_back(static_cast<std::int16_t>(state.predictor[1]));
    }
    return out;
}

std::vector<std::int16_t> MakeTone(std::int32_t frames, std::int32_t channels, double hz, std::int32_t rate,
                                   std::int32_t phaseFrames) {
    std::vector<std::int16_t> out;
    for (std::int32_t i = 0; i < frames; ++i) {
        // phaseFrames shifts the start, so a tone made in pieces joins without a jump when each
        // piece passes the number of frames before it.
        const double t = static_cast<double>(i + phaseFrames) / rate;
        const auto s =
            static_cast<std::int16_t>(std::lround(9000.0 * std::sin(2 * std::numbers::pi * hz * t)));
        for (std::int32_t c = 0; c < channels; ++c)
            out.push_back(c == 0 ? s : static_cast<std::int16_t>(s / 2));
    }
    return out;
}

PaletteImage MakeMoviePaletteImage(std::int32_t width, std::int32_t height, std::int32_t frame) {
    PaletteImage image;
    image.width = width;
    image.height = height;
    for (std::int32_t i = 0; i < 64; ++i) {
        image.palette.push_back(static_cast<std::uint8_t>(i * 4));
        image.palette.push_back(static_cast<std::uint8_t>(255 - i * 4));
        image.palette.push_back(static_cast<std::uint8_t>((i * 37) & 255));
    }
    image.indexes.resize(static_cast<std::size_t>(width * height));
    // The square moves 4 right and 2 down a frame and wraps before it would leave the picture. The
    // max keeps the divisor at 1 or more for pictures of 16 pixels and less.
    const std::int32_t sx = (frame * 4) % std::max(1, width - 16),
                       sy = (frame * 2) % std::max(1, height - 16);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t c = static_cast<std::uint8_t>(((x / 8) + (y / 8)) % 16);  // a checker of bands
            if (x >= sx && x < sx + 16 && y >= sy && y < sy + 16)
                c = static_cast<std::uint8_t>(40 + ((x ^ y) & 7));
            image.indexes[static_cast<std::size_t>(y * width + x)] = c;
        }
    return image;
}

SampleImage MakeMovieSampleImage(std::int32_t width, std::int32_t height, std::int32_t frame) {
    SampleImage image;
    image.width = width;
    image.height = height;
    image.luma.resize(static_cast<std::size_t>(width * height));
    image.cb.resize(static_cast<std::size_t>(image.chromaWidth() * image.chromaHeight()));
    image.cr.resize(image.cb.size());
    // Steps of 16 keep the square on the macroblock grid; at a width of 160 it is back at the left
    // after 10 frames.
    const std::int32_t sx = (frame * 16) % std::max(16, width), sy = 16;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            std::int32_t v = ((x + y) * 40) / std::max(1, width + height) - 20;  // a soft gradient
            // Flat tiles in the lower half; a bright square moving in whole macroblocks.
            if (y >= height / 2) v = ((x / 16 + y / 16) % 3) * 15 - 15;
            if (x >= sx && x < sx + 16 && y >= sy && y < sy + 16) v = 40;
            image.luma[static_cast<std::size_t>(y * width + x)] = v;
        }
    for (std::int32_t y = 0; y < image.chromaHeight(); ++y)
        for (std::int32_t x = 0; x < image.chromaWidth(); ++x) {
            const std::size_t at = static_cast<std::size_t>(y * image.chromaWidth() + x);
            // Row y of the chroma planes covers luma rows 2y and 2y + 1, so this is the same lower
            // half as above. Its tiles are 8 samples wide, one macroblock.
            const bool lower = 2 * y >= height / 2;
            image.cb[at] = lower ? ((x / 8) % 2) * 8 - 4 : (x * 16) / std::max(1, image.chromaWidth()) - 8;
            image.cr[at] = lower ? 6 : (y * 12) / std::max(1, image.chromaHeight()) - 6;
        }
    return image;
}

// Joins 24 short pictures to one movie: two rounds of kind 1 with five of kind 2 after it, then
// six of kind 3 and six of kind 4. A sound chunk goes before each picture.
std::vector<std::uint8_t> MakeSampleIntroMovie() {
    constexpr std::int32_t kWidth = 160, kHeight = 96, kRate = 22050, kFramesPerKind = 6;
    MovieWriter movie;
    movie.audioHeader(10, 2, kRate);
    ImaEncoderState ima;
    std::int32_t frameNumber = 0;
    const auto tone = [&]() {
        // About one feeder pass of sound a frame.
        const std::vector<std::int16_t> samples = MakeTone(220, 2, 440.0, kRate, frameNumber * 220);
        movie.audio(EncodeMovieImaAudio(samples, ima));
    };
    PaletteImage last;
    for (std::int32_t i = 0; i < kFramesPerKind * 2; ++i, ++frameNumber) {
        tone();
        const PaletteImage image = MakeMoviePaletteImage(kWidth, kHeight, i);
        // Pictures 0 and 6 are whole ones; the others are coded against `last`, which is set after
        // each picture.
        if (i % kFramesPerKind == 0)
            movie.video(1, EncodeMovieKind1(image));
        else
            movie.video(2, EncodeMovieKind2(last, image));
        last = image;
    }
    for (std::int32_t i = 0; i < kFramesPerKind; ++i, ++frameNumber) {
        tone();
        movie.video(3, EncodeMovieKind3(MakeMovieSampleImage(kWidth, kHeight, i), 90).payload);
    }
    SampleImage previous;
    for (std::int32_t i = 0; i < kFramesPerKind; ++i, ++frameNumber) {
        tone();
        const SampleImage image = MakeMovieSampleImage(kWidth, kHeight, i);
        // The first picture of this kind has none before it and passes null, so it is coded to
        // stand alone.
        movie.video(4, EncodeMovieKind4(image, 90, false, i > 0 ? &previous : nullptr).payload);
        previous = image;
    }
    movie.end();
    return movie.bytes();
}

void WriteSampleIntro(const Install& install) {
    install.writeFile("music/intro.wve", MakeSampleIntroMovie());
    LanguageSectionDescription section;
    section.name = "intro";
    section.strings = {u"Long ago, in the land of Velmor...", u"the cities rose from the sea.", u"intro 2",
                       u"intro 3"};
    // One pair for each string above, by position. The first two ranges lie within the movie's 24
    // pictures, and the other two strings have -1 for both ends.
    section.frames = {{2, 9}, {14, 21}, {-1, -1}, {-1, -1}};
    WriteLanguageSection(install, section);
}

}  // namespace datagen
