// Drawing the ground: the diamond's rows, flat tiles with their clipping, grey tiles, missing and
// short land art, the textured triangle rasteriser and the flatter diagonal.
#include <numeric>

#include "shared/base/render/hue.h"
#include "shared/base/world/LandDraw.h"
#include "support/DisplayFixture.h"

namespace {

// Land art whose pixel n holds n + 1: every drawn pixel names the stored pixel it came from.
std::vector<std::uint8_t> NumberedLandArt() {
    std::vector<std::uint8_t> bytes;
    // 1012 is the pixel count of the stored diamond: rows of 2, 4 and so on up to 44 hold 506
    // pixels, and the same rows in falling order hold another 506. The values run from 1 to 1012,
    // so none is zero and a drawn pixel can be told from the cleared target. The low byte goes
    // first.
    for (std::uint16_t n = 0; n < 1012; ++n) {
        bytes.push_back(static_cast<std::uint8_t>((n + 1) & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((n + 1) >> 8));
    }
    return bytes;
}

// Draws into a private 100 x 100 buffer instead of the window. Pixel values say which stored pixel
// was copied, and zero means nothing was written there.
class LandDraw : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        // Art 7 is the numbered diamond and art 8 is too short. The files are written while the
        // base fixture's managers are still open, so the cache and then the file manager are shut
        // down, and both are started again in the opposite order to read the new art.
        std::vector<datagen::Item> art = datagen::SampleArtItems();
        art.push_back({7, NumberedLandArt(), 0});
        art.push_back({8, std::vector<std::uint8_t>(100, 0x11), 0});  // too short to be land art
        datagen::WriteArt(m_install, art);
        CDHDCache::shutdown();
        FileManager::shutdown();
        FileManager::startup();
        CDHDCache::startup();
        CDHDCache::Init();
        // The buffer gets its full size before Surface() takes a span of it. Resizing the vector
        // later could move its storage and leave the span target pointing at freed memory.
        m_pixels.assign(100 * 100, 0);
        SetSpanTarget(Surface());
    }
    plat::Surface16 Surface() { return {100, 100, 100, std::span<std::uint16_t>(m_pixels)}; }
    // Counts pixels that are not zero. This equals the number of pixels drawn only if the buffer
    // was cleared first and the art holds no zero pixel.
    std::size_t Written() const {
        return static_cast<std::size_t>(
            std::count_if(m_pixels.begin(), m_pixels.end(), [](auto p) { return p != 0; }));
    }
    std::uint16_t At(std::int32_t x, std::int32_t y) const {
        return m_pixels[static_cast<std::size_t>(y * 100 + x)];
    }

    std::vector<std::uint16_t> m_pixels;
};

// Stored row 21 starts at 462 and has 44 pixels, so stored row 22 starts at 506. Dropping its
// first and last pixel gives start 507 and width 42. Row 23 is stored from 550 and so starts at
// 551. Row 43 stores two pixels and loses both, which leaves width 0. The sum is 506 for the upper
// half plus 42 + 40 + ... + 0 = 462, together 968.
TEST(LandRows, LowerRowsDropTheirFirstAndLastStoredPixel) {
    const LandTileRows& rows = LandRows();
    EXPECT_EQ(rows.firstPixel[22], 507);
    EXPECT_EQ(rows.firstPixel[23], 551);
    EXPECT_EQ(rows.firstPixel[24], 593);
    EXPECT_EQ(rows.firstPixel[43], 1011);
    EXPECT_EQ(rows.width[22], 42);
    EXPECT_EQ(rows.width[43], 0);
    EXPECT_EQ(rows.firstColumn[0], 21);
    EXPECT_EQ(rows.endColumn[21], 44);
    EXPECT_EQ(std::accumulate(rows.width.begin(), rows.width.end(), 0), 968);
}

// The expected value is the stored index plus one, as the numbered art defines it. Row 22 begins
// at column 1 with stored pixel 507, so the target holds 508 at (11, 42). An error of one pixel in
// a row's start shows up at once as a wrong number.
TEST_F(LandDraw, AWholeTileCopiesItsRowsFromTheRightStoredPixels) {
    DrawLandTile(7, 10, 20, {0, 0, 100, 100});
    EXPECT_EQ(Written(), 968u);
    const LandTileRows& rows = LandRows();
    for (std::int32_t r = 0; r < 44; ++r)
        for (std::int32_t c = rows.firstColumn[r]; c < rows.endColumn[r]; ++c)
            ASSERT_EQ(At(10 + c, 20 + r), rows.firstPixel[r] + (c - rows.firstColumn[r]) + 1)
                << r << "," << c;
}

TEST_F(LandDraw, ClipRectanglesCutRowsAndColumns) {
    struct Case {
        ClipRect clip;
        std::size_t pixels;
        const char* what;
    };
    // The left half of every row: rows 0..21 hold r + 1 pixels left of column 22, rows 22..42
    // hold 43 - r (the drawn lower half starts at r - 21).
    std::size_t leftHalf = 0;
    // Adds 1 + 2 + ... + 22 = 253 for the upper rows and 21 + 20 + ... + 1 = 231 for the lower
    // ones, 484 in all. That is half of 968, as the diamond is symmetric about column 22.
    for (std::int32_t r = 0; r < 43; ++r) leftHalf += static_cast<std::size_t>(r <= 21 ? r + 1 : 43 - r);
    const Case cases[] = {
        {{0, 0, 100, 100}, 968, "whole"},
        {{0, 0, 100, 20 + 44}, 968, "bottom on y + 44 stops after row 42"},
        {{0, 0, 100, 20 + 43}, 968, "bottom on y + 43 stops after row 42"},
        {{0, 0, 100, 20 + 22}, 22 * 23, "the upper half"},
        {{0, 0, 10 + 22, 100}, leftHalf, "right edge on x + 22: the left half"},
        {{10 + 44, 0, 100, 100}, 0, "left of the clip"},
        {{0, 20 + 44, 100, 100}, 0, "above the clip"},
        {{30, 40, 30, 60}, 0, "empty clip"},
    };
    // The tile is drawn at (10, 20), so the clips are written relative to that point. Right and
    // bottom are exclusive: a bottom of 20 + 22 keeps rows 0 to 21, which hold 22 * 23 = 506
    // pixels. The buffer is cleared for every case, because Written() would otherwise count what
    // an earlier case left.
    for (const Case& c : cases) {
        std::fill(m_pixels.begin(), m_pixels.end(), 0);
        DrawLandTile(7, 10, 20, c.clip);
        EXPECT_EQ(Written(), c.pixels) << c.what;
    }
}

// Comparing data pointers proves that the fallback hands out the very bytes of land art 0, not
// merely art that looks like it.
TEST_F(LandDraw, MissingOrShortArtDrawsLandArtZeroAndTheShortOneIsReportedOnce) {
    const LandArtView zero = GetLandArtOrDefault(0);
    ASSERT_TRUE(zero);
    EXPECT_EQ(GetLandArtOrDefault(500).bytes.data(), zero.bytes.data());  // missing
    EXPECT_EQ(GetLandArtOrDefault(8).bytes.data(), zero.bytes.data());    // 100 bytes
    // Asks for the short art a second time, now with bit 15 set. The log count at the end
    // therefore also checks that this request adds no second message for art 8.
    EXPECT_EQ(GetLandArtOrDefault(8 | 0x8000).bytes.data(), zero.bytes.data());
    EXPECT_EQ(GetLandArtOrDefault(7 | 0x8000).bytes.size(), kLandArtBytes);  // the high bit is not the id
    DrawLandTile(500, 0, 0, {0, 0, 100, 100});
    EXPECT_EQ(Written(), 968u);
    EXPECT_EQ(std::count_if(m_log.begin(), m_log.end(),
                            [](const std::string& l) {
                                return l.find("land art 8 holds 100 bytes") != std::string::npos;
                            }),
              1);
}

// Bit 15 is set in every art pixel on purpose. The table index must drop it: 0xFC1F & 0x7FFF is
// 0x7C1F. The probe at (21, 0) is the first pixel of the diamond's top row.
TEST_F(LandDraw, GreyTilesReadTheGreyTableWithFifteenBitIndexes) {
    std::vector<std::uint8_t> art(kLandArtBytes);
    for (std::size_t i = 0; i < art.size(); i += 2) {
        art[i] = 0x1F;
        art[i + 1] = 0xFC;  // 0xFC1F: red 31, blue 31 and bit 15 set
    }
    std::vector<datagen::Item> items = datagen::SampleArtItems();
    items.push_back({9, art, 0});
    datagen::WriteArt(m_install, items);
    // The art file was rewritten after the fixture opened it, so both managers are restarted
    // before art 9 can be found.
    CDHDCache::shutdown();
    FileManager::shutdown();
    FileManager::startup();
    CDHDCache::startup();
    CDHDCache::Init();
    DrawLandTileGrey(9, 0, 0, {0, 0, 100, 100});
    EXPECT_EQ(Written(), 968u);
    EXPECT_EQ(At(21, 0), GraphicManager::GreyTable()[0x7C1F]);
}

// Compares the height difference of the first and third corner with that of the second and fourth.
// For 0, 10, 0, -10 these are 0 and 20, so top-bottom wins. For 0, 0, 20, 0 they are 20 and 0, so
// it loses.
TEST(DiagonalChoice, TheFlatterDiagonalWins) {
    EXPECT_TRUE(IsTopBottomDiagonalFlatter(0, 10, 0, -10));
    EXPECT_FALSE(IsTopBottomDiagonalFlatter(0, 0, 20, 0));
    EXPECT_TRUE(IsTopBottomDiagonalFlatter(5, 0, 5, 0));  // equal: top-bottom
}

// A texture of one colour per quadrant, and a target of its own; the display fixture gives
// the grey table.
class Triangles : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        m_pixels.assign(200 * 200, 0);
        m_target = SpanTarget({200, 200, 200, std::span<std::uint16_t>(m_pixels)});
    }
    // Builds side x side pixels, low byte first, red, green, blue and white by quadrant. A probed
    // pixel thus tells which quarter of the texture was sampled, and no quadrant is zero, so
    // Written() counts undarkened pixels correctly.
    static std::vector<std::uint8_t> Quadrants(std::int32_t side) {
        std::vector<std::uint8_t> bytes;
        for (std::int32_t v = 0; v < side; ++v)
            for (std::int32_t u = 0; u < side; ++u) {
                const std::uint16_t p = u < side / 2 ? (v < side / 2 ? kTopLeft : kBottomLeft)
                                                     : (v < side / 2 ? kTopRight : kBottomRight);
                bytes.push_back(static_cast<std::uint8_t>(p & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>(p >> 8));
            }
        return bytes;
    }
    std::size_t Written() const {
        return static_cast<std::size_t>(
            std::count_if(m_pixels.begin(), m_pixels.end(), [](auto p) { return p != 0; }));
    }
    std::size_t RowCount(std::int32_t y) const {
        std::size_t n = 0;
        for (std::int32_t x = 0; x < 200; ++x) n += m_pixels[static_cast<std::size_t>(y * 200 + x)] != 0;
        return n;
    }
    std::uint16_t At(std::int32_t x, std::int32_t y) const {
        return m_pixels[static_cast<std::size_t>(y * 200 + x)];
    }

    static constexpr std::uint16_t kTopLeft = 0x7C00, kTopRight = 0x03E0, kBottomLeft = 0x001F,
                                   kBottomRight = 0x7FFF;
    std::vector<std::uint16_t> m_pixels;
    SpanTarget m_target;
    const ClipRect kAll{0, 0, 200, 200};
};

// Vertices are x, y, texture corner and darkness. All three lie on y = 50, so the triangle has no
// height to divide by, and both the colour and the grey form must leave the target alone.
TEST_F(Triangles, AFlatTriangleDrawsNothing) {
    const auto tex = Quadrants(64);
    DrawTexturedTriangle(m_target, {tex, 0}, {10, 50, 1, 0}, {60, 50, 2, 0}, {30, 50, 3, 0}, kAll);
    DrawTexturedTriangleGrey(m_target, {tex, 0}, {10, 50, 1, 0}, {60, 50, 2, 0}, {30, 50, 3, 0}, kAll);
    EXPECT_EQ(Written(), 0u);
}

// Size code 0 is a side of 64 and code 1 a side of 128. The triangle is 100 pixels wide and high,
// so the probe at (100, 25) lies 80 pixels in, in the right half of the texture with either size.
// The same probes must therefore give the same colours for both codes.
TEST_F(Triangles, TheTextureMapsByCornerAndBothSizeCodes) {
    for (std::int32_t code : {0, 1}) {
        std::fill(m_pixels.begin(), m_pixels.end(), 0);
        const auto tex = Quadrants(TextureSide(code));
        // The square's upper-left half: top-left, top-right and bottom-left corners.
        DrawTexturedTriangle(m_target, {tex, code}, {20, 20, 1, 0}, {120, 20, 2, 0}, {20, 120, 4, 0}, kAll);
        EXPECT_EQ(At(25, 25), kTopLeft) << code;
        EXPECT_EQ(At(100, 25), kTopRight) << code;
        EXPECT_EQ(At(25, 100), kBottomLeft) << code;
        // The left edge is taken one pixel left of the vertices; the right end is exclusive.
        EXPECT_NE(At(19, 60), 0) << code;
        EXPECT_EQ(At(18, 60), 0) << code;
    }
}

// The probe lies in the pure red quadrant, so the expected pixel is the scaled red field alone: 15
// << 10, or 0x3C00.
TEST_F(Triangles, DarknessScalesEveryChannel) {
    const auto tex = Quadrants(64);
    DrawTexturedTriangle(m_target, {tex, 0}, {20, 20, 1, 16}, {120, 20, 2, 16}, {20, 120, 4, 16}, kAll);
    // Red 31 at darkness 16: 31 * 16 / 32.
    EXPECT_EQ(At(25, 25), static_cast<std::uint16_t>(g_channelScale[16][31] << 10));
}

TEST_F(Triangles, TheGreyFormWritesOneMorePixelAtTheRightOfEveryRow) {
    const auto tex = Quadrants(64);
    const TriangleVertex a{20, 20, 1, 0}, b{120, 20, 2, 0}, c{70, 120, 3, 0};
    DrawTexturedTriangle(m_target, {tex, 0}, a, b, c, kAll);
    // Keeps the colour form's pixel count for every row before the target is cleared for the grey
    // form. Rows that the colour form left empty are skipped below, since the extra pixel is
    // expected just where a row was drawn.
    std::vector<std::size_t> colour;
    for (std::int32_t y = 20; y <= 120; ++y) colour.push_back(RowCount(y));
    std::fill(m_pixels.begin(), m_pixels.end(), 0);
    DrawTexturedTriangleGrey(m_target, {tex, 0}, a, b, c, kAll);
    for (std::int32_t y = 20; y <= 120; ++y)
        if (colour[static_cast<std::size_t>(y - 20)] > 0) {
            EXPECT_EQ(RowCount(y), colour[static_cast<std::size_t>(y - 20)] + 1) << y;
        }
    EXPECT_TRUE(IsGreyPixel(At(70, 50)));
}

TEST_F(Triangles, ChainsPutTheMiddleVertexOnTheRightSide) {
    const auto tex = Quadrants(64);
    // The middle vertex on the left, then on the right, then a flat bottom: all fill the
    // triangle between their edges.
    struct Case {
        TriangleVertex a, b, c;
        std::int32_t probeX, probeY;
    };
    // Each probe lies between the two edges at its height. In the first case the long edge runs
    // from (100, 10) to (120, 150) and is at x = 110 on row 80, while the middle vertex is at x =
    // 20, so x = 60 is inside. In the second the long edge is at 90 and the middle vertex at 180,
    // so 140 is inside.
    const Case cases[] = {
        {{100, 10, 1, 0}, {20, 80, 4, 0}, {120, 150, 3, 0}, 60, 80},
        {{100, 10, 1, 0}, {180, 80, 2, 0}, {80, 150, 3, 0}, 140, 80},
        {{100, 10, 1, 0}, {40, 150, 4, 0}, {160, 150, 3, 0}, 100, 140},
        {{40, 10, 1, 0}, {160, 10, 2, 0}, {100, 150, 3, 0}, 100, 20},  // flat top
    };
    for (const Case& c : cases) {
        std::fill(m_pixels.begin(), m_pixels.end(), 0);
        DrawTexturedTriangle(m_target, {tex, 0}, c.a, c.b, c.c, kAll);
        EXPECT_NE(At(c.probeX, c.probeY), 0) << c.probeX << "," << c.probeY;
        EXPECT_EQ(At(5, 5), 0);
    }
}

TEST_F(Triangles, ClipAndBrokenTexturesAreRespected) {
    const auto tex = Quadrants(64);
    DrawTexturedTriangle(m_target, {tex, 0}, {20, 20, 1, 0}, {120, 20, 2, 0}, {20, 120, 4, 0},
                         {40, 40, 60, 60});
    for (std::int32_t y = 0; y < 200; ++y)
        for (std::int32_t x = 0; x < 200; ++x)
            if (At(x, y) != 0) {
                ASSERT_TRUE(x >= 40 && x < 60 && y >= 40 && y < 60) << x << "," << y;
            }
    EXPECT_GT(Written(), 0u);
    std::fill(m_pixels.begin(), m_pixels.end(), 0);
    // Two bytes short means one pixel missing from the 8192 bytes a 64 x 64 texture needs. A
    // texture that does not fill its size is refused whole, not drawn in part.
    const std::vector<std::uint8_t> shortTex(tex.begin(), tex.end() - 2);
    DrawTexturedTriangle(m_target, {shortTex, 0}, {20, 20, 1, 0}, {120, 20, 2, 0}, {20, 120, 4, 0}, kAll);
    DrawTexturedTriangle(m_target, {tex, 1}, {20, 20, 1, 0}, {120, 20, 2, 0}, {20, 120, 4, 0},
                         kAll);  // 128 needed
    DrawTexturedTriangle(m_target, {tex, 7}, {20, 20, 1, 0}, {120, 20, 2, 0}, {20, 120, 4, 0}, kAll);
    // Vertices far outside the target, corners outside 1..4 and darkness outside 0..31.
    DrawTexturedTriangle(m_target, {shortTex, 0}, {-2000000000, -2000000000, 9, 99}, {2000000000, 5, -3, -50},
                         {7, 2000000000, 0, 1000}, kAll);
    EXPECT_EQ(Written(), 0u);
    // This time the texture is whole, so the extreme vertices are not turned away on its account.
    // What gets drawn is left open: the test asks just that the call comes back.
    DrawTexturedTriangle(m_target, {tex, 0}, {-2000000000, -2000000000, 9, 99}, {2000000000, 5, -3, -50},
                         {7, 2000000000, 0, 1000}, kAll);
    SUCCEED();
}

// A kept tile is the same pixels as its triangles drawn one after the other, when it is made,
// when it is copied again, cut by a clip and across the ring's seam.
TEST_F(Triangles, AKeptTileDrawsWhatItsTrianglesDraw) {
    // The third texture member tells the two draws apart: 0 for the direct picture and 9 for the
    // kept one. The 9 stays the same through every case, so a tile kept for one set of corners,
    // darkness or shown triangles must not be handed out for another.
    const auto tex = Quadrants(64);
    struct Case {
        std::array<std::int32_t, 4> corners, darkness;
        ClipRect clip;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {3, 3, 3, 3}, {0, 0, 200, 200}},
        {{5, -3, 2, 6}, {0, 7, 15, 2}, {0, 0, 200, 200}},
        {{20, 1, -4, 9}, {31, 0, 12, 5}, {50, 45, 70, 90}},  // darkness rows change along rows
        {{-6, 6, -6, 6}, {9, 1, 9, 1}, {0, 60, 200, 75}},
    };
    std::vector<std::uint16_t> direct(200 * 200), kept(200 * 200);
    // The second start is 57 whole rows and 31 pixels into the storage, so a row of the picture
    // does not begin where a row of the storage does.
    for (const std::uint32_t ringStart : {0u, 200u * 57u + 31u})
        for (const Case& c : cases)
            for (const std::array<bool, 2> shown : {std::array{true, true}, std::array{false, true}}) {
                const std::int32_t L = 40, T = 60;
                const auto& a = c.corners;
                // One unit of height moves a vertex up by 4 pixels. With corners 5, -3, 2, 6 and T
                // = 60 the top vertex is at y = 60 - 20 - 1 = 39, the right at 94, the bottom at
                // 97 and the left at 58.
                const std::array<TriangleVertex, 4> v{{{L + 22, T - 4 * a[0] - 1, 1, c.darkness[0]},
                                                       {L + 46, T - 4 * a[1] + 22, 2, c.darkness[1]},
                                                       {L + 23, T - 4 * a[2] + 45, 3, c.darkness[2]},
                                                       {L, T - 4 * a[3] + 22, 4, c.darkness[3]}}};
                const TileTriangles triangles{{{v[0], v[1], v[2]}, {v[2], v[3], v[0]}}};
                // The ground is 0x1234 and not zero, so that a pixel drawn very dark still differs
                // from one that was left out.
                std::fill(direct.begin(), direct.end(), 0x1234);
                DrawTexturedTile(SpanTarget({200, 200, 200, std::span<std::uint16_t>(direct)}, ringStart),
                                 {tex, 0, 0}, triangles, shown, false, c.clip);
                // The second round draws the same tile again over fresh ground, when it may
                // already be kept.
                for (int again = 0; again < 2; ++again) {
                    std::fill(kept.begin(), kept.end(), 0x1234);
                    DrawTexturedTile(SpanTarget({200, 200, 200, std::span<std::uint16_t>(kept)}, ringStart),
                                     {tex, 0, 9}, triangles, shown, false, c.clip);
                    EXPECT_EQ(kept, direct) << a[0] << " " << a[1] << " " << ringStart << " " << again;
                }
                // Guards the comparison: two untouched pictures would be equal too.
                EXPECT_NE(std::count(direct.begin(), direct.end(), 0x1234), 200 * 200);
            }
}

}  // namespace
