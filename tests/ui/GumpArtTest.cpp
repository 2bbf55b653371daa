// Gump art: the checked reader, pixels, drawing, composition and inversion.
#include <chrono>

#include "GumpFixture.h"
#include "core/ByteReader.h"
#include "shared/base/foundation/Random.h"

using datagen::GumpArtItem;
using datagen::Rgb555;

namespace {

// The 2 x 2 item: row 0 two white pixels, row 1 transparent then blue.
std::vector<std::uint8_t> TwoByTwo() {
    velmor::ByteWriter out;
    out.u32le(2);
    out.u32le(3);
    out.u32le(0x7FFFu | 2u << 16);
    out.u32le(0x0000u | 1u << 16);
    out.u32le(0x001Fu | 1u << 16);
    return out.take();
}

// A picture of `colour` whose first column is `mark`, so each tile's start shows.
datagen::Picture Striped(std::int32_t w, std::int32_t h, std::uint16_t colour, std::uint16_t mark) {
    datagen::Picture p = datagen::SolidShape(w, h, colour);
    for (std::int32_t y = 0; y < h; ++y) p.pixels[static_cast<std::size_t>(y) * w] = mark;
    return p;
}

std::uint16_t At(const PixelBlock& b, std::int32_t x, std::int32_t y) {
    return b.pixels[static_cast<std::size_t>(y) * b.width + x];
}

}  // namespace

class GumpArtTest : public GumpFixture {};

TEST_F(GumpArtTest, ReadsRunsOfEachRow) {
    const auto bytes = TwoByTwo();
    const auto art = ReadGumpArtView(bytes, datagen::GumpArtExtra(2, 2));
    ASSERT_TRUE(art.ok()) << art.error().message;
    EXPECT_EQ(GumpArtViewPixel(*art, 0, 0), 0x7FFF);
    EXPECT_EQ(GumpArtViewPixel(*art, 1, 0), 0x7FFF);
    EXPECT_EQ(GumpArtViewPixel(*art, 0, 1), 0);
    EXPECT_EQ(GumpArtViewPixel(*art, 1, 1), 0x001F);
    EXPECT_EQ(GumpArtViewPixel(*art, 2, 1), 0);
    EXPECT_EQ(GumpArtViewPixel(*art, 0, 2), 0);
}

TEST_F(GumpArtTest, PixelAndSizeComeFromTheCache) {
    UseGumpArt({{900, TwoByTwo(), datagen::GumpArtExtra(2, 2)}});
    std::int32_t w = -1, h = -1;
    EXPECT_TRUE(GetGumpArtSize(900, w, h));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    // Column 0 is the first run's colour; the first column of the second run is its colour.
    EXPECT_EQ(GetGumpArtPixel(900, 0, 0), 0x7FFF);
    EXPECT_EQ(GetGumpArtPixel(900, 1, 1), 0x001F);
    EXPECT_EQ(GetGumpArtPixel(900, -1, 0), 0);
    EXPECT_FALSE(GetGumpArtSize(901, w, h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(GetGumpArtPixel(901, 0, 0), 0);
}

TEST_F(GumpArtTest, HostileItemsAreMissingArtThatDrawsNothing) {
    const auto broken = datagen::BrokenGumpArtItems(9000);
    std::vector<datagen::Item> items;
    for (const auto& b : broken) items.push_back(b.item);
    UseGumpArt(items);
    for (const auto& b : broken) {
        SCOPED_TRACE(b.what);
        EXPECT_FALSE(ReadGumpArtView(b.item.data, b.item.extra).ok());
        std::int32_t w = -1, h = -1;
        EXPECT_FALSE(GetGumpArtSize(b.item.number, w, h));
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_EQ(GetGumpArtPixel(b.item.number, 0, 0), 0);
        PixelBlock block(16, 16);
        DrawGumpArt(SpanCopy, b.item.number, 0, 0, block.Pixels(), 16, 16);
        TileGumpArt(b.item.number, block);
        EXPECT_EQ(std::count(block.pixels.begin(), block.pixels.end(), 0), 256);
        EXPECT_TRUE(Logged("GumpArt: gump art " + std::to_string(b.item.number) + " is damaged"));
    }
}

TEST_F(GumpArtTest, ADamagedItemIsLoggedOnce) {
    UseGumpArt({{900, {2, 0, 0, 0}, datagen::GumpArtExtra(4, 2)}});
    for (int i = 0; i < 5; ++i) EXPECT_EQ(GetGumpArtPixel(900, 0, 0), 0);
    EXPECT_EQ(std::count_if(m_log.begin(), m_log.end(),
                            [](const std::string& l) {
                                return l.find("gump art 900 is damaged") != std::string::npos;
                            }),
              1);
}

TEST_F(GumpArtTest, RunsAreCutAtTheLineAndAShortRowStaysClear) {
    // One run of 65535 pixels in art 2000 wide: only the line's 1024 columns are expanded.
    velmor::ByteWriter wide;
    wide.u32le(1);
    wide.u32le(0x0421u | 0xFFFFu << 16);
    const auto bytes = wide.take();
    const auto art = ReadGumpArtView(bytes, datagen::GumpArtExtra(2000, 1));
    ASSERT_TRUE(art.ok());
    std::array<std::uint16_t, kGumpArtLineWidth> line{};
    line.fill(0x7777);
    EXPECT_EQ(ExpandGumpArtRow(*art, 0, line), kGumpArtLineWidth);
    EXPECT_EQ(line[1023], 0x0421);
    EXPECT_EQ(GumpArtViewPixel(*art, 1500, 0), 0);
    // A row is cleared before its runs: a run ending early leaves transparent pixels, not the
    // previous row's.
    velmor::ByteWriter two;
    two.u32le(2);
    two.u32le(3);
    two.u32le(0x1111u | 4u << 16);
    two.u32le(0x2222u | 4u << 16);
    const auto rows = two.take();
    const auto small = ReadGumpArtView(rows, datagen::GumpArtExtra(4, 2));
    ASSERT_TRUE(small.ok());
    line.fill(0x7777);
    ExpandGumpArtRow(*small, 0, line);
    EXPECT_EQ(line[3], 0x1111);
    EXPECT_EQ(line[4], 0x7777);  // beyond the width: untouched
}

TEST_F(GumpArtTest, DrawingClipsToTheDestinationAndTheRectangle) {
    UseGumpArt({GumpArtItem(900, datagen::SolidShape(10, 10, 0x0123))});
    PixelBlock block(8, 8);
    DrawGumpArt(SpanCopy, 900, -4, -6, block.Pixels(), 8, 8);
    EXPECT_EQ(At(block, 0, 0), 0x0123);
    EXPECT_EQ(At(block, 5, 3), 0x0123);
    EXPECT_EQ(At(block, 6, 3), 0);
    EXPECT_EQ(At(block, 5, 4), 0);
    PixelBlock clipped(8, 8);
    DrawGumpArtClipped(SpanCopy, 900, {2, 3, 5, 6}, 0, 0, clipped.Pixels(), 8, 8);
    EXPECT_EQ(std::count(clipped.pixels.begin(), clipped.pixels.end(), 0x0123), 9);
    EXPECT_EQ(At(clipped, 2, 3), 0x0123);
    EXPECT_EQ(At(clipped, 5, 3), 0);
    // A clip rectangle reaching outside the destination still writes only inside it.
    PixelBlock outside(8, 8);
    DrawGumpArtClipped(SpanCopy, 900, {-20, -20, 40, 40}, -3, -3, outside.Pixels(), 8, 8);
    EXPECT_EQ(std::count(outside.pixels.begin(), outside.pixels.end(), 0x0123), 49);
}

TEST_F(GumpArtTest, BlitPixelsClipsEveryEdge) {
    const std::vector<std::uint16_t> source(4 * 4, 0x0555);
    struct Case {
        std::int32_t x, y;
        std::size_t written;
    } cases[] = {{0, 0, 16}, {-2, 0, 8}, {0, -3, 4}, {-3, -3, 1}, {6, 6, 4}, {-4, 0, 0}, {8, 8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        std::vector<std::uint16_t> dest(8 * 8, 0);
        BlitPixels(SpanCopy, source, 4, 4, c.x, c.y, dest, 8, 8);
        EXPECT_EQ(static_cast<std::size_t>(std::count(dest.begin(), dest.end(), 0x0555)), c.written);
    }
    std::vector<std::uint16_t> dest(8 * 8, 0);
    BlitPixelsClipped(SpanCopy, source, {1, 1, 3, 3}, 4, 4, 0, 0, dest, 8, 8);
    EXPECT_EQ(std::count(dest.begin(), dest.end(), 0x0555), 4);
    EXPECT_EQ(dest[9], 0x0555);
}

TEST_F(GumpArtTest, TilingRepeatsTheArtAndCutsTheLastTile) {
    UseGumpArt({GumpArtItem(900, Striped(40, 10, 0x0101, 0x7C00))});
    PixelBlock block(100, 15);
    TileGumpArt(900, block);
    // Two whole tiles and one of 20 pixels along each row; the second row of tiles is cut at 15.
    for (std::int32_t y : {0, 9, 10, 14}) {
        EXPECT_EQ(At(block, 0, y), 0x7C00);
        EXPECT_EQ(At(block, 40, y), 0x7C00);
        EXPECT_EQ(At(block, 80, y), 0x7C00);
        EXPECT_EQ(At(block, 99, y), 0x0101);
        EXPECT_EQ(At(block, 39, y), 0x0101);
    }
    EXPECT_EQ(std::count(block.pixels.begin(), block.pixels.end(), 0x7C00), 3 * 15);
}

TEST_F(GumpArtTest, NinePieceFramePutsEveryPieceInItsPlace) {
    // Frame 3000: corners 10 x 10, edges 24 long; every piece's top-left pixel is the mark.
    PixelBlock block(100, 80);
    DrawGumpArtFrame(3000, block, true);
    auto colour = [](std::int32_t k) { return datagen::FramePieceColour(3000, k); };
    const std::uint16_t mark = datagen::kPieceMark;
    struct Probe {
        std::int32_t x, y;
        std::uint16_t expected;
    } probes[] = {
        {0, 0, mark},       {1, 1, colour(0)},    // top-left corner
        {10, 0, mark},      {34, 0, mark},        // top edge tiles from 10 in steps of 24
        {89, 5, colour(1)}, {90, 0, mark},        // the last top tile is cut at 90; the corner
        {0, 10, mark},      {0, 34, mark},        // left edge tiles
        {0, 70, mark},      {5, 75, colour(6)},   // bottom-left corner
        {90, 10, mark},     {95, 69, colour(5)},  // right edge
        {90, 70, mark},     {99, 79, colour(8)},  // bottom-right corner
        {10, 70, mark},     {50, 75, colour(7)},  // bottom edge
        {10, 10, mark},     {50, 40, colour(4)},  // centre
    };
    for (const Probe& p : probes) EXPECT_EQ(At(block, p.x, p.y), p.expected) << p.x << "," << p.y;
    EXPECT_EQ(std::count(block.pixels.begin(), block.pixels.end(), 0), 0);
}

TEST_F(GumpArtTest, FrameWithoutTopEdgeIsOnlyItsCorner) {
    UseGumpArt({{3001, {}, 0}});
    PixelBlock block(60, 60);
    DrawGumpArtFrame(3000, block, true);
    EXPECT_EQ(At(block, 5, 5), datagen::FramePieceColour(3000, 0));
    EXPECT_EQ(std::count(block.pixels.begin(), block.pixels.end(), 0), 60 * 60 - 100);
}

TEST_F(GumpArtTest, FrameRectangleOffsetsThePieces) {
    PixelBlock block(120, 100);
    DrawGumpArtFrameRect(20, 10, 60, 50, 3500, block, true);
    EXPECT_EQ(At(block, 20, 10), datagen::kPieceMark);
    EXPECT_EQ(At(block, 72, 52), datagen::kPieceMark);  // bottom-right corner at (x + 60 - 8, y + 50 - 8)
    EXPECT_EQ(At(block, 19, 10), 0);
    EXPECT_EQ(At(block, 80, 60), 0);
}

TEST_F(GumpArtTest, OrnamentsNeverOverlapAndAlwaysFinish) {
    // Two 100-pixel ornaments on a 281-pixel edge: some first places leave no room for the
    // second, which is then left out instead of drawn for ever.
    UseGumpArt({GumpArtItem(2611, datagen::SolidShape(100, 6, 0x6000)),
                GumpArtItem(2612, datagen::SolidShape(100, 6, 0x0018))});
    const auto start = std::chrono::steady_clock::now();
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SeedRandom(seed);
        PixelBlock block(281, 200);
        DrawGumpArtFrame(2600, block, false);
        std::int32_t first = -1, second = -1;
        for (std::int32_t x = 0; x < 281; ++x) {
            if (At(block, x, 0) == 0x6000 && first < 0) first = x;
            if (At(block, x, 0) == 0x0018 && second < 0) second = x;
        }
        ASSERT_GE(first, 10);
        if (second >= 0) {
            EXPECT_TRUE(second >= first + 110 || second + 110 <= first) << first << " " << second;
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(PlaceSecondOrnament(281, 90, 100, 100).has_value());
    // Before the first one, the second keeps its own width plus 10 clear.
    for (std::uint32_t seed = 1; seed <= 50; ++seed) {
        SeedRandom(seed);
        const auto x2 = PlaceSecondOrnament(400, 200, 20, 60);
        ASSERT_TRUE(x2.has_value());
        EXPECT_TRUE(*x2 >= 230 || *x2 + 70 <= 200) << *x2;
        EXPECT_GE(*x2, 10);
        EXPECT_LE(*x2, 400 - 60 - 11);
    }
}

TEST_F(GumpArtTest, NarrowFrameGetsNoTopOrnaments) {
    PixelBlock block(100, 60);  // 12 + 12 + 80 is not below 100
    DrawGumpArtFrame(2600, block, false);
    for (std::int32_t x = 0; x < 100; ++x) EXPECT_NE(At(block, x, 2), datagen::Rgb555(31, 24, 0));
}

TEST_F(GumpArtTest, BarHasItsEndsAndRepeatsItsMiddle) {
    PixelBlock block(55, 12);
    DrawGumpArtBar(250, block);
    EXPECT_EQ(At(block, 0, 0), datagen::kPieceMark);
    EXPECT_EQ(At(block, 10, 0), datagen::kPieceMark);
    EXPECT_EQ(At(block, 30, 0), datagen::kPieceMark);
    EXPECT_EQ(At(block, 44, 5), Rgb555(4, 20, 4));
    EXPECT_EQ(At(block, 45, 0), datagen::kPieceMark);  // the right end at 55 - 10
    EXPECT_EQ(At(block, 54, 11), Rgb555(4, 4, 20));
    PixelBlock none(55, 12);
    UseGumpArt({{251, {}, 0}});
    DrawGumpArtBar(250, none);
    EXPECT_EQ(std::count(none.pixels.begin(), none.pixels.end(), 0), 55 * 12);
}

TEST_F(GumpArtTest, ShadeLightensTheStripWhereItsEndsAreOpaque) {
    // Ends 6 x 4 with transparent corners; the block is one colour.
    UseGumpArt({GumpArtItem(900, datagen::ButtonShape(6, 4, 0x1111)),
                GumpArtItem(901, datagen::ButtonShape(6, 4, 0x2222))});
    PixelBlock block(40, 8);
    const std::uint16_t p = Rgb555(10, 20, 6);
    std::fill(block.pixels.begin(), block.pixels.end(), p);
    ShadeGumpArtStrip(2, 1, 30, 900, block);
    const auto shaded = static_cast<std::uint16_t>(((p >> 1) & 0x3DEF) + 0x3DEF);
    EXPECT_EQ(shaded, Rgb555(5 + 15, 10 + 15, 3 + 15));
    EXPECT_EQ(At(block, 2, 1), p);        // the left end's transparent corner
    EXPECT_EQ(At(block, 3, 1), shaded);   // its opaque top row
    EXPECT_EQ(At(block, 15, 3), shaded);  // the middle
    // The right end starts on the last middle column: x + 30 - 6 - 1 = 25, six columns.
    EXPECT_EQ(At(block, 25, 1), shaded);  // middle's last column (the end's corner is clear)
    EXPECT_EQ(At(block, 30, 1), p);       // the right end's far corner
    EXPECT_EQ(At(block, 29, 1), shaded);
    EXPECT_EQ(At(block, 31, 1), p);
    EXPECT_EQ(At(block, 15, 5), p);  // below the strip's four rows
}

TEST_F(GumpArtTest, InvertingTwiceRestoresAllButBlackAndWhite) {
    for (bool use565 : {false, true}) {
        SCOPED_TRACE(use565 ? "5-6-5" : "5-5-5");
        Config().use565 = use565;
        const std::uint16_t white = use565 ? 0xFFFF : 0x7FFF;
        CGump gump(0, 0, nullptr, nullptr, 1, 5, 2);  // pitch 8: the padding must stay
        gump.m_frames[0] = std::make_unique<PixelBlock>(5, 2, 8);
        auto& px = gump.m_frames[0]->pixels;
        px = {0, white, 0x1234, 0x0421, 0x7000, 9, 9, 9, 0x0042, 0, 0, 0, 0, 0, 9, 9};
        InvertGumpRect(gump, {0, 0, 50, 50});  // clamped to the frame
        InvertGumpRect(gump, {0, 0, 5, 2});
        EXPECT_EQ(px[0], use565 ? 0xFFFE : 0x7FFE);
        EXPECT_EQ(px[1], 1);
        EXPECT_EQ(px[2], 0x1234);
        EXPECT_EQ(px[3], 0x0421);
        EXPECT_EQ(px[8], 0x0042);
        EXPECT_EQ(px[5], 9);   // padding of row 0
        EXPECT_EQ(px[14], 9);  // padding of row 1
        InvertGumpRect(gump, {1, 0, 2, 1});
        EXPECT_EQ(px[1], static_cast<std::uint16_t>(use565 ? 0xFFFE : 0x7FFE));
    }
}

TEST_F(GumpArtTest, FiveSixFiveWidensOnlyOpaqueArtPixels) {
    UseGumpArt({{900, TwoByTwo(), datagen::GumpArtExtra(2, 2)}});
    Config().use565 = true;
    EXPECT_EQ(GetGumpArtPixel(900, 0, 0), Widen565(0x7FFF));
    EXPECT_EQ(Widen565(0x7FFF), 0xFFDF);
    PixelBlock block(2, 2);
    block.pixels = {0, 0, 0x03E0, 0x03E0};
    DrawGumpArt(SpanCopyNonZero, 900, 0, 0, block.Pixels(), 2, 2);
    EXPECT_EQ(At(block, 0, 0), 0xFFDF);
    EXPECT_EQ(At(block, 0, 1), 0x03E0);  // transparent art: the destination stays as it was
    EXPECT_EQ(At(block, 1, 1), 0x001F);
}
