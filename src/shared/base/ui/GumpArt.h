// Gump art: the checked reader of "gumpidx.mul"/"gumpart.mul" items, drawing art into 16-bit
// pixel buffers, and the composition functions that build gump frames from art (tiles,
// nine-piece frames with ornaments, bars, the lightened strip, block copies, inversion).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/Result.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/SpanTarget.h"
#include "shared/base/ui/PixelBlock.h"

class CGump;

// Art rows are expanded into a line of this many pixels; columns beyond it stay transparent.
constexpr std::int32_t kGumpArtLineWidth = 1024;

// One checked gump art item, borrowed from the data-file cache: valid until the next request.
//
// Layout (little-endian), index extra = width << 16 | height:
//   u32 row offset[height]   each counted in 32-bit words from the item's start
//   rows: u32 runs           bits 0-15 the 5-5-5 colour (0 transparent), bits 16-31 the length
// A row's runs add up to the width. ReadGumpArtView walks every row once, so that expanding a
// row never reads past the item: a row offset outside the item or a row whose runs end with the
// item is an error, and the whole item counts as missing.
struct GumpArtView {
    std::span<const std::uint8_t> bytes;
    std::int32_t width = 0;
    std::int32_t height = 0;
};
velmor::Result<GumpArtView> ReadGumpArtView(std::span<const std::uint8_t> bytes, std::int32_t extra);

// Row `row` of a checked item into `line`: the line is cleared first, runs are cut at the width
// and at the line's end. Answers the number of columns the row covers (at most the line).
std::int32_t ExpandGumpArtRow(const GumpArtView& art, std::int32_t row, std::span<std::uint16_t> line);
// Draws a checked item with its top-left corner at (x, y), clipped to `clip` and the destination.
void DrawGumpArtView(SpanOp op, const GumpArtView& art, const ClipRect& clip, std::int32_t x, std::int32_t y,
                     std::span<std::uint16_t> dest, std::int32_t destWidth, std::int32_t destHeight);
// The colour at (x, y) of a checked item, 0 outside it.
std::uint16_t GumpArtViewPixel(const GumpArtView& art, std::int32_t x, std::int32_t y);

// Art `art` from the cache, checked; none when it is absent or damaged (a damaged item is
// logged once per art number until ForgetDamagedGumpArt).
std::optional<GumpArtView> FetchGumpArt(std::int32_t art);
void ForgetDamagedGumpArt();

// Green moves up one bit: p becomes (p >> 5) << 6 | (p & 0x1F).
constexpr std::uint16_t Widen565(std::uint16_t p) {
    return static_cast<std::uint16_t>((p >> 5) << 6 | (p & 0x1F));
}

// True when the art exists; width and height 0 when it does not.
bool GetGumpArtSize(std::int32_t art, std::int32_t& width, std::int32_t& height);
// The colour of art `art` at (x, y), widened in 5-6-5 mode; 0 when absent or outside.
std::uint16_t GetGumpArtPixel(std::int32_t art, std::int32_t x, std::int32_t y);

// The destination of the drawers: width x height pixels, rows `width` apart.
void DrawGumpArt(SpanOp op, std::int32_t art, std::int32_t x, std::int32_t y, std::span<std::uint16_t> dest,
                 std::int32_t destWidth, std::int32_t destHeight);
void DrawGumpArtClipped(SpanOp op, std::int32_t art, const ClipRect& clip, std::int32_t x, std::int32_t y,
                        std::span<std::uint16_t> dest, std::int32_t destWidth, std::int32_t destHeight);
// Copies source rows (sourceWidth apart) through `op`. Every edge of the destination clips, so
// a negative x or y never writes before the destination.
void BlitPixels(SpanOp op, std::span<const std::uint16_t> source, std::int32_t sourceWidth,
                std::int32_t sourceHeight, std::int32_t x, std::int32_t y, std::span<std::uint16_t> dest,
                std::int32_t destWidth, std::int32_t destHeight);
void BlitPixelsClipped(SpanOp op, std::span<const std::uint16_t> source, const ClipRect& clip,
                       std::int32_t sourceWidth, std::int32_t sourceHeight, std::int32_t x, std::int32_t y,
                       std::span<std::uint16_t> dest, std::int32_t destWidth, std::int32_t destHeight);

// Composition into a pixel block (rows the block's width apart).
void TileGumpArt(std::int32_t art, PixelBlock& block);
void DrawGumpArtFrame(std::int32_t firstArt, PixelBlock& block, bool plain);
void DrawGumpArtFrameRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          std::int32_t firstArt, PixelBlock& block, bool plain);
void DrawGumpArtBar(std::int32_t firstArt, PixelBlock& block);
void ShadeGumpArtStrip(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t firstArt,
                       PixelBlock& block);
// Inverts rectangle `r` of the gump's first frame, rows the gump's pitch apart, clamped to the
// frame: 0 becomes 1, any other pixel its complement (15 bits, or 16 in 5-6-5 mode).
void InvertGumpRect(CGump& gump, ClipRect r);

// The place of the second ornament of a pair along one edge of length `length`: x1 is the
// first's place, w1 and w2 the two widths. Drawn only from the places at least w1 + 10 after
// x1 or w2 + 10 before it; none when no such place lies in the edge's range.
std::optional<std::int32_t> PlaceSecondOrnament(std::int32_t length, std::int32_t x1, std::int32_t w1,
                                                std::int32_t w2);
