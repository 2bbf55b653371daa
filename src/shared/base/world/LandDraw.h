// Drawing of the ground: the flat 44 x 44 land diamond copied row by row, its grey form, the
// textured and shaded triangles of sloped cells, and the choice of a cell's flatter diagonal.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "shared/base/render/SpanTarget.h"

constexpr std::int32_t kLandTileSize = 44;
constexpr std::size_t kLandArtBytes = 2 * 1012;
constexpr std::int32_t kFixedShift = 12;  // the rasteriser's fixed point: 12 fractional bits

// The rows of the drawn diamond. The lower half draws each stored row without its first and
// last pixel, so row 43 is empty and a whole tile copies 968 of its 1012 pixels.
struct LandTileRows {
    std::array<std::int32_t, kLandTileSize> firstColumn{};
    std::array<std::int32_t, kLandTileSize> width{};
    std::array<std::int32_t, kLandTileSize> firstPixel{};
    std::array<std::int32_t, kLandTileSize> endColumn{};  // first column + width
};
LandTileRows BuildLandTileRows();
const LandTileRows& LandRows();

// The stored pixels of a land tile, borrowed from the data-file cache until its next request.
struct LandArtView {
    std::span<const std::uint8_t> bytes;  // kLandArtBytes little-endian pixels, or empty
    explicit operator bool() const { return !bytes.empty(); }
};
// The land art of art id & 0x7FFF, or land art 0 when the cache has none for it or the item is
// too short to be land art (reported once per id); empty when land art 0 is missing too.
LandArtView GetLandArtOrDefault(std::uint32_t artId);

// One flat tile whose 44 x 44 box has its top-left corner at window point (x, y), cut to the
// clip rectangle, into the current span target.
void DrawLandTile(std::uint32_t artId, std::int32_t x, std::int32_t y, const ClipRect& clip);
// The same in grey: every pixel through the grey table.
void DrawLandTileGrey(std::uint32_t artId, std::int32_t x, std::int32_t y, const ClipRect& clip);
// The drawing both of them do, on art already fetched (a view of fewer bytes draws nothing).
void DrawLandArt(const LandArtView& art, std::int32_t x, std::int32_t y, const ClipRect& clip, bool grey);

// A corner of a triangle of a stretched tile: window point, texture corner 1..4 (top, right,
// bottom, left) and darkness 0..31.
struct TriangleVertex {
    std::int32_t x = 0, y = 0;
    std::int32_t corner = 1;
    std::int32_t darkness = 0;
};

// A texture's pixels (little-endian rows) and its size code: 0 is 64 x 64, 1 is 128 x 128.
// Land names its texture's number (1..4095): the drawer then keeps the texture shaded by each
// darkness row until the data cache's content changes. Without a number (0) it shades every
// pixel as it draws.
struct TextureView {
    std::span<const std::uint8_t> bytes;
    std::int32_t sizeCode = 0;
    std::int32_t number = 0;
};
// The side of a size code's texture, 0 for an unknown code.
constexpr std::int32_t TextureSide(std::int32_t sizeCode) {
    return sizeCode == 0 ? 64 : sizeCode == 1 ? 128 : 0;
}
// Whether the bytes hold a whole texture of their size code.
bool IsWholeTexture(const TextureView& texture);

// One textured, shaded triangle, cut to the clip rectangle (and the target). A texture that is
// not whole draws nothing.
void DrawTexturedTriangle(const SpanTarget& target, const TextureView& texture, const TriangleVertex& a,
                          const TriangleVertex& b, const TriangleVertex& c, const ClipRect& clip);
// The grey form: texels through the grey table, and each row one pixel longer on the right.
void DrawTexturedTriangleGrey(const SpanTarget& target, const TextureView& texture, const TriangleVertex& a,
                              const TriangleVertex& b, const TriangleVertex& c, const ClipRect& clip);

// The shown triangles of a stretched tile, drawn as DrawTexturedTriangle (or its grey form)
// draws them one after the other. With a texture number, and not grey, the tile's pixels are
// kept by texture, shape and shading until the data cache's content changes, and a tile drawn
// again is copied (ground repeats its shapes, and every frame repaints the same tiles).
using TileTriangles = std::array<std::array<TriangleVertex, 3>, 2>;
void DrawTexturedTile(const SpanTarget& target, const TextureView& texture, const TileTriangles& triangles,
                      std::array<bool, 2> shown, bool grey, const ClipRect& clip);

// Corners in the order top, right, bottom, left: true when the top-bottom diagonal is the
// flatter one (|top - bottom| <= |right - left|).
bool IsTopBottomDiagonalFlatter(std::int8_t top, std::int8_t right, std::int8_t bottom, std::int8_t left);

// Forgets which broken land art ids were reported.
void ForgetLandArtReports();
