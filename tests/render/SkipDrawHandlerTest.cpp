// Drawing run-length art into the ring back buffer: placement, clipping at every edge and
// across the ring's seam, blend modes and hues, picking, and art that does not fit.
#include "shared/base/render/SkipDrawHandler.h"

#include "core/ByteReader.h"
#include "render/ArtFixture.h"

namespace {

using SkipDrawHandlerTest = ArtFixture;

constexpr std::uint32_t kRamp = kItemArtBase + 1;

TEST_F(SkipDrawHandlerTest, StartupReportsItself) {
    SkipDrawHandler::startup();
    ASSERT_FALSE(m_log.empty());
    EXPECT_EQ(m_log.back(), "SkipDrawHandler::startup: begin.\n");
}

TEST_F(SkipDrawHandlerTest, DrawArtPlacesEveryOpaquePixel) {
    const auto picture = datagen::GreyRampShape(20, 12);
    AddPicture(kRamp, picture);
    const ArtItem item = GetArtItem(kRamp);
    ASSERT_FALSE(item.IsNull());
    EXPECT_EQ(item.Width(), 20);
    EXPECT_EQ(item.Height(), 12);
    DrawArt(SpanCopy, item, 7, 5);
    ExpectDrawn(picture, {0, 0, kWidth, kHeight}, 7, 5);
    EXPECT_TRUE(MatchesModel());
}

// Clip rectangles against each edge of the item, runs cut at the clip's left and right edges,
// clips beyond the window, and items partly outside the window.
TEST_F(SkipDrawHandlerTest, ClippedDrawingHandsExactlyTheVisiblePixels) {
    const auto picture = datagen::GreyRampShape(20, 12);
    AddPicture(kRamp, picture);
    struct Case {
        ClipRect clip;
        std::int32_t x, y;
    };
    const std::vector<Case> cases = {
        {{0, 0, kWidth, kHeight}, 10, 10},   // wholly inside: the same as DrawArt, last row included
        {{15, 0, kWidth, kHeight}, 10, 10},  // left edge in the first run
        {{10, 0, 22, kHeight}, 10, 10},      // right edge ends a run exactly (hole starts at column 6... cut)
        {{0, 13, kWidth, 20}, 10, 10},       // top and bottom edges
        {{16, 14, 24, 18}, 10, 10},          // a window inside the hole and the frame
        {{12, 10, 13, 22}, 10, 10},          // one column
        {{-50, -50, 500, 500}, -5, -3},      // clip beyond the window; item off the top-left
        {{0, 0, kWidth, kHeight}, 55, 40},   // item off the bottom-right
        {{30, 0, 40, kHeight}, 10, 10},      // clip right of the item: nothing
        {{20, 20, 10, 30}, 10, 10},          // empty clip: nothing
        {{0, 0, kWidth, kHeight}, kWidth, 0},  // item just right of the window: nothing
        {{0, 0, kWidth, kHeight}, 0, -12},     // item just above the window: nothing
    };
    for (const auto& c : cases) {
        UseRing(0);
        DrawArtClipped(SpanCopy, GetArtItem(kRamp), c.clip, c.x, c.y);
        ExpectDrawn(picture, c.clip, c.x, c.y);
        EXPECT_TRUE(MatchesModel()) << "clip " << c.clip.left << "," << c.clip.top << "," << c.clip.right
                                    << "," << c.clip.bottom << " at " << c.x << "," << c.y;
    }
}

// Runs that start exactly at the clip's left edge, end exactly at its right edge, and one run
// that spans the whole visible width.
TEST_F(SkipDrawHandlerTest, RunsMeetingTheClipEdgesAreCutExactly) {
    datagen::Picture picture{12, 1, {0, 0, 5, 6, 7, 0, 0, 8, 9, 10, 11, 0}};
    AddPicture(kRamp, picture);
    std::vector<std::uint16_t> row(5, 0);
    auto drawn = [&](ClipRect clip) {
        UseRing(0);
        DrawArtClipped(SpanCopy, GetArtItem(kRamp), clip, 0, 0);
        std::vector<std::uint16_t> seen;
        for (std::int32_t x = 0; x < 12; ++x) seen.push_back(Window(x, 0) == kBackground ? 0 : Window(x, 0));
        return seen;
    };
    EXPECT_EQ(drawn({2, 0, 12, 1}), (std::vector<std::uint16_t>{0, 0, 5, 6, 7, 0, 0, 8, 9, 10, 11, 0}));
    EXPECT_EQ(drawn({0, 0, 5, 1}), (std::vector<std::uint16_t>{0, 0, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(drawn({8, 0, 10, 1}), (std::vector<std::uint16_t>{0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 0, 0}));
    EXPECT_EQ(drawn({5, 0, 7, 1}), (std::vector<std::uint16_t>(12, 0)));
}

// With the ring's start mid-row, items are drawn through the mapping: the seam runs through
// the middle of rows, and the slack columns stay untouched.
TEST_F(SkipDrawHandlerTest, DrawingCrossesTheRingSeam) {
    const auto picture = datagen::GreyRampShape(30, 20);
    AddPicture(kRamp, picture);
    const std::uint32_t total = kPitch * kHeight;
    for (std::uint32_t start : {1u, 37u, total - 20u * kPitch - 25u, total - 31u * kPitch - 6u, total - 1u,
                                total - kPitch, total}) {
        UseRing(start);
        const SpanTarget& target = GetSpanTarget();
        DrawArt(SpanCopy, GetArtItem(kRamp), 17, 14);
        DrawArtClipped(SpanBlendHalf, GetArtItem(kRamp), {0, 20, 40, 30}, 5, 13);
        ExpectDrawn(picture, {0, 0, kWidth, kHeight}, 17, 14);
        ExpectDrawn(picture, {0, 20, 40, 30}, 5, 13, BlendHalf);
        EXPECT_TRUE(MatchesModel()) << "start " << start;
        EXPECT_EQ(target.PixelAt(17 + 2, 14), picture.at(2, 0));
        EXPECT_EQ(target.PixelAt(-1, 0), 0);
    }
}

// Art whose rows are each one run across the whole width, transparent pixels included.
std::vector<std::uint8_t> OneRunPerRow(const datagen::Picture& picture) {
    velmor::ByteWriter item;
    item.u32le(0);
    item.u16le(static_cast<std::uint16_t>(picture.width));
    item.u16le(static_cast<std::uint16_t>(picture.height));
    for (std::int32_t y = 0; y < picture.height; ++y) item.u16le(static_cast<std::uint16_t>(y * (picture.width + 4)));
    for (std::int32_t y = 0; y < picture.height; ++y) {
        item.u16le(0);
        item.u16le(static_cast<std::uint16_t>(picture.width));
        for (std::int32_t x = 0; x < picture.width; ++x) item.u16le(picture.at(x, y));
        item.u16le(0);
        item.u16le(0);
    }
    return item.take();
}

// Copying all but 0s leaves what lay beneath wherever a run holds a 0, and draws items whose
// runs hold none the same, clipped and across the ring's seam.
TEST_F(SkipDrawHandlerTest, NonZeroCopyKeepsWhatLiesBeneathAZeroInARun) {
    const auto picture = datagen::GreyRampShape(30, 20);
    AddPicture(kRamp, picture);
    AddArt(kRamp + 1, OneRunPerRow(picture));
    ASSERT_TRUE(GetArtItem(kRamp).Solid());
    ASSERT_FALSE(GetArtItem(kRamp + 1).Solid());
    const std::uint32_t total = kPitch * kHeight;
    for (const std::uint32_t art : {kRamp, kRamp + 1})
        for (const std::uint32_t start : {0u, 37u, total - 20u * kPitch - 25u})
            for (const ClipRect clip : {ClipRect{0, 0, kWidth, kHeight}, ClipRect{20, 16, 40, 30}}) {
                UseRing(start);
                DrawArtClipped(SpanCopyNonZero, GetArtItem(art), clip, 17, 14);
                ExpectDrawn(picture, clip, 17, 14);
                EXPECT_TRUE(MatchesModel()) << "art " << art << ", start " << start << ", clip left " << clip.left;
            }
}

// The plain and non-zero copies draw from each row's whole span of pixels, gaps and 0s copied
// as what lay beneath: every span width up to three blocks, gaps inside a row, 0s inside a run,
// and sparse art that keeps its runs, whole and clipped, and across the ring's seam, over a
// background whose every pixel differs.
TEST_F(SkipDrawHandlerTest, RowSpansDrawWhatTheRunsDraw) {
    datagen::Picture widths{30, 26, std::vector<std::uint16_t>(30 * 26, 0)};
    for (std::int32_t y = 0; y < widths.height; ++y)
        for (std::int32_t x = 0; x < widths.width; ++x)
            if ((x >= y % 5 && x < y % 5 + y) || (y % 3 == 0 && x >= 26 && x < 29))
                widths.pixels[static_cast<std::size_t>(y * 30 + x)] = datagen::Rgb555(x + 1, y, 5);
    datagen::Picture outline{40, 30, std::vector<std::uint16_t>(40 * 30, 0)};
    for (std::int32_t y = 0; y < outline.height; ++y)
        for (std::int32_t x = 0; x < outline.width; ++x)
            if (x == 0 || y == 0 || x == 39 || y == 29) outline.pixels[static_cast<std::size_t>(y * 40 + x)] = 0x1234;
    const auto ramp = datagen::GreyRampShape(30, 20);
    AddPicture(kRamp, widths);
    AddPicture(kRamp + 1, outline);
    AddArt(kRamp + 2, OneRunPerRow(ramp));
    ASSERT_TRUE(GetArtItem(kRamp).HasRowImage());
    ASSERT_FALSE(GetArtItem(kRamp + 1).HasRowImage());  // its spans are mostly gaps
    ASSERT_TRUE(GetArtItem(kRamp + 2).HasRowImage());
    struct Art {
        std::uint32_t id;
        const datagen::Picture& picture;
        bool solid;
    };
    const std::uint32_t total = kPitch * kHeight;
    for (const Art& art : {Art{kRamp, widths, true}, Art{kRamp + 1, outline, true}, Art{kRamp + 2, ramp, false}})
        for (const SpanOp op : {SpanCopyNonZero, SpanCopy}) {
            if (op == SpanCopy && !art.solid) continue;  // a plain copy writes a run's 0s
            for (const std::uint32_t start : {0u, total - 20u * kPitch - 25u})
                for (const ClipRect clip : {ClipRect{0, 0, kWidth, kHeight}, ClipRect{9, 6, 25, 40}}) {
                    UseRing(start);
                    for (std::int32_t y = 0; y < kHeight; ++y)
                        for (std::int32_t x = 0; x < kWidth; ++x)
                            Expected(x, y) = Window(x, y) = static_cast<std::uint16_t>(x * 61 + y + 1);
                    DrawArtClipped(op, GetArtItem(art.id), clip, 7, 5);
                    ExpectDrawn(art.picture, clip, 7, 5);
                    EXPECT_TRUE(MatchesModel()) << "art " << art.id << ", start " << start << ", clip left "
                                                << clip.left << (op == SpanCopy ? ", plain copy" : "");
                }
        }
}

TEST_F(SkipDrawHandlerTest, EachBlendModeBlendsThroughItsTable) {
    const auto picture = datagen::ColouredGreyShape(16, 16);
    AddPicture(kRamp, picture);
    for (std::uint32_t mode = 1; mode < 16; ++mode) {
        UseRing(100);
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x)
                Expected(x, y) = Window(x, y) = static_cast<std::uint16_t>(x * 500 + y);
        SetBlendMode(mode);
        DrawArt(SpanBlendTable, GetArtItem(kRamp), 3, 4);
        const auto& table = g_blendTables[mode >= 8 ? 1 : mode];
        ExpectDrawn(picture, {0, 0, kWidth, kHeight}, 3, 4, [&](std::uint16_t s, std::uint16_t d) {
            return static_cast<std::uint16_t>(table[(d >> 10) & 31][(s >> 10) & 31] << 10 |
                                              table[(d >> 5) & 31][(s >> 5) & 31] << 5 |
                                              table[d & 31][s & 31]);
        });
        EXPECT_TRUE(MatchesModel()) << "mode " << mode;
    }
}

TEST_F(SkipDrawHandlerTest, HuedPartlyHuedAndOutOfRangeHues) {
    const auto picture = datagen::ColouredGreyShape(16, 16);
    AddPicture(kRamp, picture);
    const auto& hue = g_hueTable[99].colors;
    const auto& entry0 = g_hueTable[0].colors;
    struct Case {
        SpanOp op;
        std::int32_t index;
        std::function<std::uint16_t(std::uint16_t)> rule;
    };
    const std::vector<Case> cases = {
        {SpanHue, 99, [&](std::uint16_t s) { return hue[s >> 10]; }},
        {SpanPartialHueNonZero, 99, [&](std::uint16_t s) { return IsGreyPixel(s) ? hue[s >> 10] : s; }},
        {SpanHue, 3000, [&](std::uint16_t s) { return entry0[s >> 10]; }},
        {SpanHue, -5, [&](std::uint16_t s) { return entry0[s >> 10]; }},
    };
    for (const auto& c : cases) {
        UseRing(0);
        SetHueIndex(c.index);
        DrawArt(c.op, GetArtItem(kRamp), 20, 20);
        ExpectDrawn(picture, {0, 0, kWidth, kHeight}, 20, 20,
                    [&](std::uint16_t s, std::uint16_t) { return c.rule(s); });
        EXPECT_TRUE(MatchesModel()) << "hue index " << c.index;
    }
}

// Darkening comes from the hue word: the art's grey level darkens what lies under it.
TEST_F(SkipDrawHandlerTest, HueWordDarkensWhatLiesBeneath) {
    const auto picture = datagen::ColouredGreyShape(16, 16);
    const std::uint16_t hueWord = 100 | kHueDarkenFlag | kHuePartialFlag;
    const auto item = datagen::EncodeRleArt(picture);
    const ArtItem art = *ArtItem::Parse(item);
    for (std::int32_t y = 0; y < art.Height(); ++y)
        art.ForEachRun(y, [&](std::int32_t column, std::span<const std::uint8_t> run) {
            std::vector<std::uint16_t> pixels(run.size() / 2);
            DecodePixels(run, pixels);
            for (std::size_t i = 0; i < pixels.size(); ++i) {
                std::uint16_t& d = Window(30 + column + static_cast<std::int32_t>(i), 10 + y);
                d = ApplyHueWord(hueWord, pixels[i], d);
            }
        });
    ExpectDrawn(picture, {0, 0, kWidth, kHeight}, 30, 10, [](std::uint16_t s, std::uint16_t d) {
        if (!IsGreyPixel(s)) return s;
        const std::uint32_t level = s >> 10;
        return level >= 23 ? d : DarkenPixel(d, 23 - level);
    });
    EXPECT_TRUE(MatchesModel());
}

TEST_F(SkipDrawHandlerTest, PickingReadsRunsAndGaps) {
    datagen::Picture picture{10, 3, {0,  0, 11, 12, 0, 0, 0, 13, 14, 0,  //
                                     0,  0, 0,  0,  0, 0, 0, 0,  0,  0,  //
                                     21, 0, 0,  0,  0, 0, 0, 0,  0,  22}};
    AddPicture(kRamp, picture);
    const ArtItem item = GetArtItem(kRamp);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(GetArtPixel(item, x, y), picture.at(x, y)) << x << "," << y;
    for (auto [x, y] :
         std::vector<std::pair<std::int32_t, std::int32_t>>{{-1, 0}, {10, 0}, {0, -1}, {0, 3}, {500, 2}})
        EXPECT_EQ(GetArtPixel(item, x, y), 0);
    EXPECT_EQ(GetArtPixel(ArtItem(), 0, 0), 0);
}

TEST_F(SkipDrawHandlerTest, ArtWithOnlyEndMarkersDrawsNothing) {
    AddPicture(kRamp, datagen::Picture{8, 4, std::vector<std::uint16_t>(32, 0)});
    const ArtItem item = GetArtItem(kRamp);
    ASSERT_FALSE(item.IsNull());
    DrawArt(SpanCopy, item, 0, 0);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 8; ++x) EXPECT_EQ(GetArtPixel(item, x, y), 0);
    EXPECT_TRUE(MatchesModel());
}

TEST_F(SkipDrawHandlerTest, MissingArtAndLandIdsGiveTheNullItem) {
    EXPECT_TRUE(GetArtItem(kItemArtBase + 77).IsNull());
    AddPicture(5, datagen::GreyRampShape(4, 4));  // a land id is never run-length art
    EXPECT_TRUE(GetArtItem(5).IsNull());
    DrawArt(SpanCopy, ArtItem(), 0, 0);
    EXPECT_TRUE(MatchesModel());
    EXPECT_TRUE(m_log.empty());
}

TEST_F(SkipDrawHandlerTest, InvalidTargetDrawsNothing) {
    AddPicture(kRamp, datagen::GreyRampShape(8, 8));
    std::vector<std::uint16_t> small(10, 0);
    SetSpanTarget(plat::Surface16{8, 8, 8, small});  // 64 pixels promised, 10 given
    EXPECT_FALSE(GetSpanTarget().IsValid());
    DrawArt(SpanCopy, GetArtItem(kRamp), 0, 0);
    EXPECT_EQ(small, std::vector<std::uint16_t>(10, 0));
    SetSpanTarget(plat::Surface16{8, 1, 4, small});  // pitch below width
    EXPECT_FALSE(GetSpanTarget().IsValid());
}

}  // namespace

// On a CD install an item's bytes lie in a block of the cache file, and the next request may
// evict that block and fill it with another item. Two items this large cannot both stay in a
// one-unit cache, so fetching the second takes the first one's block; the first item, fetched
// before, must still draw its own pixels, and a land tile likewise.
TEST_F(SkipDrawHandlerTest, ArtFetchedBeforeAnotherRequestKeepsItsPixelsOnACdInstall) {
    constexpr std::size_t kLarge = 450000;  // more than half of the cache's data area
    const datagen::Picture grey = datagen::GreyRampShape(20, 12);
    datagen::Picture red = grey;
    for (auto& p : red.pixels)
        if (p != 0) p |= datagen::Rgb555(31, 0, 0);
    auto padded = [&](std::vector<std::uint8_t> bytes) {
        bytes.resize(kLarge, 0xEE);  // bytes after the runs are carried along, never drawn
        return bytes;
    };
    const auto land = datagen::LandPattern(0x7FFF, 0x4210);
    const std::vector<datagen::Item> items{
        {3, padded(datagen::EncodeLandArt(land)), 0},
        {static_cast<std::int32_t>(kRamp), padded(datagen::EncodeRleArt(grey)), 0},
        {static_cast<std::int32_t>(kRamp + 1), padded(datagen::EncodeRleArt(red)), 0},
    };
    datagen::TempInstall hd{"art-cd-hd"}, cd{"art-cd"};
    const datagen::Install client{cd.root() / "client"};
    datagen::WriteSampleDataFiles(client);
    datagen::WriteArt(client, items);
    CDHDCache::shutdown();
    FileManager::shutdown();
    plat::setCommandLineInstall(hd.folder(), cd.folder());
    FileManager::startup();
    CDHDCache::SetSettings({false, 1, false});
    CDHDCache::startup();
    CDHDCache::Init();
    ASSERT_FALSE(CDHDCache::IsOnHD(kFileArt));

    const LandArt tile = GetLandArt(3);
    const ArtItem first = GetArtItem(kRamp);
    const ArtItem second = GetArtItem(kRamp + 1);
    ASSERT_FALSE(tile.IsNull());
    ASSERT_FALSE(first.IsNull());
    ASSERT_FALSE(second.IsNull());
    for (const CDHDCache::BlockInfo& block : CDHDCache::UsedBlocks())
        EXPECT_FALSE(block.fileId == kFileArt && block.blockNumber == static_cast<std::int32_t>(kRamp))
            << "the first item's block was kept: the test no longer shows reuse";

    DrawArt(SpanCopy, first, 2, 3);
    ExpectDrawn(grey, {0, 0, kWidth, kHeight}, 2, 3);
    DrawArt(SpanCopy, second, 30, 20);
    ExpectDrawn(red, {0, 0, kWidth, kHeight}, 30, 20);
    EXPECT_TRUE(MatchesModel());
    for (std::int32_t r = 0; r < LandArt::kSize; ++r)
        for (std::int32_t i = 0; i < LandArt::RowWidth(r); ++i)
            ASSERT_EQ(tile.Pixel(static_cast<std::size_t>(LandArt::RowFirstPixel(r) + i)),
                      land.at(LandArt::RowFirstColumn(r) + i, r))
                << "row " << r;
    CDHDCache::shutdown();
    FileManager::shutdown();
}
