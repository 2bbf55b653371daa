// Cursor art: hot spots, pictures and their colours.
#include "shared/base/ui/CursorArt.h"

#include <algorithm>

namespace {
// The hot spot is held in 8 bits, so a marker in column 300 must become 255; a bare cast would
// wrap it to 44.
constexpr std::int32_t kHotSpotLimit = 255;
}  // namespace

// The two scans are independent: art marked only in row 0 gives x and leaves y at 0. A marker at
// (0, 0) ends both scans at once.
CursorHotSpot FindCursorHotSpot(const ArtItem& art) {
    CursorHotSpot hot;
    if (art.IsNull()) return hot;
    for (std::int32_t x = 0; x < art.Width(); ++x) {
        if (art.Pixel(x, 0) == kCursorMarker) {
            hot.x = static_cast<std::uint8_t>(std::min(x, kHotSpotLimit));
            break;
        }
    }
    for (std::int32_t y = 0; y < art.Height(); ++y) {
        if (art.Pixel(0, y) == kCursorMarker) {
            hot.y = static_cast<std::uint8_t>(std::min(y, kHotSpotLimit));
            break;
        }
    }
    return hot;
}

CursorPicture MakeCursorPicture(const ArtItem& art) {
    CursorPicture picture;
    if (art.IsNull()) return picture;
    // Clearing the low bit turns a width of 45 into 44. A width of 1 becomes 0 and gives the empty
    // picture below.
    picture.width = art.Width() & ~1;
    picture.height = art.Height();
    if (picture.width <= 0 || picture.height <= 0) return CursorPicture{};
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height),
                          0);
    // The clip {1, 1, width - 1, height} leaves out the marker row and column and the last
    // column of the even width.
    const std::int32_t right = picture.width - 1;
    std::vector<std::uint16_t> run;
    for (std::int32_t y = 1; y < picture.height; ++y) {
        std::uint16_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
        art.ForEachRun(y, [&](std::int32_t column, std::span<const std::uint8_t> bytes) {
            run.resize(bytes.size() / 2);
            DecodePixels(bytes, run);
            for (std::size_t i = 0; i < run.size(); ++i) {
                // The sum is taken in 64 bits before the bounds test, because a run may reach past
                // the picture. With a width of 44, columns 1 to 42 are written.
                const std::int64_t x = std::int64_t{column} + static_cast<std::int64_t>(i);
                if (x >= 1 && x < right) row[x] = run[i];
            }
        });
    }
    return picture;
}

void TintCursorPicture(CursorPicture& picture, std::uint16_t tint) {
    // Each product is at most 31 * 31, so a channel ends between 0 and 30 and cannot spill into
    // its neighbour. Level 16 under a tint channel of 31 gives 496 / 32 = 15.
    const std::uint32_t tr = (tint >> 10) & 31u, tg = (tint >> 5) & 31u, tb = tint & 31u;
    for (std::uint16_t& p : picture.pixels) {
        if (p == 0) continue;
        const std::uint32_t r = (p >> 10) & 31u;
        p = static_cast<std::uint16_t>((r * tr / 32) << 10 | (r * tg / 32) << 5 | (r * tb / 32));
    }
}
