// Drawing bitmap glyphs: the clip at every edge and across the ring's seam, the hue rules of
// partial-hue and other fonts, "ShadedFonts", the 5-6-5 path, and the image-buffer functions.
#include <gtest/gtest.h>

#include <vector>

#include "render/FontFixture.h"
#include "platform/MessageBox.h"
#include "shared/base/render/ImageBuffer.h"

namespace {

// A 4 x 5 glyph ('#', descent 1): grey levels in its left half, two coloured pixels, and a
// transparent corner.
constexpr std::uint16_t kGrey20 = (20u << 10) | (20u << 5) | 20u;
constexpr std::uint16_t kGrey31 = 0x7FFF;
// The channels 24, 6 and 3 differ, so the partial-hue rule must leave this pixel's colour alone.
constexpr std::uint16_t kRedish = (24u << 10) | (6u << 5) | 3u;
datagen::FontGlyph TestGlyph() {
    datagen::FontGlyph glyph{4, 5, 1, {}};
    glyph.pixels = {0,       kGrey31, kGrey31, kRedish,  //
                    kGrey20, kGrey20, kRedish, kGrey31,  //
                    kGrey31, kGrey31, kGrey31, kGrey31,  //
                    kGrey20, kGrey20, kGrey20, kGrey20,  //
                    kGrey31, 0,       kGrey31, kGrey31};
    return glyph;
}

class FontDrawTest : public FontFixture {
protected:
    // The base SetUp comes first because it loads the hue table and prepares the ring. Slots 0 and
    // 4 hold identical glyphs, so a difference between them can come only from the font's hue
    // rule.
    void SetUp() override {
        FontFixture::SetUp();
        datagen::BitmapFont font = CodeFont();
        font.glyph('#') = TestGlyph();
        std::vector<std::optional<datagen::BitmapFont>> slots(25);
        slots[0] = font;  // partial hue
        slots[4] = font;  // full hue
        m_file = datagen::EncodeFontsFile(slots);
        FontManager::LoadFontsFrom(m_file);
    }
    // Expected window: the glyph with its baseline on row y, each opaque pixel through `rule`
    // (source pixel, drawn row number), inside the clip.
    template <typename Rule>
    std::vector<std::uint16_t> Model(std::int32_t x, std::int32_t y, ClipRect clip, Rule rule) {
        std::vector<std::uint16_t> model(static_cast<std::size_t>(kWidth * kHeight), 0);
        const datagen::FontGlyph glyph = TestGlyph();
        // For y = 10 this is 10 + 1 + 1 - 5 = 7: the glyph covers rows 7..11, the last one below
        // the baseline.
        const std::int32_t top = y + 1 + glyph.descent - glyph.height;
        // Horizontally a glyph is drawn whole or not at all. At x = 10 its last column is 13, so a
        // right edge of 13 rejects it and 14 accepts it.
        if (x < clip.left || x + glyph.width - 1 >= clip.right) return model;
        // Counts visible rows only, so shading starts afresh at the clip's top: with top 8, row 7
        // is skipped and row 8 becomes drawn row 0.
        std::int32_t drawnRow = -1;
        for (std::int32_t r = 0; r < glyph.height; ++r) {
            const std::int32_t wy = top + r;
            if (wy < clip.top || wy >= clip.bottom || wy < 0 || wy >= kHeight) continue;
            ++drawnRow;
            for (std::int32_t c = 0; c < glyph.width; ++c)
                if (glyph.at(c, r) != 0)
                    model[static_cast<std::size_t>(wy * kWidth + x + c)] = rule(glyph.at(c, r), drawnRow);
        }
        return model;
    }
    // Reads the window row by row through the ring, the same order as Model, so the two vectors
    // compare directly.
    std::vector<std::uint16_t> WindowPixels() {
        std::vector<std::uint16_t> pixels;
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x) pixels.push_back(Window(x, y));
        return pixels;
    }
};

std::uint16_t Same(std::uint16_t s, std::int32_t) {
    return s;
}

TEST_F(FontDrawTest, ClippedAtEveryEdgeAndAcrossTheSeam) {
    struct Case {
        std::int32_t x, y;
        ClipRect clip;
        std::int32_t width;  // returned
    };
    // The return value is the advance and depends on the horizontal clip alone. At y = 1 the
    // glyph's rows are -2..2 and three of them show; at y = kHeight they are 37..41 and rows
    // 37..39 show. Both still return 4.
    const std::vector<Case> cases = {
        {10, 10, All(), 4},
        {10, 10, {11, 0, kWidth, kHeight}, 0},  // crosses the left edge: not drawn
        {10, 10, {0, 0, 13, kHeight}, 0},       // crosses the right edge
        {10, 10, {0, 0, 14, kHeight}, 4},
        {10, 10, {0, 8, kWidth, kHeight}, 4},   // rows above the top are skipped
        {10, 10, {0, 0, kWidth, 9}, 4},         // rows at or below the bottom too
        {10, 10, {0, 20, kWidth, kHeight}, 4},  // no row left: the width, nothing drawn
        {-2, 10, All(), 0},                     // outside the target counts as outside the clip
        {kWidth - 3, 10, {0, 0, 500, 500}, 0},
        {10, 1, All(), 4},        // above the window
        {10, kHeight, All(), 4},  // partly below it
    };
    // The second start is 895 in a buffer of 4000 pixels, so the ring wraps inside window row 31
    // at column 5: 3100 + 5 + 895 = 4000, which is index 0. The glyph at y = kHeight then lies
    // wholly past the wrap.
    for (std::uint32_t start : {0u, static_cast<std::uint32_t>(kPitch * 8 + 95)}) {
        for (const Case& c : cases) {
            UseRing(start);
            EXPECT_EQ(FontManager::GetFont(0)->DrawChar(c.x, c.y, 0, '#', m_target, c.clip), c.width)
                << c.x << "," << c.y << " start " << start;
            // Model knows only the clip it is given, so the window's bounds are applied first.
            // Without this, x = 93 with a right edge of 500 would be expected to draw, although
            // column 96 is outside.
            const ClipRect clip = IntersectRect(c.clip, All());
            EXPECT_EQ(WindowPixels(), Model(c.x, c.y, clip, Same)) << c.x << "," << c.y << " start " << start;
            EXPECT_EQ(SlackWritten(), 0u);
        }
    }
}

TEST_F(FontDrawTest, HueRulesOfPartialAndOtherFonts) {
    const std::uint16_t hue = 41;  // table entry 40
    auto hued = [&](std::uint16_t s) { return HueColor(40, GreyLevelOf(s)); };
    struct Case {
        const char* name;
        std::int32_t font;
        std::uint16_t hue;
        bool shaded;
        bool use565;
        std::function<std::uint16_t(std::uint16_t, std::int32_t)> rule;
    };
    // Each channel loses (n + 1) / 2 on drawn row n, so 0, 1, 1, 2, 2 down the glyph, and stays at
    // least 1, so that an opaque pixel cannot turn into 0. Equal channels lose equal amounts,
    // which keeps greys grey.
    auto shade = [](std::uint16_t s, std::int32_t n) {
        const std::int32_t k = (n + 1) / 2;
        auto ch = [&](int shift) { return std::max(((s >> shift) & 31) - k, 1) << shift; };
        return static_cast<std::uint16_t>(ch(10) | ch(5) | ch(0));
    };
    // Moves red and green up one bit and leaves blue, so the added low bit of green is 0: 0x7FFF
    // becomes 0xFFDF.
    auto to565 = [](std::uint16_t c) { return static_cast<std::uint16_t>(((c & 0xFFE0) << 1) | (c & 0x1F)); };
    const std::vector<Case> cases = {
        {"no hue", 0, 0, false, false, Same},
        {"partial hue: grey only", 0, hue, false, false,
         [&](std::uint16_t s, std::int32_t) { return IsGreyPixel(s) ? hued(s) : s; }},
        {"full hue: every pixel", 4, hue, false, false,
         [&](std::uint16_t s, std::int32_t) { return hued(s); }},
        {"flag bits are masked", 4, static_cast<std::uint16_t>(0xC000 | hue), false, false,
         [&](std::uint16_t s, std::int32_t) { return hued(s); }},
        {"a hue past the table reads entry 0", 4, 3500, false, false,
         [&](std::uint16_t s, std::int32_t) { return HueColor(0, GreyLevelOf(s)); }},
        {"shaded", 0, 0, true, false, shade},
        {"shaded partial hue", 0, hue, true, false,
         [&](std::uint16_t s, std::int32_t n) {
             // Shading comes before the hue, so the hue entry is read at the darkened level: a
             // grey of 20 on drawn row 1 is looked up as 19.
             const auto d = shade(s, n);
             return IsGreyPixel(d) ? hued(d) : d;
         }},
        {"shaded full hue", 4, hue, true, false,
         [&](std::uint16_t s, std::int32_t n) { return hued(shade(s, n)); }},
        {"5-6-5", 0, 0, false, true, [&](std::uint16_t s, std::int32_t) { return to565(s); }},
        {"5-6-5 partial hue", 0, hue, false, true,
         [&](std::uint16_t s, std::int32_t) { return to565(IsGreyPixel(s) ? hued(s) : s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config().shadedFonts = c.shaded;
        Config().use565 = c.use565;
        // The second clip removes the glyph's top row, which separates the drawn row number from
        // the source row: window row 8 is shaded by 1 under the full clip but by 0 here.
        for (const ClipRect& clip : {All(), ClipRect{0, 8, kWidth, kHeight}}) {
            UseRing(0);
            FontManager::GetFont(c.font)->DrawChar(10, 10, c.hue, '#', m_target, clip);
            EXPECT_EQ(WindowPixels(), Model(10, 10, clip, c.rule));
        }
    }
}

TEST_F(FontDrawTest, DrawStringStopsAtTheFirstGlyphNotDrawn) {
    UseRing(0);
    // Each glyph is one pixel wide, so 'd' fills column 3 and 'e' would cross the edge at 4.
    // Stopping there still counts as success.
    EXPECT_TRUE(FontManager::DrawString(0, 0, 0, 0, "abcdef", m_target, {0, 0, 4, kHeight}));
    EXPECT_EQ(RowText(0), "abcd");
    UseRing(0);
    // The literal is split because a hex escape takes every hex digit after it, and "\x01cd" would
    // read c and d as part of the number.
    FontManager::DrawString(0, 0, 0, 0,
                            "ab\x01"
                            "cd",
                            m_target, All());
    EXPECT_EQ(RowText(0), "ab");
    // The recorded boxes are shared state, so they are cleared to make the count of 1 belong to
    // the next call.
    plat::clearRecordedBoxes();
    EXPECT_FALSE(FontManager::DrawString(0, 0, 9, 0, "ab", m_target, All()));
    ASSERT_EQ(plat::recordedBoxes().size(), 1u);
    EXPECT_EQ(plat::recordedBoxes()[0].text, "Missing Font!");
    EXPECT_EQ(plat::recordedBoxes()[0].caption, "Error");
}

TEST(ImageBuffer, DrawsInsideTheImageOnly) {
    constexpr std::uint16_t kW = 12, kH = 8;
    std::vector<std::uint16_t> pixels(kW * kH, 0);
    ImageBuffer image{kW, kH, pixels};
    auto count = [&](std::uint16_t v) { return std::count(pixels.begin(), pixels.end(), v); };

    FillImageRect(3, 3, 6, 4, 5, image);  // x1, y1 round down to 2: columns 2..5, rows 2..4
    EXPECT_EQ(count(5), 4 * 3);
    EXPECT_EQ(pixels[2 * kW + 2], 5);
    EXPECT_EQ(pixels[2 * kW + 6], 0);
    FillImageRect(-100, -100, 100, 100, 6, image);
    EXPECT_EQ(count(6), kW * kH);
    // The bottom lies above the top, so nothing may be filled, even though rounding 5 down to 4
    // would make the two rows equal.
    FillImageRect(0, 5, 5, 4, 7, image);
    EXPECT_EQ(count(7), 0);

    std::fill(pixels.begin(), pixels.end(), 0);
    DrawImageLine(0, 0, 11, 7, 9, image);
    // One pixel for each of the 12 columns. The step is 41704, and 11 * 41704 = 458744 falls 8
    // short of 7 * 65536.
    EXPECT_EQ(count(9), 12);
    EXPECT_EQ(pixels[0], 9);
    EXPECT_EQ(pixels[6 * kW + 11], 9);    // 7 * 65536 / 11 per step rounds down: the end lands on row 6
    DrawImageLine(5, 7, 5, 0, 8, image);  // vertical, either order
    EXPECT_EQ(count(8), 8);
    // Far outside points from server data: clipped, and the walk stays short.
    DrawImageLine(-2000000000, 3, 2000000000, 3, 4, image);
    // The x distance is 4000000000, more than a signed 32-bit value holds, yet row 3 must be
    // filled exactly across its 12 columns.
    EXPECT_EQ(count(4), kW);
    DrawImageLine(-2000000000, -1000000000, 2000000000, 1000000001, 3, image);
    // Both ends lie below the 8 rows of the image. For this line and the one before, the test
    // looks only for the calls to return.
    DrawImageLine(-5, 20, 30, 25, 3, image);

    std::fill(pixels.begin(), pixels.end(), 0x7C00);
    DrawImageLineBlend(0, 1, 11, 1, image);
    // Each channel is half the old pixel plus half of white, halves rounded down: red 15 + 15 =
    // 30, green and blue 0 + 15.
    EXPECT_EQ(pixels[kW + 4], 0x3C00 + 0x3DEF);
    EXPECT_EQ(pixels[4], 0x7C00);

    std::vector<std::uint16_t> source(kW * kH);
    // Values run from 1 to 96 and are never 0, so a zero in the target marks a pixel that was not
    // copied.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint16_t>(i + 1);
    std::fill(pixels.begin(), pixels.end(), 0);
    CopyImageLine(0, 7, 50, 7, image, ImageBuffer{kW, kH, source});
    EXPECT_EQ(pixels[7 * kW + 3], source[7 * kW + 3]);
    EXPECT_EQ(count(0), kW * kH - kW);
    // A source with fewer rows than the line needs is read only where it has them.
    std::vector<std::uint16_t> shortSource(kW * 2, 1);
    // The line covers rows 0..7 but the source has rows 0 and 1 only, so row 1 is copied and row 3
    // keeps its 0.
    CopyImageLine(0, 0, 0, 7, image, ImageBuffer{kW, 2, shortSource});
    EXPECT_EQ(pixels[kW], 1);
    EXPECT_EQ(pixels[3 * kW], 0);
}

}  // namespace
