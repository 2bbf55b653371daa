// Animation frames: the checked view of a cached group, the five hue modes, mirroring, the
// shadow's skew, clipping at every edge and across the ring's seam, the hit test, and
// malformed groups drawn as nothing.
#include <gtest/gtest.h>

#include <vector>

#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "shared/base/world/AnimFrame.h"
#include "shared/base/world/DrawManager.h"
#include "support/datagen/Anim.h"

namespace {

// Draws small made-up animation groups into a 64 by 48 buffer of 15-bit colours and compares the
// pixels with values worked out by hand. A test describes a group, encodes it to bytes, reads it
// through AnimGroupView, and hands the palette and the frame's runs to the drawing functions or
// the hit test. The span target and the hue table are global: SetUp points the target at the
// fixture's pixels and fills the two hue entries the tests use. The encoded bytes stay in a local
// variable for as long as the view on them is used.
constexpr std::int32_t kW = 64, kH = 48;
constexpr std::uint16_t kBackground = 0x7FFF;  // white, so darkening shows

class AnimFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        World().viewX = World().viewY = 0;
        pixels.assign(kW * kH, kBackground);
        // Tests refill pixels with the same number of elements, which keeps the vector's storage
        // in place, so the target set here stays valid.
        SetSpanTarget(plat::Surface16{kW, kH, kW, pixels});
        // Hue numbers start at 1: hue 1 reads entry 0, the blue ramp, and hue 10 reads entry 9,
        // the green one. Colour l of a ramp is simply level l of its channel, so an expected pixel
        // shows which level was looked up.
        for (std::int32_t l = 0; l < 32; ++l) {
            g_hueTable[0].colors[static_cast<std::size_t>(l)] = static_cast<std::uint16_t>(l);  // blue ramp
            g_hueTable[9].colors[static_cast<std::size_t>(l)] = static_cast<std::uint16_t>(l << 5);
        }
        ResetAnimGroupLog();
    }
    // The target must not outlive the buffer it points to. The seam test even leaves it on a local
    // vector that is gone by now.
    void TearDown() override { SetSpanTarget(SpanTarget{}); }

    std::uint16_t At(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y * kW + x)];
    }
    // Counts the drawn pixels when v is the background, provided that nothing is drawn in the
    // colour v itself.
    std::int32_t CountNot(std::uint16_t v) const {
        std::int32_t n = 0;
        for (const std::uint16_t p : pixels) n += p != v;
        return n;
    }

    std::vector<std::uint16_t> pixels;
};

// One frame: a run of four pixels at x -2..1 on row -1 (indexes 0, 8, 248, 255), and a red pixel
// at (3, -2).
std::vector<std::uint8_t> SampleGroup() {
    datagen::AnimGroupSpec g;
    g.palette = datagen::GreyRampPalette();
    g.palette[1] = 0x7C00;  // red, not grey
    datagen::AnimFrameSpec f;
    // The ramp has eight indexes to a grey level, so 0, 8, 248 and 255 give levels 0, 1, 31 and
    // 31. Index 1 is the red entry, used by the single pixel.
    f.runs = {{3, -2, {1}}, {-2, -1, {0, 8, 248, 255}}};
    datagen::AnimFrameSpec missing;
    missing.missing = true;
    g.frames = {f, missing};
    return datagen::EncodeAnimGroup(g);
}

TEST_F(AnimFrameTest, FramesOfTheGroupAndMissingOnes) {
    const auto bytes = SampleGroup();
    const AnimGroupView view(bytes, 7);
    // A missing frame still counts; it differs from a real one only by its offset of 0.
    EXPECT_EQ(view.FrameCount(), 2u);
    EXPECT_FALSE(view.Frame(0).empty());
    EXPECT_TRUE(view.Frame(1).empty());  // offset 0
    EXPECT_TRUE(view.Frame(2).empty());  // past the count
    EXPECT_TRUE(view.Frame(-1).empty());
    // A negative group number gives an empty view and not a failure.
    EXPECT_TRUE(AnimGroupView::FromCache(-5).empty());
}

TEST_F(AnimFrameTest, HueModes) {
    const auto bytes = SampleGroup();
    const AnimGroupView view(bytes, 7);
    const AnimFrame f = view.Frame(0);
    const std::uint16_t black = 0, grey1 = 1 << 10 | 1 << 5 | 1, white = 0x7FFF, red = 0x7C00;
    const std::uint16_t darkWhite = DarkenPixel(kBackground, 23);  // black darkens by 23/32: 9/32 left
    struct Case {
        std::uint16_t hue;
        std::array<std::uint16_t, 4> row;
        std::uint16_t redPixel;
    };
    // The two top bits of the hue choose the mode. 0x8000 recolours greys and leaves the red pixel
    // red. 0x4000 darkens what is already on the screen by the pixel's level: level 0 darkens
    // most, level 31 not at all, so the white and red pixels vanish. Both bits together darken for
    // greys and draw red as it is. 16383 has neither bit set, so it is a full hue, with a number
    // too high for the table.
    for (const Case c : {
             Case{0, {black, grey1, white - 0, white}, red},
             Case{1, {0, 1, 31, 31}, 31},                            // full hue: entry 0, level
             Case{0x8000 | 10, {0, 1 << 5, 31 << 5, 31 << 5}, red},  // partial: greys only
             Case{0x4000 | 10,
                  {darkWhite, DarkenPixel(kBackground, 22), kBackground, kBackground},
                  kBackground},
             Case{0xC000 | 10, {darkWhite, DarkenPixel(kBackground, 22), kBackground, kBackground}, red},
             Case{16383, {0, 1, 31, 31}, 31},  // hue 16383 reads entry 0
         }) {
        pixels.assign(kW * kH, kBackground);
        DrawAnimFrame(false, c.hue, 20, 20, {0, 0, kW, kH}, view.Palette(), f.runs);
        // The run begins at offset (-2, -1), so drawing at (20, 20) fills columns 18 to 21 of row
        // 19. The red pixel at (3, -2) lands on (23, 18).
        for (std::int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(At(18 + i, 19), c.row[static_cast<std::size_t>(i)]) << c.hue << " " << i;
        EXPECT_EQ(At(23, 18), c.redPixel) << c.hue;
    }
    // White with darkening leaves the pixel; black keeps 9/32 of every channel.
    EXPECT_EQ(darkWhite, static_cast<std::uint16_t>(31 * 9 / 32 * 0x421));
}

TEST_F(AnimFrameTest, MirroredFrameIsDrawnAndHitOnTheSamePixels) {
    const auto bytes = SampleGroup();
    const AnimGroupView view(bytes, 7);
    const AnimFrame f = view.Frame(0);
    constexpr std::uint16_t kMark = 0x1234;  // no colour of the frame
    for (const bool mirrored : {false, true}) {
        pixels.assign(kW * kH, kMark);
        DrawAnimFrame(mirrored, 0, 30, 30, {0, 0, kW, kH}, view.Palette(), f.runs);
        EXPECT_EQ(CountNot(kMark), 5);
        // Goes over the whole buffer, so a hit test that is one column off in either direction
        // fails, not just one that misses the frame.
        for (std::int32_t y = 0; y < kH; ++y)
            for (std::int32_t x = 0; x < kW; ++x)
                EXPECT_EQ(AnimFrameHitTest(x, y, mirrored, 30, 30, f.runs), At(x, y) != kMark)
                    << mirrored << " " << x << "," << y;
    }
    // Mirrored, the run's pixels come in reverse: white first at column 30 + 2 - 4.
    pixels.assign(kW * kH, kBackground);
    DrawAnimFrame(true, 0, 30, 30, {0, 0, kW, kH}, view.Palette(), f.runs);
    EXPECT_EQ(At(28, 29), 0x7FFF);
    // Mirroring moves offset r to column 30 - r - 1: offset -1 (index 8) lands on 30, and offset
    // -2 (index 0) on 31.
    EXPECT_EQ(At(30, 29), 1 << 10 | 1 << 5 | 1);
    EXPECT_EQ(At(31, 29), 0);
    EXPECT_EQ(At(26, 28), 0x7C00);  // 30 - 3 - 1
}

TEST_F(AnimFrameTest, ShadowSkipsOddRowsAndSkewsTheRest) {
    datagen::AnimGroupSpec g;
    datagen::AnimFrameSpec f;
    // Row -3 is odd and must leave no trace, so three of the four pixels show in the counts below.
    f.runs = {{0, -4, {5, 5}}, {0, -3, {5}}, {0, 2, {5}}};
    g.frames = {f};
    const auto bytes = datagen::EncodeAnimGroup(g);
    const AnimGroupView view(bytes, 1);
    pixels.assign(kW * kH, 0x7FFF);
    DrawAnimShadow(false, 20, 20, {0, 0, kW, kH}, view.Frame(0).runs);
    // 0x3DEF is white with each channel halved from 31 to 15. The shadow takes no palette, since
    // it only darkens what lies under it.
    EXPECT_EQ(At(22, 18), 0x3DEF);  // y -4: two rows up, two columns right
    EXPECT_EQ(At(23, 18), 0x3DEF);
    EXPECT_EQ(At(19, 21), 0x3DEF);  // y 2: one row down, one column left
    EXPECT_EQ(CountNot(0x7FFF), 3);
    pixels.assign(kW * kH, 0x7FFF);
    DrawAnimShadow(true, 20, 20, {0, 0, kW, kH}, view.Frame(0).runs);
    // The run is mirrored but the skew is not: row -4 still moves two columns to the right.
    EXPECT_EQ(At(20, 18), 0x3DEF);  // 20 - 0 + 2 - 2
    EXPECT_EQ(At(21, 18), 0x3DEF);
    EXPECT_EQ(CountNot(0x7FFF), 3);
}

TEST_F(AnimFrameTest, ClippedAtEachEdgeAndAcrossTheSeam) {
    datagen::AnimGroupSpec g;
    g.palette = datagen::GreyRampPalette();
    // A filled square of 10 by 10 pixels; right and bottom are exclusive, so it covers offsets -5
    // to 4 and -10 to -1.
    g.frames = {datagen::RectFrame(-5, -10, 5, 0, 100)};
    const auto bytes = datagen::EncodeAnimGroup(g);
    const AnimGroupView view(bytes, 2);
    const AnimRuns runs = view.Frame(0).runs;
    struct Case {
        std::int32_t x, y;
        ClipRect clip;
        std::int32_t drawn;
    };
    // At x 2 the square spans columns -3 to 6, of which 0 to 6 are visible: 7 columns of 10 rows.
    // The clip from (28, 22) to (31, 25) lets 3 by 3 pixels through, as its far edges are
    // exclusive too.
    for (const Case c : {Case{2, 30, {0, 0, kW, kH}, 7 * 10}, Case{62, 30, {0, 0, kW, kH}, 7 * 10},
                         Case{30, 4, {0, 0, kW, kH}, 10 * 4}, Case{30, 46, {0, 0, kW, kH}, 10 * 10},
                         Case{30, 50, {0, 0, kW, kH}, 10 * 8}, Case{30, 30, {28, 22, 31, 25}, 9},
                         Case{-100, 30, {0, 0, kW, kH}, 0}, Case{30, 500, {0, 0, kW, kH}, 0}}) {
        pixels.assign(kW * kH, kBackground);
        DrawAnimFrame(false, 0, c.x, c.y, c.clip, view.Palette(), runs);
        EXPECT_EQ(CountNot(kBackground), c.drawn) << c.x << "," << c.y;
    }
    // A ring whose window starts mid-buffer: rows crossing the seam are drawn in two pieces.
    std::vector<std::uint16_t> ring(kW * kH, kBackground);
    const SpanTarget target(plat::Surface16{kW, kH, kW, ring}, kW * kH - 3);
    SetSpanTarget(target);
    DrawAnimFrame(false, 0, 30, 30, {0, 0, kW, kH}, view.Palette(), runs);
    std::int32_t drawn = 0;
    // Reads back through the target, in window coordinates, because a position in the raw ring no
    // longer matches x and y.
    for (std::int32_t y = 0; y < kH; ++y)
        for (std::int32_t x = 0; x < kW; ++x) drawn += target.PixelAt(x, y) != kBackground;
    EXPECT_EQ(drawn, 100);
    EXPECT_NE(target.PixelAt(25, 20), kBackground);
}

TEST_F(AnimFrameTest, MalformedGroupsDrawNothing) {
    const auto good = SampleGroup();
    // The palette of 256 two-byte colours fills the first 512 bytes; the frame count follows, low
    // byte first, and the first frame's offset comes at 516.
    auto withCount = [&](std::uint32_t count) {
        auto b = good;
        for (int i = 0; i < 4; ++i)
            b[512 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (8 * i));
        return b;
    };
    auto withOffset = [&](std::uint32_t offset) {
        auto b = good;
        for (int i = 0; i < 4; ++i)
            b[516 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(offset >> (8 * i));
        return b;
    };
    auto noEnd = good;
    // The last four bytes end the list of runs. Cutting six also takes two of the last run's four
    // pixels.
    noEnd.resize(noEnd.size() - 4);
    auto runPast = good;
    runPast.resize(runPast.size() - 6);  // the last run's pixels reach past the item
    std::vector<std::vector<std::uint8_t>> cases{withCount(0xFFFF),
                                                 withOffset(0xFFFFFFF0u),
                                                 withOffset(static_cast<std::uint32_t>(good.size())),
                                                 withOffset(2),
                                                 noEnd,
                                                 runPast,
                                                 std::vector<std::uint8_t>(100, 0)};
    std::int32_t group = 100;
    for (const auto& bytes : cases) {
        const AnimGroupView view(bytes, group++);
        const AnimFrame f = view.Frame(0);
        EXPECT_TRUE(f.empty()) << group;
        pixels.assign(kW * kH, kBackground);
        DrawAnimFrame(false, 0x8001, 30, 30, {0, 0, kW, kH}, view.Palette(), f.runs);
        DrawAnimShadow(true, 30, 30, {0, 0, kW, kH}, f.runs);
        EXPECT_EQ(CountNot(kBackground), 0);
        // (28, 29) is the first pixel of the run in the undamaged frame, so it would be hit if the
        // frame were accepted.
        EXPECT_FALSE(AnimFrameHitTest(28, 29, false, 30, 30, f.runs));
    }
}

TEST_F(AnimFrameTest, OffsetsAtTheTenBitLimits) {
    datagen::AnimGroupSpec g;
    datagen::AnimFrameSpec f;
    // Offsets are signed ten-bit numbers, from -512 to 511; a wrong sign extension would move one
    // of these two pixels.
    f.runs = {{-512, -512, {9}}, {511, 511, {9}}};
    g.frames = {f};
    const auto bytes = datagen::EncodeAnimGroup(g);
    const AnimGroupView view(bytes, 3);
    EXPECT_TRUE(AnimFrameHitTest(-12, -12, false, 500, 500, view.Frame(0).runs));
    EXPECT_TRUE(AnimFrameHitTest(1011, 1011, false, 500, 500, view.Frame(0).runs));
    // At 530 the first pixel lands on 530 - 512 = 18, inside the buffer, and the other on 1041,
    // far outside.
    DrawAnimFrame(false, 0, 530, 530, {0, 0, kW, kH}, view.Palette(), view.Frame(0).runs);
    EXPECT_EQ(CountNot(kBackground), 1);
    EXPECT_NE(At(18, 18), kBackground);
}

}  // namespace
