// The radar's picture: its colour table, shading, the cells a view shows, the turn into the
// diamond and the player dot.
#include "shared/base/gumps/RadarView.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/datagen/RadarColors.h"

namespace {

// A whole table is 131072 bytes, two for each of 65536 entries, low byte first: bytes 6 and 7 hold
// 0x34 and 0x92, so entry 3 reads 0x9234. The reader keeps bit 15, and only RadarPixel drops it.
TEST(RadarColours, TheTableReadsWholeOrNotAtAll) {
    std::vector<std::uint8_t> bytes(131072, 0);
    bytes[2 * 3] = 0x34;
    bytes[2 * 3 + 1] = 0x92;  // bit 15 set
    auto colors = ReadRadarColors(bytes);
    ASSERT_TRUE(colors.ok());
    EXPECT_EQ(colors.value()[3], 0x9234);
    // One byte short is refused outright, as is an empty input, so a caller never gets a partly
    // filled table.
    bytes.pop_back();
    EXPECT_FALSE(ReadRadarColors(bytes).ok());
    EXPECT_FALSE(ReadRadarColors({}).ok());

    const auto sample = ReadRadarColors(datagen::EncodeRadarColours(datagen::SampleRadarColours()));
    ASSERT_TRUE(sample.ok());
    EXPECT_EQ(RadarPixel(RadarLandColour(sample.value(), 3), 0, false), 0x7BDF);
    EXPECT_EQ(RadarPixel(RadarLandColour(sample.value(), 4), 0, false), 0x001F);
}

// Every expected pixel has the lowest blue bit set, which is what keeps black from becoming 0.
// White alone is dimmed, to red 30, green 30, blue 31, while full red stays at 31.
TEST(RadarColours, PixelsAreShadedPackedAndNeverZero) {
    struct Case {
        const char* what;
        std::uint16_t colour;
        std::int32_t light;
        bool use565;
        std::uint16_t pixel;
    };
    const Case cases[] = {
        {"unshaded", 0x7C00, 0, false, 0x7C01},
        {"white is light grey", 0x7FFF, 0, false, 0x7BDF},
        {"half dark", 0x7C00, 16, false, (15 << 10) | 1},
        {"bit 15 dropped", 0x8000 | 0x001F, 0, false, 0x001F},
        {"black stays drawable", 0, 0, false, 1},
        {"5-6-5", 0x7C00 | 0x03E0, 0, true, (31 << 11) | (31 << 6) | 1},
        {"light 40 is 31", 0x7C00, 40, false, (0 << 10) | 1},
    };
    for (const Case& c : cases) EXPECT_EQ(RadarPixel(c.colour, c.light, c.use565), c.pixel) << c.what;
    // The level is the first light minus the second, held to 0..31: 20 - 5 is 15, 3 - 9 gives 0
    // and 40 - 0 gives 31.
    EXPECT_EQ(RadarLightLevel(20, 5, false), 15);
    EXPECT_EQ(RadarLightLevel(5, 5, false), 0);  // the personal light cancels it: unshaded
    EXPECT_EQ(RadarLightLevel(20, 0, true), 0);  // a ghost sees unshaded
    EXPECT_EQ(RadarLightLevel(3, 9, false), 0);
    EXPECT_EQ(RadarLightLevel(40, 0, false), 31);
}

TEST(RadarColours, LandAndItemColours) {
    RadarColors colors(kRadarColorCount, 0);
    // Land 2 stays a placeholder although its entry is filled, and so does 0x4000, where the item
    // half of the table begins.
    colors[5] = 0x1234;
    colors[2] = 0x7777;
    colors[0x4000 + 9] = 0x2C00;  // red channel 11
    EXPECT_EQ(RadarLandColour(colors, 5), 0x1234);
    EXPECT_EQ(RadarLandColour(colors, 2), kRadarPlaceholder555);
    EXPECT_EQ(RadarLandColour(colors, 0x4000), kRadarPlaceholder555);
    std::vector<std::array<std::uint16_t, 32>> hues(3);
    // Hue numbers count from 1, so hue 2 reads row 1. The column is the item colour's red channel,
    // 0x2C00 >> 10 = 11. With three rows, hue 4 would need row 3 and leaves the colour as it is.
    hues[1][11] = 0x0ABC;
    EXPECT_EQ(RadarItemColour(colors, 9, 0, hues), 0x2C00);
    EXPECT_EQ(RadarItemColour(colors, 9, 2, hues), 0x0ABC);
    EXPECT_EQ(RadarItemColour(colors, 9, 4, hues), 0x2C00);     // past the table: no hue
    EXPECT_EQ(RadarItemColour(colors, 9, 1025, hues), 0x2C00);  // above 1024: no hue
}

TEST(RadarCells, TheMainPartWrapsAndTheDungeonPartDoesNot) {
    const RadarFacet facet;
    // The main part is 5120 by 4096 cells: x -3 becomes 5120 - 3 = 5117 and y 4097 becomes 1. The
    // dungeon part takes x from 5120 up to 6143 and gives no cell outside that.
    EXPECT_EQ(RadarLandCell(-3, 10, facet, false)->x, 5117);
    EXPECT_EQ(RadarLandCell(10, 4097, facet, false)->y, 1);
    EXPECT_FALSE(RadarLandCell(5119, 10, facet, true));  // west of the dungeon part: grey
    EXPECT_EQ(RadarLandCell(5200, 10, facet, true)->x, 5200);
    EXPECT_FALSE(RadarLandCell(6144, 10, facet, true));
}

TEST(RadarTurn, ViewRowsGoOnTwoDiagonalsOverPlaceholderPixelsOnly) {
    constexpr std::int32_t wv = 4, hv = 4, w = 8, h = 8;
    std::vector<std::uint16_t> view(wv * hv);
    // Each view pixel holds 100 plus its index b * 4 + k, so a turned pixel tells where it came
    // from: 105 is k = 1, b = 1. One view row further down lands one pixel left and one down.
    for (std::size_t i = 0; i < view.size(); ++i) view[i] = static_cast<std::uint16_t>(100 + i);
    std::vector<std::uint16_t> turned(w * h, kRadarPlaceholder555);
    turned[0] = 0x1111;  // the frame art: kept
    turned[static_cast<std::size_t>(2 * w + 4)] = 0x2222;
    TurnRadarView(view, wv, hv, turned, w, h, kRadarPlaceholder555);
    EXPECT_EQ(turned[0], 0x1111);
    EXPECT_EQ(turned[static_cast<std::size_t>(1 * w + 4)], 101);  // (k=1, b=0) at (4, 1)
    EXPECT_EQ(turned[static_cast<std::size_t>(2 * w + 4)], 0x2222);
    EXPECT_EQ(turned[static_cast<std::size_t>(2 * w + 3)], 105);  // (k=1, b=1) at (3, 2)
}

TEST(RadarTurn, TheDotShowsWhiteForFiveFramesThenTheMapForFive) {
    constexpr std::int32_t w = 8, h = 8;
    std::vector<std::uint16_t> turned(w * h, 0x0123);
    RadarDot dot;
    // Restart draws the dot at once in the centre, (4, 4), and counts as the first of the five
    // white frames. That is why only four whites follow in the list below, and the tenth Blink
    // starts the next white run.
    dot.Restart(turned, w, h, false);
    const std::size_t at = 4 * w + 4;
    EXPECT_EQ(turned[at], 0x7FFF);
    std::vector<std::uint16_t> seen;
    for (int frame = 0; frame < 10; ++frame) {
        dot.Blink(turned, w, h, false);
        seen.push_back(turned[at]);
    }
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x0123, 0x0123, 0x0123,
                                                0x0123, 0x0123, 0x7FFF}));
}

}  // namespace
