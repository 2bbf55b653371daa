// Leaves a PNG of a sheet of generated art drawn with every span operation, blend mode and hue
// kind, through a ring back buffer whose seam runs through the sheet, for a person to look at.
#include <gtest/gtest.h>

#include <vector>

#include "support/datagen/Art.h"
#include "support/harness/Png.h"
#include "render/ArtFixture.h"

namespace {

using ArtSheetTest = ArtFixture;

constexpr std::int32_t kCell = 40, kColumns = 18, kRows = 4;
constexpr std::int32_t kSheetWidth = kCell * kColumns, kSheetHeight = kCell * kRows,
                       kSheetPitch = kSheetWidth + 16;

// Hue words are applied per pixel by the frame drawers; the sheet draws them as a span.
std::uint16_t g_sheetHueWord = 0;
void SpanHueWord(std::span<std::uint16_t> destination, std::span<const std::uint16_t> source) {
    for (std::size_t i = 0; i < source.size() && i < destination.size(); ++i)
        if (source[i] != 0) destination[i] = ApplyHueWord(g_sheetHueWord, source[i], destination[i]);
}

TEST_F(ArtSheetTest, WritesASheetOfEveryBlendModeAndHueKind) {
    const std::uint32_t disc = AddPicture(kItemArtBase + 1, datagen::ColouredGreyShape(32, 32));
    const std::uint32_t ramp = AddPicture(kItemArtBase + 2, datagen::GreyRampShape(32, 32));
    for (const auto& item : datagen::SampleArtItems())
        AddArt(static_cast<std::uint32_t>(item.number) + 0x100, item.data);

    std::vector<std::uint16_t> ring(static_cast<std::size_t>(kSheetPitch * kSheetHeight), 0);
    const std::uint32_t start = static_cast<std::uint32_t>(kSheetPitch * 70 + 301);  // the seam is mid-sheet
    SetSpanTarget(plat::Surface16{kSheetWidth, kSheetHeight, kSheetPitch, ring}, start);
    const SpanTarget& target = GetSpanTarget();
    // Background: a colour ramp per cell so blends and translucency show.
    std::vector<std::uint16_t> row(kSheetWidth);
    for (std::int32_t y = 0; y < kSheetHeight; ++y) {
        for (std::int32_t x = 0; x < kSheetWidth; ++x)
            row[static_cast<std::size_t>(x)] =
                datagen::Rgb555(static_cast<std::uint32_t>(x % kCell) * 31 / kCell,
                                static_cast<std::uint32_t>(y % kCell) * 31 / kCell, 12);
        target.Apply(SpanCopy, 0, y, row);
    }
    auto cell = [](std::int32_t column, std::int32_t rowIndex) {
        return std::pair{column * kCell + 4, rowIndex * kCell + 4};
    };

    // Row 0: every span operation on the grey-and-red disc, hue 41.
    const std::vector<SpanOp> ops = {SpanCopy,
                                     SpanCopyNonZero,
                                     SpanHueAll,
                                     SpanHue,
                                     SpanPartialHueAll,
                                     SpanPartialHueNonZero,
                                     SpanHueGreen,
                                     SpanBlend75,
                                     SpanBlend25,
                                     SpanBlend75NonZero,
                                     SpanBlendHalf,
                                     SpanHueBlend75,
                                     SpanHueBlend75NonZero,
                                     SpanPartialHueBlend75,
                                     SpanPartialHueBlend75NonZero,
                                     SpanBlendTable,
                                     SpanHueGreenBlendTable,
                                     SpanCensorBlood};
    SetHueIndex(40);
    SetBlendMode(4);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        auto [x, y] = cell(static_cast<std::int32_t>(i), 0);
        DrawArt(ops[i], GetArtItem(disc), x, y);
    }
    // Row 1: the blend tables of render modes 1..7 and 8 (as 1), then the green-hued table blend.
    for (std::uint32_t mode = 1; mode <= 8; ++mode) {
        SetBlendMode(mode);
        auto [x, y] = cell(static_cast<std::int32_t>(mode - 1), 1);
        DrawArt(SpanBlendTable, GetArtItem(disc), x, y);
        auto [hx, hy] = cell(static_cast<std::int32_t>(mode + 8), 1);
        DrawArt(SpanHueGreenBlendTable, GetArtItem(ramp), hx, hy);
    }
    // Row 2: hue words: none, full hues across the table, partial, darkening, both, out of range.
    const std::vector<std::uint16_t> words = {0,      1,      100,    500,    1500,   3000,
                                              0x8029, 0x8064, 0x4029, 0x4064, 0xC029, 0xC064,
                                              3001,   0x3FFF, 0x8BB9, 0x4BB9, 0x0029, 0x0064};
    for (std::size_t i = 0; i < words.size(); ++i) {
        g_sheetHueWord = words[i];
        auto [x, y] = cell(static_cast<std::int32_t>(i), 2);
        DrawArt(SpanHueWord, GetArtItem(i % 2 ? ramp : disc), x, y);
    }
    // Row 3: the sample art (land tiles row by row, items), clipped draws across cell edges.
    std::array<std::uint16_t, LandArt::kSize> pixels{};
    for (std::uint32_t land = 0; land < 3; ++land) {
        const LandArt art = GetLandArt(0x100 + land);
        ASSERT_FALSE(art.IsNull());
        auto [x, y] = cell(static_cast<std::int32_t>(land), 3);
        for (std::int32_t r = 0; r < LandArt::kSize - 8; ++r) {
            DecodePixels(art.RowBytes(r), pixels);
            target.Apply(SpanCopy, x - 4 + LandArt::RowFirstColumn(r), y - 4 + r,
                         std::span<const std::uint16_t>(pixels.data(), art.RowBytes(r).size() / 2));
        }
    }
    for (std::int32_t i = 0; i < 4; ++i) {
        auto [x, y] = cell(3 + 2 * i, 3);
        const ArtItem item = GetArtItem(0x100 + kItemArtBase + 1 + static_cast<std::uint32_t>(i));
        ASSERT_FALSE(item.IsNull());
        DrawArtClipped(SpanCopy, item, {x - 4, y - 4, x - 4 + 2 * kCell, y - 4 + kCell - 4}, x, y - 2);
        DrawArtClipped(SpanHue, item, {x + 10, y, x + 30, y + 30}, x + 18, y - 2);
    }

    // Resolve the ring to the window picture and leave it behind.
    std::vector<std::uint16_t> window(static_cast<std::size_t>(kSheetWidth * kSheetHeight));
    for (std::int32_t y = 0; y < kSheetHeight; ++y)
        for (std::int32_t x = 0; x < kSheetWidth; ++x)
            window[static_cast<std::size_t>(y * kSheetWidth + x)] = target.PixelAt(x, y);
    const plat::Surface16 sheet{kSheetWidth, kSheetHeight, kSheetWidth, window};
    const std::string path = velmor::harness::frameDumpPath("art_sheet");
    ASSERT_TRUE(velmor::harness::writePng(path, sheet).ok()) << path;
    auto back = velmor::harness::readPng(path);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->width, kSheetWidth);
    EXPECT_EQ(back->height, kSheetHeight);
    // The plain copy cell shows the art's own pixels; the hued cell shows hue 41's colours.
    const ArtItem item = GetArtItem(disc);
    EXPECT_EQ(target.PixelAt(4 + 16, 4 + 20), item.Pixel(16, 20));
    EXPECT_EQ(target.PixelAt(kCell * 3 + 4 + 8, 4 + 20), g_hueTable[40].colors[item.Pixel(8, 20) >> 10]);
}

}  // namespace
