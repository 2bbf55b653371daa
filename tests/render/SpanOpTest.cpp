// Span operations: the exact pixel arithmetic of copies, hues, fixed blends, blend tables and
// censored blood, checked against per-channel formulas.
#include "shared/base/render/SpanOp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

#include "shared/base/render/hue.h"
#include "support/datagen/Hues.h"

namespace {

// One 15-bit pixel taken apart into levels of 0 to 31. The fields are 32 bits wide, so sums and
// products of two levels (31 * 31 = 961) cannot overflow in the formulas below.
struct Channels {
    std::uint32_t r, g, b;
};
// Bit 15 is dropped: 0x1234 gives r 4, g 17, b 20.
Channels Split(std::uint16_t c) {
    return {(c >> 10) & 31u, (c >> 5) & 31u, c & 31u};
}
// Nothing is masked here, so each level must already be at most 31; a larger one would spill into
// the channel to its left.
std::uint16_t Join(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint16_t>(r << 10 | g << 5 | b);
}
// Three-quarter blend of s over d, one channel at a time.
std::uint16_t Reference75(std::uint16_t s, std::uint16_t d) {
    // The divide-and-multiply pairs clear low bits, as masks on a whole word would. For s = 31, d
    // = 0: 28 / 2 = 14, plus 30 is 44, halved is 22.
    auto ch = [](std::uint32_t s, std::uint32_t d) { return ((d / 4 * 4 + s / 4 * 4) / 2 + s / 2 * 2) / 2; };
    const Channels a = Split(s), b = Split(d);
    // Setting the lowest blue bit keeps a blended pixel from ever being 0, the value that the
    // non-zero operations skip. White over black thus gives 0x5AD7, not 0x5AD6.
    return static_cast<std::uint16_t>(Join(ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)) | 1);
}
// Drops the lowest bit of both levels before averaging, so 31 and 0 give 15, not a rounded 15.5.
// Swapping s and d changes nothing, unlike in Reference75.
std::uint16_t ReferenceHalf(std::uint16_t s, std::uint16_t d) {
    auto ch = [](std::uint32_t s, std::uint32_t d) { return (d / 2 * 2 + s / 2 * 2) / 2; };
    const Channels a = Split(s), b = Split(d);
    return static_cast<std::uint16_t>(Join(ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b)) | 1);
}

// The hue table, hue index, blend mode and censor colour are global state, so SetUp puts each into
// a known condition before every test, whatever the test before it chose.
class SpanOpTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_hues = datagen::BuildHuesFile();
        HueManager::LoadHues(std::span<const std::uint8_t>(m_hues));
        // The expected colours in the tests are read from g_hueTable[40], so this index and those
        // lookups must change together.
        SetHueIndex(40);
        SetBlendMode(0);
        SetCensoredBloodColor(kCensoredBloodColorDefault);
    }
    void TearDown() override {
        HueManager::shutdown();
        SetHueIndex(0);
    }
    // A source with black, greys, colours and the extremes; a destination of other colours.
    const std::vector<std::uint16_t> m_source = {0x0000, 0x7FFF, 0x4210, 0x7C00, 0x03E0, 0x001F,
                                                 0x1234, 0x0421, 0x5AD6, 0x2D6B, 0x7FE0, 0x0C63};
    // Must stay as long as m_source, because the tests pair the two by index. Entry 0 faces a
    // black source pixel with 0x1111, which tells a skipped pixel from a copied one.
    const std::vector<std::uint16_t> m_destination = {0x1111, 0x0000, 0x7FFF, 0x2222, 0x4444, 0x6B5A,
                                                      0x0001, 0x7C1F, 0x3333, 0x0210, 0x5555, 0x03FF};
    // LoadHues is given a view of these bytes; as a member they last until TearDown has called
    // shutdown.
    std::vector<std::uint8_t> m_hues;
};

TEST_F(SpanOpTest, FixedBlendsGiveTheDocumentedValues) {
    EXPECT_EQ(BlendHalf(0x7FFF, 0x0000), 0x3DEF);
    EXPECT_EQ(Blend75(0x7FFF, 0x0000), 0x5AD7);
    EXPECT_EQ(Blend25(0x7FFF, 0x0000), 0x1CE7);
    // Whole-word masks must agree with the per-channel arithmetic for every pair of a sample.
    for (std::uint32_t s = 0; s < 0x8000; s += 97)
        for (std::uint32_t d = 0; d < 0x8000; d += 89) {
            ASSERT_EQ(Blend75(s, d), Reference75(s, d)) << s << " over " << d;
            // A quarter of s over d is three quarters of d over s, so the same reference serves
            // with its arguments swapped.
            ASSERT_EQ(Blend25(s, d), Reference75(d, s)) << s << " over " << d;
            ASSERT_EQ(BlendHalf(s, d), ReferenceHalf(s, d)) << s << " and " << d;
        }
}

// Each operation on the sample, against the rule written out pixel by pixel.
TEST_F(SpanOpTest, EveryOperationFollowsItsRule) {
    const auto& hue = g_hueTable[40].colors;
    // The red level alone picks one of the entry's 32 colours: 0x7C00 reads colour 31 here but
    // colour 0 through greenHued.
    auto hued = [&](std::uint16_t s) { return hue[(s >> 10) & 31]; };
    auto greenHued = [&](std::uint16_t s) { return hue[(s >> 5) & 31]; };
    // Must match the formula in the lambda below, which spells out mode 3.
    SetBlendMode(3);
    auto table = [](std::uint16_t s, std::uint16_t d) {
        const Channels a = Split(s), b = Split(d);
        // Takes the destination first, the reverse of the outer lambda. Levels 8 and 8 give 16 + 2
        // = 18; 16 and 16 give 40, clamped to 31 so that Join stays in range.
        auto ch = [](std::uint32_t d, std::uint32_t s) {
            return std::min<std::uint32_t>(d + s + d * s / 32, 31);
        };
        return Join(ch(b.r, a.r), ch(b.g, a.g), ch(b.b, a.b));
    };
    struct Case {
        const char* name;
        SpanOp op;
        // True where a source pixel of 0 leaves the destination as it was. The name does not
        // always tell: SpanHue and SpanBlendHalf skip zeros too.
        bool nonZero;
        std::function<std::uint16_t(std::uint16_t, std::uint16_t)> rule;
    };
    const std::vector<Case> cases = {
        {"SpanCopy", SpanCopy, false, [](auto s, auto) { return s; }},
        {"SpanCopyNonZero", SpanCopyNonZero, true, [](auto s, auto) { return s; }},
        {"SpanHueAll", SpanHueAll, false, [&](auto s, auto) { return hued(s); }},
        {"SpanHue", SpanHue, true, [&](auto s, auto) { return hued(s); }},
        {"SpanPartialHueAll", SpanPartialHueAll, false,
         [&](auto s, auto) { return IsGreyPixel(s) ? hued(s) : s; }},
        {"SpanPartialHueNonZero", SpanPartialHueNonZero, true,
         [&](auto s, auto) { return IsGreyPixel(s) ? hued(s) : s; }},
        {"SpanHueGreen", SpanHueGreen, false, [&](auto s, auto) { return greenHued(s); }},
        {"SpanBlend75", SpanBlend75, false, [](auto s, auto d) { return Reference75(s, d); }},
        {"SpanBlend25", SpanBlend25, false, [](auto s, auto d) { return Reference75(d, s); }},
        {"SpanBlend75NonZero", SpanBlend75NonZero, true, [](auto s, auto d) { return Reference75(s, d); }},
        {"SpanBlendHalf", SpanBlendHalf, true, [](auto s, auto d) { return ReferenceHalf(s, d); }},
        {"SpanHueBlend75", SpanHueBlend75, false, [&](auto s, auto d) { return Reference75(hued(s), d); }},
        {"SpanHueBlend75NonZero", SpanHueBlend75NonZero, true,
         [&](auto s, auto d) { return Reference75(hued(s), d); }},
        {"SpanPartialHueBlend75", SpanPartialHueBlend75, false,
         [&](auto s, auto d) { return IsGreyPixel(s) ? Reference75(hued(s), d) : s; }},
        {"SpanPartialHueBlend75NonZero", SpanPartialHueBlend75NonZero, true,
         [&](auto s, auto d) { return IsGreyPixel(s) ? Reference75(hued(s), d) : s; }},
        {"SpanBlendTable", SpanBlendTable, false, table},
        {"SpanHueGreenBlendTable", SpanHueGreenBlendTable, false,
         [&](auto s, auto d) { return table(greenHued(s), d); }},
    };
    for (const auto& c : cases) {
        // Each operation starts from a fresh copy, since the blends read the destination they
        // overwrite.
        std::vector<std::uint16_t> out = m_destination;
        c.op(out, m_source);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::uint16_t expected =
                (c.nonZero && m_source[i] == 0) ? m_destination[i] : c.rule(m_source[i], m_destination[i]);
            EXPECT_EQ(out[i], expected) << c.name << " pixel " << i;
        }
        // A count of 0 does nothing; a short destination cuts the run.
        std::vector<std::uint16_t> untouched = m_destination;
        c.op(std::span<std::uint16_t>(untouched).first(0), m_source);
        c.op(std::span<std::uint16_t>(untouched), std::span<const std::uint16_t>(m_source).first(0));
        EXPECT_EQ(untouched, m_destination) << c.name;
    }
}

TEST_F(SpanOpTest, BlendModesChooseTablesByTheLowFourBits) {
    // Works in signed numbers so that the differences of modes 6 and 7 can fall below 0 before the
    // clamp: d = 3, s = 10 gives 0 in mode 6 and 7 in mode 7.
    auto expected = [](std::uint32_t mode, std::int32_t d, std::int32_t s) -> std::int32_t {
        switch (mode) {
            case 2:
                return std::min(d + s, 31);
            case 3:
                return std::min(d + s + d * s / 32, 31);
            case 4:
                return std::min((d + s) / 2 + d * s / 32, 31);
            case 5:
                return std::min((d + s) / 4 + d * s / 32, 31);
            case 6:
                return std::max(d - s, 0);
            case 7:
                return std::max(s - d, 0);
            default:
                return d * s / 32;
        }
    };
    // Mode 0 is left out because the default branch would give it the product; it is checked on
    // its own at the end.
    for (std::uint32_t mode : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 15u, 0x1Fu, 0x12u, 0xFFFFFFF7u}) {
        SetBlendMode(mode);
        // Higher bits are ignored and 8 to 15 fall back to mode 1: 0x12 acts as 2, 0xFFFFFFF7 as
        // 7, and 0x1F becomes 15, hence 1.
        const std::uint32_t effective = (mode & 0xF) >= 8 ? 1 : mode & 0xF;
        for (std::int32_t d = 0; d < 32; ++d)
            for (std::int32_t s = 0; s < 32; ++s) {
                const auto v = static_cast<std::uint32_t>(expected(effective, d, s));
                // The source comes first here, while expected takes the destination first; modes 6
                // and 7 would expose a mix-up.
                ASSERT_EQ(BlendThroughTable(Join(s, s, s), Join(d, d, d)), Join(v, v, v))
                    << "mode " << mode << " d " << d << " s " << s;
            }
    }
    EXPECT_TRUE(IsPlainRenderMode(0));
    EXPECT_TRUE(IsPlainRenderMode(0x10));
    EXPECT_FALSE(IsPlainRenderMode(0x11));
    SetBlendMode(0x20);  // plain mode's table blends everything to black
    EXPECT_EQ(BlendThroughTable(0x7FFF, 0x7FFF), 0);
}

TEST_F(SpanOpTest, HueIndexOutsideTheTableReadsEntryZeroAndLevelsKeepFiveBits) {
    const std::vector<std::uint16_t> source = {0x7FFF, 0x4210, 0x0000};
    // 3000 is the first index past the table, as 2999 below still reads its own entry.
    for (std::int32_t index : {3000, 3001, 0x3FFF, -1, INT32_MIN, INT32_MAX}) {
        SetHueIndex(index);
        std::vector<std::uint16_t> out(3, 0x1111);
        SpanHueAll(out, source);
        EXPECT_EQ(out, (std::vector<std::uint16_t>{g_hueTable[0].colors[31], g_hueTable[0].colors[16],
                                                   g_hueTable[0].colors[0]}))
            << index;
    }
    SetHueIndex(2999);
    std::vector<std::uint16_t> out(1, 0);
    // A pixel with bit 15 (a 5-6-5 source) must not read past the entry's 32 colours.
    SpanHueAll(out, std::vector<std::uint16_t>{0xFC00});
    // 0xFC00 >> 10 is 63; keeping five bits makes it 31.
    EXPECT_EQ(out[0], g_hueTable[2999].colors[31]);
}

TEST_F(SpanOpTest, PartialHueBlendKeepsColouredPixelsOpaque) {
    std::vector<std::uint16_t> out = {0x1234, 0x1234};
    SpanPartialHueBlend75(out, std::vector<std::uint16_t>{0x7C00, 0x4210});
    // The coloured pixel replaces 0x1234 outright, while the grey one below is hued through level
    // 16 and then blended.
    EXPECT_EQ(out[0], 0x7C00);
    EXPECT_EQ(out[1], Reference75(g_hueTable[40].colors[16], 0x1234));
}

TEST_F(SpanOpTest, CensorBloodRecoloursOnlyRedDominantPixels) {
    // Red must exceed green plus blue to be recoloured: 10 against 5 + 5 is kept, 11 is not. White
    // fails the test too, with 31 against 62.
    const std::vector<std::uint16_t> source = {0x7FFF,         0x0000,         0x7C00,
                                               Join(10, 5, 5), Join(11, 5, 5), Join(20, 0, 3)};
    std::vector<std::uint16_t> out(source.size(), 0x5555);
    SpanCensorBlood(out, source);
    EXPECT_EQ(out[0], 0x7FFF);
    // Black is written over the 0x5555 already there, so this operation does not skip zeros.
    EXPECT_EQ(out[1], 0x0000);
    EXPECT_EQ(out[2], Join(0, 31, 0));            // pure red: full censor colour
    EXPECT_EQ(out[3], Join(10, 5, 5));            // red = green + blue is kept
    // 31 * 12 / 32 is 11 in whole numbers, and the next line's 31 * 21 / 32 is 20.
    EXPECT_EQ(out[4], Join(0, 31 * 12 / 32, 0));  // scaled by (r + 1) / 32
    EXPECT_EQ(out[5], Join(0, 31 * 21 / 32, 0));
    // With white as censor colour, red 31 scales each channel by 32 / 32, so the full 0x7FFF comes
    // back.
    SetCensoredBloodColor(0x7FFF);
    SpanCensorBlood(out, std::vector<std::uint16_t>{0x7C00});
    EXPECT_EQ(out[0], 0x7FFF);
}

}  // namespace
