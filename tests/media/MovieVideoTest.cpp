// The movie's video: the key-image compression, the four frame kinds against the encoder's
// input, the transform against a float reference, colour conversion and presenting.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "MovieFixture.h"
#include "support/datagen/Movie.h"
#include "support/harness/Png.h"

namespace {

// Each channel loses its low three bits by truncation, not rounding, and bit 15 stays clear. For
// example (255, 128, 8) gives 31 << 10 | 16 << 5 | 1 = 0x7E01. The exact comparisons in the
// palette tests depend on the decoder cutting its colours the same way.
std::uint16_t Pack555(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}
// Green keeps six bits here, so it is shifted by 2 instead of 3 and red moves up to bit 11. (255,
// 128, 8) becomes 31 << 11 | 32 << 5 | 1 = 0xFC01.
std::uint16_t Pack565(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// Counts of the five command forms of a compressed stream, walked as the format reads.
std::array<int, 5> CommandForms(const std::vector<std::uint8_t>& s) {
    std::array<int, 5> forms{};
    // Bit 0 of the first byte marks the longer header, which puts the 3-byte size at offset 5
    // instead of 2. The first command is therefore at offset 8 or 5. The walk does no bounds
    // checks of its own, so it needs a complete stream such as the encoder's.
    std::size_t at = (s[0] & 1) ? 5 : 2;
    at += 3;
    while (at < s.size()) {
        const std::uint8_t b0 = s[at];
        // The first byte's range picks the form, and each step skips the command bytes plus the
        // literals carried behind them. The first three forms take 2, 3 or 4 bytes and up to 3
        // literals; the second keeps that count in the top bits of its next byte. The fourth is
        // literals only, in fours: 0xE0 carries 4 and 0xFB carries (27 + 1) * 4 = 112. From 0xFC
        // on the byte is the end command, so the walk stops there.
        if (b0 < 0x80) {
            ++forms[0];
            at += 2 + (b0 & 3);
        } else if (b0 < 0xC0) {
            ++forms[1];
            at += 3 + (s[at + 1] >> 6);
        } else if (b0 < 0xE0) {
            ++forms[2];
            at += 4 + (b0 & 3);
        } else if (b0 < 0xFC) {
            ++forms[3];
            at += 1 + ((b0 & 0x1F) + 1) * 4;
        } else {
            ++forms[4];
            break;
        }
    }
    return forms;
}

// Builds input whose repeats lie at very different distances, so that the encoder has a reason to
// use each command form. The fixed seed makes the bytes, and with them the form counts, the same
// on each run. The order of the sections matters, because each distance is the sum of the sections
// in between.
std::vector<std::uint8_t> VariedBytes() {
    std::mt19937 random(7);
    std::vector<std::uint8_t> data;
    for (int i = 0; i < 300; ++i) data.push_back(static_cast<std::uint8_t>(random()));  // literals
    for (int i = 0; i < 40; ++i) data.push_back(static_cast<std::uint8_t>(i % 5));      // short and near
    // The repeated ranges are copied out first because a vector may not insert a range of itself:
    // growing it would invalidate the iterators. This block starts at offset 10 and is appended at
    // 3340, so its match lies 3330 bytes back.
    const std::vector<std::uint8_t> block(data.begin() + 10, data.begin() + 50);
    for (int i = 0; i < 3000; ++i) data.push_back(static_cast<std::uint8_t>(random()));
    data.insert(data.end(), block.begin(), block.end());  // medium, a few thousand back
    // These 600 bytes start at offset 20 and are appended again at 33380, which puts the match
    // 33360 bytes back.
    const std::vector<std::uint8_t> far(data.begin() + 20, data.begin() + 620);
    for (int i = 0; i < 30000; ++i) data.push_back(static_cast<std::uint8_t>(random()));
    data.insert(data.end(), far.begin(), far.end());  // long and far
    data.push_back(1);
    data.push_back(2);  // two literals left for the end command
    return data;
}

TEST(MovieLz77, RoundTripsWithEveryCommandForm) {
    const std::vector<std::uint8_t> data = VariedBytes();
    for (const bool odd : {false, true}) {
        const std::vector<std::uint8_t> packed = datagen::EncodeMovieLz77(data, odd);
        // Counting the forms guards the test itself. If the encoder stopped choosing one of them,
        // the round trip would still pass without the decoder's branch for it ever having run.
        const std::array<int, 5> forms = CommandForms(packed);
        for (int f = 0; f < 5; ++f) EXPECT_GT(forms[static_cast<std::size_t>(f)], 0) << "form " << f;
        std::vector<std::uint8_t> out(data.size());
        const auto size = MovieLz77Decompress(packed, out);
        ASSERT_TRUE(size.ok()) << size.error().message;
        EXPECT_EQ(*size, data.size());
        EXPECT_EQ(out, data);
    }
}

// The command 0x19 carries one literal and a length of 6 + 3 = 9, and its distance byte of 0 means
// 1 back. Nine bytes are asked for when only one exists, so the copy has to go forward byte by
// byte, reading what it has just written. A block copy would pick up bytes not yet set. 0xFE & 3
// gives the two closing literals, for 1 + 9 + 2 = 12 bytes.
TEST(MovieLz77, ReferencesOverlapTheirOwnOutputAndTheEndCarriesLiterals) {
    // 'A', then 9 bytes from 1 back; the end command with two literals.
    const std::vector<std::uint8_t> stream{0x10, 0xFB, 0, 0, 12, 0x19, 0x00, 'A', 0xFE, 'x', 'y'};
    std::vector<std::uint8_t> out(12);
    const auto size = MovieLz77Decompress(stream, out);
    ASSERT_TRUE(size.ok());
    EXPECT_EQ(std::string(out.begin(), out.end()), "AAAAAAAAAAxy");
}

TEST(MovieLz77, RefusesStreamsThatLeaveTheirBounds) {
    // Each stream has one defect, and `room` is the size of the output buffer. In "reference
    // before the start" the distance is 5 + 1 = 6 with only one byte written. In "reference past
    // the size" 1 + 10 bytes are due where 4 are declared. "literals past the size" has room for 8
    // but declares 2, so the declared size must bind and not just the buffer. "no end command"
    // fills its 4 bytes exactly and must still be refused.
    const struct {
        const char* name;
        std::vector<std::uint8_t> stream;
        std::size_t room;
    } cases[] = {
        {"size past the frame", {0x10, 0xFB, 0, 0, 20, 0xFC}, 10},
        {"reference before the start", {0x10, 0xFB, 0, 0, 8, 0x01, 0x05, 'A', 0xFC}, 8},
        {"reference past the size", {0x10, 0xFB, 0, 0, 4, 0x1D, 0x00, 'A', 0xFC}, 4},
        {"literals past the size", {0x10, 0xFB, 0, 0, 2, 0xE0, 1, 2, 3, 4, 0xFC}, 8},
        {"no end command", {0x10, 0xFB, 0, 0, 4, 0xE0, 1, 2, 3, 4}, 4},
        {"cut in a command", {0x10, 0xFB, 0, 0, 4, 0xC0, 1}, 4},
        {"cut in the header", {0x11, 0xFB, 0}, 4},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out(c.room);
        EXPECT_FALSE(MovieLz77Decompress(c.stream, out).ok()) << c.name;
    }
}

// With double width each movie pixel must appear twice side by side, so movie x is looked up at 2
// * x and 2 * x + 1 while the lines stay single. The palette holds three bytes per colour, hence
// the factor 3 on the index.
TEST(MovieKind1, DecodesThePaletteImageExactlyInBothFormatsAndWidths) {
    const datagen::PaletteImage image = datagen::MakeMoviePaletteImage(40, 24, 3);
    for (const plat::PixelFormat format : {plat::PixelFormat::RGB555, plat::PixelFormat::RGB565}) {
        for (const bool doubled : {false, true}) {
            FrameDecoder d(doubled ? MovieFlag::DoubleWidth : 0, format);
            ASSERT_TRUE(d.decode(1, datagen::EncodeMovieKind1(image)));
            ASSERT_EQ(d.params.current.width, doubled ? 80 : 40);
            for (std::int32_t y = 0; y < image.height; ++y)
                for (std::int32_t x = 0; x < image.width; ++x) {
                    const std::uint8_t* c =
                        &image.palette[3 * image.indexes[static_cast<std::size_t>(y * 40 + x)]];
                    const std::uint16_t want = format == plat::PixelFormat::RGB565
                                                   ? Pack565(c[0], c[1], c[2])
                                                   : Pack555(c[0], c[1], c[2]);
                    ASSERT_EQ(d.pixel(doubled ? 2 * x : x, y), want) << x << "," << y;
                    if (doubled) {
                        ASSERT_EQ(d.pixel(2 * x + 1, y), want);
                    }
                }
        }
    }
}

TEST(MovieKind1, RefusesMalformedKeyFrames) {
    std::vector<std::uint8_t> tooManyColours =
        datagen::EncodeMovieKind1(datagen::MakeMoviePaletteImage(8, 8, 0));
    // Both bytes of the 16-bit count are 1, so it reads 0x0101 = 257, one more than 8-bit indexes
    // can address.
    tooManyColours[6] = 0x01, tooManyColours[7] = 0x01;  // 257 colours
    std::vector<std::uint8_t> cut = datagen::EncodeMovieKind1(datagen::MakeMoviePaletteImage(8, 8, 0));
    cut.resize(cut.size() - 3);
    std::vector<std::uint8_t> zeroSize = datagen::EncodeMovieKind1(datagen::MakeMoviePaletteImage(8, 8, 0));
    zeroSize[0] = zeroSize[1] = 0;
    for (const auto* payload : {&tooManyColours, &cut, &zeroSize}) {
        LogWatch log;
        FrameDecoder d;
        EXPECT_FALSE(d.decode(1, *payload));
        // Exactly one "refused" line is expected, so a refusal that is silent or reported twice
        // fails as well.
        EXPECT_EQ(log.count("refused"), 1u) << log.all();
    }
}

TEST(MovieKind2, BlockDeltasRebuildEachFrameExactly) {
    FrameDecoder d;
    datagen::PaletteImage last = datagen::MakeMoviePaletteImage(64, 48, 0);
    ASSERT_TRUE(d.decode(1, datagen::EncodeMovieKind1(last)));
    datagen::Kind2Stats total;
    for (std::int32_t frame = 1; frame < 6; ++frame) {
        // The encoder writes each delta against `last`, so the decoder must hold that same picture
        // as its earlier frame. next() moves the decoder on before the decode and `last = image`
        // does the same for the encoder at the end of the pass. If the two fall out of step,
        // vectors copy from the wrong picture.
        d.next();
        const datagen::PaletteImage image = datagen::MakeMoviePaletteImage(64, 48, frame);
        datagen::Kind2Stats stats;
        ASSERT_TRUE(d.decode(2, datagen::EncodeMovieKind2(last, image, 3, &stats)));
        // The counts are summed over all five deltas because a single frame need not use each kind
        // of block. The checks after the loop make sure vectors and both pattern kinds were really
        // exercised.
        total.vectors += stats.vectors, total.fullPatterns += stats.fullPatterns;
        total.fourColourPatterns += stats.fourColourPatterns;
        for (std::int32_t y = 0; y < 48; ++y)
            for (std::int32_t x = 0; x < 64; ++x) {
                const std::uint8_t* c =
                    &image.palette[3 * image.indexes[static_cast<std::size_t>(y * 64 + x)]];
                ASSERT_EQ(d.pixel(x, y), Pack555(c[0], c[1], c[2])) << frame << ": " << x << "," << y;
            }
        last = image;
    }
    EXPECT_GT(total.vectors, 0);
    EXPECT_GT(total.fullPatterns, 0);
    EXPECT_GT(total.fourColourPatterns, 0);
}

TEST(MovieKind2, WithoutVectorsEveryBlockIsAPattern) {
    datagen::PaletteImage a = datagen::MakeMoviePaletteImage(16, 16, 0), b = a;
    // The indexes run 60, 61, 62 and start again. As 16 % 3 is 1, each line is shifted by one
    // against the line above, which gives fine diagonals that the encoder finds nowhere in the key
    // image. Index 5 holds 60 + 5 % 3 = 62, the colour checked at pixel (5, 0).
    for (std::size_t i = 0; i < b.indexes.size(); ++i) b.indexes[i] = static_cast<std::uint8_t>(60 + i % 3);
    FrameDecoder d;
    ASSERT_TRUE(d.decode(1, datagen::EncodeMovieKind1(a)));
    datagen::Kind2Stats stats;
    ASSERT_TRUE(d.decode(2, datagen::EncodeMovieKind2(a, b, 3, &stats)));
    EXPECT_EQ(stats.vectors, 0);
    const std::uint8_t* c = &b.palette[3 * b.indexes[5]];
    EXPECT_EQ(d.pixel(5, 0), Pack555(c[0], c[1], c[2]));
}

TEST(MovieKind2, RefusesDeltasThatPointOutsideTheirTables) {
    const datagen::PaletteImage key = datagen::MakeMoviePaletteImage(16, 16, 0);
    // Builds the 12-byte header: four 16-bit fields, low byte first, then four zero bytes. The
    // high bytes are fixed at 0, so only arguments below 256 come through unchanged.
    const auto header = [](std::uint16_t m, std::uint16_t f, std::uint16_t c, std::uint16_t k) {
        std::vector<std::uint8_t> p{static_cast<std::uint8_t>(m),
                                    0,
                                    static_cast<std::uint8_t>(f),
                                    0,
                                    static_cast<std::uint8_t>(c),
                                    0,
                                    static_cast<std::uint8_t>(k),
                                    0,
                                    0,
                                    0,
                                    0,
                                    0};
        return p;
    };
    std::vector<std::uint8_t> wideIndexes = header(0, 1, 0, 26);
    // Room for the one pattern (16 bytes) and ample index bits follow, so the payload is not
    // refused for being short. The 16 blocks of a 16 x 16 image need 16 * 26 bits = 52 bytes, and
    // 64 are there.
    wideIndexes.resize(wideIndexes.size() + 16 + 64, 0);
    // One vector of (-5, 0): the first block's copy starts left of the image.
    std::vector<std::uint8_t> vectorOutside = header(1, 0, 0, 0);
    vectorOutside.insert(vectorOutside.end(), {0xFB, 0x03, 0, 0});
    // One full pattern but indexes of 1 bit that are all 1.
    std::vector<std::uint8_t> indexPast = header(0, 1, 0, 1);
    indexPast.resize(indexPast.size() + 16, 7);
    // Sixteen blocks at one bit each make exactly these two bytes. Each index reads 1, while a
    // single pattern leaves 0 as the only valid index.
    indexPast.insert(indexPast.end(), {0xFF, 0xFF});
    std::vector<std::uint8_t> cut = header(0, 2, 0, 1);
    // Two full patterns need 32 bytes and only 20 are present.
    cut.resize(cut.size() + 20, 1);
    const struct {
        const char* name;
        std::vector<std::uint8_t> payload;
        bool key;
    } cases[] = {{"no key frame", header(0, 1, 0, 0), false}, {"k above 25", wideIndexes, true},
                 {"vector outside", vectorOutside, true},     {"index past the patterns", indexPast, true},
                 {"patterns cut short", cut, true},           {"header cut short", {1, 0, 0}, true}};
    for (const auto& c : cases) {
        FrameDecoder d;
        if (c.key) {
            ASSERT_TRUE(d.decode(1, datagen::EncodeMovieKind1(key)));
        }
        // The log is watched only from here, after the key frame, so that the count belongs to the
        // delta alone.
        LogWatch log;
        EXPECT_FALSE(d.decode(2, c.payload)) << c.name;
        EXPECT_EQ(log.count("refused"), 1u) << c.name << ": " << log.all();
    }
}

TEST(MovieDct, QuantisersAtTheirEdges) {
    const auto q100 = MovieKind3Quantiser(100), q0 = MovieKind3Quantiser(0);
    EXPECT_EQ(q100[0], 8);
    EXPECT_EQ(q100[63], 10);
    EXPECT_EQ(q0[0], 30);
    EXPECT_EQ(q0[63], 60);
    const auto& prescale = MovieDctPrescale();
    EXPECT_EQ(prescale[0], 8192);
    EXPECT_EQ(prescale[63], 107619);
    const auto k4at100 = MovieKind4FrameQuant(100), k4at99 = MovieKind4FrameQuant(99);
    // At quality 100 the factor is a flat 8 for each coefficient; at 99 it is half the MPEG intra
    // matrix, except for DC, which stays at 8. DC is therefore 8 * 8192 = 65536 in both tables. An
    // odd matrix entry leaves a half, which is why the expected value is rounded.
    for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(k4at100[i], 8 * prescale[i]) << i;
        const double half = i == 0 ? 8.0 : kMpegDefaultIntraMatrix[i] * 0.5;
        EXPECT_EQ(k4at99[i], static_cast<std::int32_t>(std::lround(prescale[i] * half))) << i;
    }
}

TEST(MovieDct, InverseTransformIsWithinOneOfTheFloatReference) {
    std::mt19937 random(11);
    const auto& prescale = MovieDctPrescale();
    for (int trial = 0; trial < 300; ++trial) {
        std::array<double, 64> f{};
        std::array<std::int64_t, 64> in{};
        for (std::size_t i = 0; i < 64; ++i) {
            // Sparse blocks, and now and then a DC alone to take the column shortcut.
            const bool keep = i == 0 || (trial % 5 != 0 && random() % 3 == 0);
            const int value = keep ? static_cast<int>(random() % 401) - 200 : 0;
            f[i] = value;
            // The transform expects coefficients already multiplied by the prescale table, the
            // same factor that the frame quantisers fold in. The float reference takes the plain
            // value in `f`.
            in[i] = static_cast<std::int64_t>(value) * prescale[i];
        }
        std::array<std::int32_t, 64> out{};
        MovieInverseDct(in, out);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // This is the textbook double sum at half the usual scale, divided by 8 where the
                // common form divides by 4. A DC of 200 alone gives 200 * 0.5 / 8 = 12.5 at each
                // position instead of 25. The colour conversion takes samples on that halved scale
                // and doubles them again. `u` runs with x and `v` with y, so a transposed result
                // would fail.
                double sum = 0;
                for (int v = 0; v < 8; ++v)
                    for (int u = 0; u < 8; ++u)
                        sum += (u ? 1 : std::numbers::sqrt2 / 2) * (v ? 1 : std::numbers::sqrt2 / 2) *
                               f[static_cast<std::size_t>(v * 8 + u)] *
                               std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                               std::cos((2 * y + 1) * v * std::numbers::pi / 16);
                ASSERT_NEAR(out[static_cast<std::size_t>(y * 8 + x)], sum / 8, 1.0)
                    << trial << ": " << x << "," << y;
            }
    }
}

// The decoded pixel is the conversion of the reference samples, give or take `slack` in each.
void ExpectMatchesReference(const FrameDecoder& d, const datagen::DctFrame& frame, std::int32_t slack,
                            bool bt601, const std::vector<bool>* skipMacroblock = nullptr) {
    const datagen::SampleImage& ref = frame.reference;
    // Macroblocks per line, rounded up so that a partly covered one counts: 48 pixels give 3 and
    // 50 would give 4. `skipMacroblock` must be in the same line-by-line order.
    const std::int32_t across = (ref.width + 15) / 16;
    for (std::int32_t y = 0; y < ref.height; ++y)
        for (std::int32_t x = 0; x < ref.width; ++x) {
            if (skipMacroblock && (*skipMacroblock)[static_cast<std::size_t>((y / 16) * across + x / 16)])
                continue;
            // Chroma has half the resolution both ways, so four neighbouring pixels share one pair
            // of samples.
            const std::int32_t l = ref.luma[static_cast<std::size_t>(y * ref.width + x)];
            const std::size_t c = static_cast<std::size_t>((y / 2) * ref.chromaWidth() + x / 2);
            const std::uint16_t got = d.pixel(x, y);
            // The tolerance is applied to the samples before conversion, since one step in a
            // sample may or may not change a 5-bit field. A slack of 1 tries up to 27 combinations
            // and a slack of 0 exactly one. The conversion is the decoder's own, so this checks
            // the decoded samples; the colour formulas have their own test.
            bool found = false;
            for (std::int32_t a = -slack; a <= slack && !found; ++a)
                for (std::int32_t b = -slack; b <= slack && !found; ++b)
                    for (std::int32_t e = -slack; e <= slack && !found; ++e) {
                        const std::uint16_t want =
                            bt601 ? MovieColourVariant1(d.context->video, l + a, ref.cb[c] + b, ref.cr[c] + e,
                                                        false)
                                  : MovieColourVariant0(d.context->video, l + a, ref.cb[c] + b, ref.cr[c] + e,
                                                        false);
                        found = want == got;
                    }
            ASSERT_TRUE(found) << "pixel " << x << "," << y << " = " << got << ", luma " << l;
        }
}

TEST(MovieColour, TablesFollowTheConversions) {
    FrameDecoder d;
    // Variant 0: g = 2y + 129, k = 2c + 1 and the JFIF factors, reduced to 5 bits; grey is cut
    // and each chroma share rounded on its own, so a field is within 1.5 of the exact value.
    const std::int32_t y = 10, cb = -6, cr = 9;
    // With these samples g = 149, kb = -11 and kr = 19. The exact fields are then about 21.95 for
    // red, 17.40 for green and 16.19 for blue.
    const double g = 2 * y + 129, kb = 2 * cb + 1, kr = 2 * cr + 1;
    const std::uint16_t p = MovieColourVariant0(d.context->video, y, cb, cr, false);
    EXPECT_NEAR((p >> 10) & 31, (g + 1.402 * kr) / 8, 1.5);
    EXPECT_NEAR((p >> 5) & 31, (g - 0.344 * kb - 0.714 * kr) / 8, 1.5);
    EXPECT_NEAR(p & 31, (g + 1.772 * kb) / 8, 1.5);
    // Variant 1 saturates: a bright red-heavy sample clips to 255 red, and never wraps.
    const std::uint16_t red = MovieColourVariant1(d.context->video, 60, 0, 60, false);
    EXPECT_EQ((red >> 10) & 31, 31);
    const std::uint16_t dark = MovieColourVariant1(d.context->video, -64, 0, 0, false);
    EXPECT_EQ(dark, 0);
}

TEST(MovieKind3, FlatMacroblocksAreExactInEachForm) {
    const datagen::SampleImage image = datagen::MakeMovieSampleImage(64, 32, 0);
    datagen::SampleImage flat = image;
    // Blocks of one value each, different per block, so forms 3 and 6 both appear.
    for (std::int32_t y = 0; y < 32; ++y)
        for (std::int32_t x = 0; x < 64; ++x)
            flat.luma[static_cast<std::size_t>(y * 64 + x)] =
                (x / 16 == 1) ? ((x / 8 + y / 8) % 2) * 20 - 10 : 14;
    std::fill(flat.cb.begin(), flat.cb.end(), 5);
    std::fill(flat.cr.begin(), flat.cr.end(), -3);
    for (const bool wide : {false, true}) {
        const datagen::DctFrame frame = datagen::EncodeMovieKind3(flat, 100, wide);
        // A macroblock that went through the transform could be off by one, so the slack of 0
        // below holds only if each one is flat. The second macroblock column alternates between
        // -10 and 10 from block to block, while the others are 14 throughout.
        for (const auto& mb : frame.macroblocks) ASSERT_TRUE(mb.flat);
        FrameDecoder d;
        ASSERT_TRUE(d.decode(3, frame.payload));
        ExpectMatchesReference(d, frame, 0, false);
    }
}

TEST(MovieKind3, CodedMacroblocksAreWithinOneOfTheFloatReference) {
    for (const std::int32_t quality : {100, 60, 0}) {
        // At 48 x 40 the last macroblock line is only half covered, so 3 x 3 macroblocks are coded
        // and the lower 8 lines must be cut off.
        const datagen::SampleImage image = datagen::MakeMovieSampleImage(48, 40, 2);  // not a multiple of 16
        const datagen::DctFrame frame = datagen::EncodeMovieKind3(image, quality);
        std::size_t coded = 0;
        for (const auto& mb : frame.macroblocks) coded += !mb.flat;
        EXPECT_GT(coded, 0u);
        FrameDecoder d(MovieFlag::DoubleWidth);
        ASSERT_TRUE(d.decode(3, frame.payload)) << quality;
        ASSERT_EQ(d.params.current.width, 96);
        // The pixels are checked on a second decoder without doubling, because the comparison
        // reads one output pixel per sample. The doubled one only shows that the payload is
        // accepted and the width becomes 96.
        FrameDecoder single;
        ASSERT_TRUE(single.decode(3, frame.payload));
        ExpectMatchesReference(single, frame, 1, false);
    }
}

TEST(MovieKind3, RefusesCodesThatBreakTheBlock) {
    // Wraps one macroblock in a valid 16 x 16 header at quality 100, with the length byte that
    // precedes it. One macroblock covers that size, so any refusal comes from the bytes passed in.
    const auto frame = [](std::vector<std::uint8_t> macroblock) {
        std::vector<std::uint8_t> p{16, 0, 16, 0, 100, 0, 0, 0};
        p.push_back(static_cast<std::uint8_t>(macroblock.size()));
        p.insert(p.end(), macroblock.begin(), macroblock.end());
        return p;
    };
    // DC 0, then "1 0 0" with n = 0: a run of no zeros.
    std::vector<std::uint8_t> zeroCount(13, 0);
    zeroCount[1] = 0x01;
    // DC 0, then 2 x 31 zeros and then 2 x 31 more: past the 63 positions.
    std::vector<std::uint8_t> pastEnd(13, 0);
    // Bits are taken from the lowest up: 0xF9 yields 1, 0, 0 and then five ones, a count of 31.
    // The first run of 62 zeros still fits into the 63 positions; the second brings it to 124.
    pastEnd[1] = 0xF9, pastEnd[2] = 0xF9;
    // All ones: codes of -1... until the bytes run out in the third block.
    std::vector<std::uint8_t> early(13, 0xFF);
    const struct {
        const char* name;
        std::vector<std::uint8_t> payload;
    } cases[] = {{"zero run of count 0", frame(zeroCount)},
                 {"zero run past the block", frame(pastEnd)},
                 {"stream ends early", frame(early)},
                 {"macroblocks end early", {16, 0, 16, 0, 100, 0, 0, 0}},
                 {"macroblock cut short", {16, 0, 16, 0, 100, 0, 0, 0, 6, 1, 2}}};
    for (const auto& c : cases) {
        FrameDecoder d;
        LogWatch log;
        EXPECT_FALSE(d.decode(3, c.payload)) << c.name;
        EXPECT_EQ(log.count("refused"), 1u) << c.name << ": " << log.all();
    }
    // A size the format does not use is skipped, and the frame goes on.
    FrameDecoder d;
    EXPECT_TRUE(d.decode(3, {16, 0, 16, 0, 100, 0, 0, 0, 5, 1, 2, 3, 4, 5}));
}

TEST(MovieKind4, IntraFramesAreWithinOneOfTheFloatReference) {
    for (const bool bt601 : {false, true})
        for (const std::int32_t quality : {100, 99, 50}) {
            const datagen::SampleImage image = datagen::MakeMovieSampleImage(48, 40, 1);
            const datagen::DctFrame frame = datagen::EncodeMovieKind4(image, quality, bt601);
            // The decoder is not told which conversion to use, so it has to take that from the
            // payload. Qualities 100 and 99 lie on either side of the switch from the flat factor
            // to the intra matrix.
            FrameDecoder d;
            ASSERT_TRUE(d.decode(4, frame.payload)) << quality;
            ExpectMatchesReference(d, frame, 1, bt601);
        }
}

TEST(MovieKind4, TheSmallestGreyFrame) {
    // 16 x 16, no motion: four luma blocks "100" + "10" and two chroma "00" + "10".
    const std::string code = std::string("10010100101001010010") + "00100010";
    std::uint32_t bits = 0;
    for (const char ch : code) bits = bits << 1 | (ch == '1');
    // The code is 28 bits long, so it moves up by 4 to start at the top bit, giving 0x94A52220.
    // Codes are read from the high end of a 32-bit word that is stored low byte first, so the
    // bytes go out as 20 22 A5 94. With no coefficients in any block, all samples are 0.
    bits <<= 32 - code.size();  // the rest of the word is padding
    std::vector<std::uint8_t> p{16, 0, 16, 0, 100, 0, 0, 1};
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    FrameDecoder d;
    ASSERT_TRUE(d.decode(4, p));
    EXPECT_EQ(d.pixel(0, 0), MovieColourVariant0(d.context->video, 0, 0, 0, false));
    EXPECT_EQ(d.pixel(15, 15), d.pixel(0, 0));
}

TEST(MovieKind4, MotionMacroblocksCopyThePreviousFrame) {
    const datagen::SampleImage first = datagen::MakeMovieSampleImage(64, 48, 0);
    // The second picture is the first moved 3 pixels left and 2 down.
    datagen::SampleImage second = first;
    for (std::int32_t y = 0; y < 48; ++y)
        for (std::int32_t x = 0; x < 64; ++x) {
            // The source is clamped at the right and top edges, where the moved picture has no
            // counterpart in the first.
            const std::int32_t sx = std::min(x + 3, 63), sy = std::max(y - 2, 0);
            second.luma[static_cast<std::size_t>(y * 64 + x)] =
                first.luma[static_cast<std::size_t>(sy * 64 + sx)];
        }
    for (std::int32_t y = 0; y < 24; ++y)
        for (std::int32_t x = 0; x < 32; ++x) {
            // A shift by 3 falls between the half-resolution chroma samples. Constant chroma, set
            // equally in `base`, lets a moved macroblock match its source exactly.
            second.cb[static_cast<std::size_t>(y * 32 + x)] = 3;
            second.cr[static_cast<std::size_t>(y * 32 + x)] = -2;
        }
    datagen::SampleImage base = first;
    std::fill(base.cb.begin(), base.cb.end(), 3);
    std::fill(base.cr.begin(), base.cr.end(), -2);
    for (const bool doubled : {false, true}) {
        FrameDecoder d(doubled ? MovieFlag::DoubleWidth : 0);
        ASSERT_TRUE(d.decode(4, datagen::EncodeMovieKind4(base, 100).payload));
        // This has to be copied before next(), as it is the picture that the motion copies below
        // are checked against.
        const std::vector<std::uint16_t> before = d.params.current.pixels;
        d.next();
        const datagen::DctFrame frame = datagen::EncodeMovieKind4(second, 100, false, &base);
        std::vector<bool> moved;
        bool anyShifted = false;
        for (const auto& mb : frame.macroblocks) {
            moved.push_back(mb.motion);
            anyShifted |= mb.motion && (mb.dx != 0 || mb.dy != 0);
        }
        // Without a shifted macroblock the test would prove only copies in place.
        ASSERT_TRUE(anyShifted);
        ASSERT_TRUE(d.decode(4, frame.payload));
        const std::int32_t scale = doubled ? 2 : 1, pitch = 64 * scale;
        for (std::size_t i = 0; i < frame.macroblocks.size(); ++i) {
            const auto& mb = frame.macroblocks[i];
            if (!mb.motion) continue;
            const std::int32_t mbx = static_cast<std::int32_t>(i % 4) * 16,
                               mby = static_cast<std::int32_t>(i / 4) * 16;
            // The source lies at the macroblock's position minus (dx, dy), so picture content that
            // moved 3 left and 2 down corresponds to dx = -3 and dy = 2. Only the horizontal part
            // is scaled for double width. The copy is compared exactly, because it takes finished
            // pixels and adds no rounding.
            for (std::int32_t y = 0; y < 16; ++y)
                for (std::int32_t x = 0; x < 16 * scale; ++x)
                    ASSERT_EQ(d.pixel(mbx * scale + x, mby + y),
                              before[static_cast<std::size_t>((mby - mb.dy + y) * pitch +
                                                              (mbx - mb.dx) * scale + x)]);
        }
        // Copied macroblocks are left out because they inherit the first frame's rounding instead
        // of coming from this frame's reference samples. The doubled case is left out because the
        // helper reads single-width pixels.
        if (!doubled) ExpectMatchesReference(d, frame, 1, false, &moved);
    }
}

TEST(MovieKind4, RefusesBrokenStreams) {
    // A motion copy from 8 pixels left of the first macroblock.
    std::vector<std::uint8_t> outside{16, 0, 16, 0, 100, 0, 0, 0};
    // The fields combine to 0xA0000000, appended low byte first. The header's last byte is 0 here,
    // so the macroblock opens with its motion bit; the two payloads below set it to 1 and start
    // directly with block codes.
    const std::uint32_t motion = (0b1u << 31) | (0b0u << 30) | (0b1000u << 26) | (0b0000u << 22);
    for (int i = 0; i < 4; ++i) outside.push_back(static_cast<std::uint8_t>(motion >> (8 * i)));
    std::vector<std::uint8_t> early{16, 0, 16, 0, 100, 0, 0, 1, 0, 0, 0, 0x90};  // a luma block, then nothing
    std::vector<std::uint8_t> badCode{16, 0, 16, 0, 100, 0,
                                      0,  1, 0,  0, 0,   0xFF};  // DC size "1111111" + no code
    const struct {
        const char* name;
        std::vector<std::uint8_t> payload;
    } cases[] = {{"motion copy outside", outside},
                 {"ends early", early},
                 {"broken code", badCode},
                 {"header cut short", {16, 0, 16}}};
    for (const auto& c : cases) {
        FrameDecoder d;
        LogWatch log;
        EXPECT_FALSE(d.decode(4, c.payload)) << c.name;
        EXPECT_EQ(log.count("refused"), 1u) << c.name << ": " << log.all();
    }
}

TEST(MovieVideo, SurfacesFollowASizeChange) {
    FrameDecoder d;
    ASSERT_TRUE(d.decode(1, datagen::EncodeMovieKind1(datagen::MakeMoviePaletteImage(16, 16, 0))));
    ASSERT_TRUE(d.decode(1, datagen::EncodeMovieKind1(datagen::MakeMoviePaletteImage(48, 32, 0))));
    EXPECT_EQ(d.params.current.width, 48);
    // No next() lies between the two decodes, so `previous` can have the new height only if both
    // surfaces are resized together.
    EXPECT_EQ(d.params.previous.height, 32);
    ASSERT_TRUE(d.decode(3, datagen::EncodeMovieKind3(datagen::MakeMovieSampleImage(80, 64, 0), 90).payload));
    EXPECT_EQ(d.params.current.pixels.size(), 80u * 64u);
}

// A screen that the present hook copies the blits into, as the intro does.
struct Screen {
    std::int32_t width, height;
    std::vector<std::uint16_t> pixels;
    // The screen starts as 0xFFFF. A 5-5-5 movie pixel has bit 15 clear, so that value can only
    // mean "not drawn".
    Screen(std::int32_t w, std::int32_t h)
        : width(w), height(h), pixels(static_cast<std::size_t>(w * h), 0xFFFF) {}
    // Each blit places `lines` rows, starting at `sourceY`, at (x, y) over the full surface width.
    // Pixels off the screen are dropped, so a blit may hang over an edge.
    void take(const MovieFrameSurface& frame, std::span<const MovieBlit> blits) {
        for (const MovieBlit& b : blits)
            for (std::int32_t r = 0; r < b.lines; ++r)
                for (std::int32_t x = 0; x < frame.width; ++x) {
                    const std::int32_t sx = b.x + x, sy = b.y + r;
                    if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                    pixels[static_cast<std::size_t>(sy * width + sx)] =
                        frame.Row(b.sourceY + r)[static_cast<std::size_t>(x)];
                }
    }
    std::uint16_t at(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y * width + x)];
    }
};

TEST(MovieVideo, PresentingCentresDoublesAndOffsets) {
    const datagen::PaletteImage image = datagen::MakeMoviePaletteImage(320, 240, 0);
    const std::uint8_t* c = &image.palette[3 * image.indexes[0]];
    const std::uint16_t first = Pack555(c[0], c[1], c[2]);
    // Centring 320 x 240 on 640 x 480 gives (640 - 320) / 2 = 160 and (480 - 240) / 2 = 120.
    // Doubled to 640 the movie leaves no margin, so x is 0. In the window case the offsets 80 and
    // 60 centre a 640 x 480 picture on 800 x 600.
    const struct {
        const char* name;
        std::uint32_t flags;
        std::int32_t xOffset, yOffset;
        std::int32_t x0, y0;  // where movie pixel (0, 0) lands
        bool doubledLines;
    } cases[] = {
        {"the intro in full screen", 0x84006C, 0, 0, 0, 0, true},
        {"the intro in a window", 0x840063, 80, 60, 80, 60, true},
        {"centred only", MovieFlag::CentreX | MovieFlag::CentreY, 0, 0, 160, 120, false},
        {"double width, centred", MovieFlag::CentreX | MovieFlag::CentreY | MovieFlag::DoubleWidth, 0, 0, 0,
         120, false},
    };
    for (const auto& t : cases) {
        Screen screen(640, 480);
        FrameDecoder d(t.flags);
        d.params.screenWidth = t.flags & MovieFlag::AddXOffset ? 800 : 640;
        d.params.xOffset = t.xOffset;
        d.params.yOffset = t.yOffset;
        if (t.flags & MovieFlag::AddXOffset) screen = Screen(800, 600), d.params.screenHeight = 600;
        d.params.present = [&](const MovieFrameSurface& f, std::span<const MovieBlit> b) {
            screen.take(f, b);
        };
        ASSERT_TRUE(d.decode(1, datagen::EncodeMovieKind1(image)));
        MoviePresentFrame(*d.context, d.params);
        EXPECT_EQ(screen.at(t.x0, t.y0), first) << t.name;
        // At x0 = 0 there is no pixel to the left to look at, and `at` does no range check.
        if (t.x0 > 0) {
            EXPECT_EQ(screen.at(t.x0 - 1, t.y0), 0xFFFF) << t.name;
        }
        const bool wide = (t.flags & MovieFlag::DoubleWidth) != 0;
        // A 320-wide movie with double width fills 640 screen pixels.
        if (wide) {
            EXPECT_NE(screen.at(t.x0 + 639, t.y0), 0xFFFF) << t.name;
        }
        if (t.doubledLines) {
            // 240 lines cover 480 screen lines, every other one drawn.
            EXPECT_EQ(screen.at(t.x0, t.y0 + 1), 0xFFFF) << t.name;
            EXPECT_NE(screen.at(t.x0, t.y0 + 478), 0xFFFF) << t.name;
            EXPECT_EQ(screen.at(t.x0, t.y0 + 479), 0xFFFF) << t.name;
        } else {
            EXPECT_NE(screen.at(t.x0, t.y0 + 1), 0xFFFF) << t.name;
        }
    }
}

// Leaves movie_frames.png: per kind the encoder's input on the left and the decoded frame right.
TEST(MovieVideo, LeavesAPictureOfEachKind) {
    constexpr std::int32_t w = 96, h = 64;
    std::vector<std::uint16_t> sheet(static_cast<std::size_t>(2 * w * 4 * h), 0);
    const auto put = [&](std::int32_t row, std::int32_t column, const std::vector<std::uint16_t>& pixels) {
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                sheet[static_cast<std::size_t>((row * h + y) * 2 * w + column * w + x)] =
                    pixels[static_cast<std::size_t>(y * w + x)];
    };
    // One decoder serves the first two kinds, since the delta builds on the key frame. Kinds 3 and
    // 4 each get a fresh decoder below, as their frames are encoded without an earlier picture.
    FrameDecoder d;
    const datagen::PaletteImage key = datagen::MakeMoviePaletteImage(w, h, 0),
                                delta = datagen::MakeMoviePaletteImage(w, h, 1);
    for (std::int32_t k = 0; k < 2; ++k) {
        const datagen::PaletteImage& image = k == 0 ? key : delta;
        std::vector<std::uint16_t> input(static_cast<std::size_t>(w * h));
        for (std::size_t i = 0; i < input.size(); ++i) {
            const std::uint8_t* c = &image.palette[3 * image.indexes[i]];
            input[i] = Pack555(c[0], c[1], c[2]);
        }
        ASSERT_TRUE(k == 0 ? d.decode(1, datagen::EncodeMovieKind1(key))
                           : d.decode(2, datagen::EncodeMovieKind2(key, delta)));
        put(k, 0, input);
        put(k, 1, d.params.current.pixels);
        d.next();
    }
    const datagen::SampleImage samples = datagen::MakeMovieSampleImage(w, h, 2);
    for (std::int32_t kind = 3; kind <= 4; ++kind) {
        FrameDecoder f;
        const datagen::DctFrame frame =
            kind == 3 ? datagen::EncodeMovieKind3(samples, 90) : datagen::EncodeMovieKind4(samples, 90);
        ASSERT_TRUE(f.decode(kind, frame.payload));
        std::vector<std::uint16_t> input(static_cast<std::size_t>(w * h));
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                const std::size_t c = static_cast<std::size_t>((y / 2) * samples.chromaWidth() + x / 2);
                // The encoder's samples go through the same conversion as the decoder's, so
                // differences seen between the two columns come from the coding alone. Nothing
                // compares the columns here; the test asserts only that decoding and writing the
                // picture succeed.
                input[static_cast<std::size_t>(y * w + x)] =
                    MovieColourVariant0(f.context->video, samples.luma[static_cast<std::size_t>(y * w + x)],
                                        samples.cb[c], samples.cr[c], false);
            }
        put(kind - 1, 0, input);
        put(kind - 1, 1, f.params.current.pixels);
    }
    const plat::Surface16 surface{2 * w, 4 * h, 2 * w, sheet};
    EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("movie_frames"), surface).ok());
}

}  // namespace
