// Cursor art: the hot spot that a cursor art marks with green pixels, and the picture block
// made from the art (the marker row and column and the last column left out), with the
// tint and facet recolouring of the cursor sets.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "shared/base/render/ArtItem.h"

// The marker colour: pure green in 5-5-5.
constexpr std::uint16_t kCursorMarker = 0x03E0;

struct CursorHotSpot {
    std::uint8_t x = 0;
    std::uint8_t y = 0;
};

// A cursor picture: width x height 16-bit pixels, row after row, colour 0 transparent.
struct CursorPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint16_t> pixels;

    bool Empty() const { return pixels.empty(); }
};

// x is the column of the first marker pixel of row 0, y the row of the first marker pixel of
// column 0; a missing marker gives 0, and a place past 255 (the hot spot is 8-bit) gives 255.
CursorHotSpot FindCursorHotSpot(const ArtItem& art);

// The picture of an art: its width rounded down to an even number by its height, holding the
// art copied at (0, 0) and clipped to {1, 1, width - 1, height}. The null art gives an empty
// picture.
CursorPicture MakeCursorPicture(const ArtItem& art);

// Every non-zero pixel becomes (R * tint red, R * tint green, R * tint blue) / 32 per channel,
// R being the pixel's red level (the pictures are grey, so red stands for brightness).
void TintCursorPicture(CursorPicture& picture, std::uint16_t tint);

// Every non-zero pixel becomes `colourAt(level)`, level being its red level, at least 1.
template <typename ColourAt>
void RecolourCursorPicture(CursorPicture& picture, ColourAt&& colourAt) {
    for (std::uint16_t& p : picture.pixels) {
        if (p == 0) continue;
        std::uint32_t level = (p >> 10) & 31u;
        if (level == 0) level = 1;
        p = colourAt(level);
    }
}
