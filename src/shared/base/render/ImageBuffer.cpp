// The image-buffer drawing functions, clipped to the image.
#include "shared/base/render/ImageBuffer.h"

#include <algorithm>
#include <cstdlib>

#include "shared/base/resources/ConfigSettings.h"

namespace {

// The rows of the image that have all their pixels.
std::int64_t UsableRows(const ImageBuffer& image) {
    if (image.width == 0) return 0;
    return std::min<std::int64_t>(image.height, static_cast<std::int64_t>(image.pixels.size() / image.width));
}

std::uint16_t* PixelAt(ImageBuffer& image, std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= image.width || y >= UsableRows(image)) return nullptr;
    return &image.pixels[static_cast<std::size_t>(y * image.width + x)];
}

// Walks the line from (x1, y1) to (x2, y2) and calls plot(x, y) for each of its points that
// lies inside width x height: a vertical or horizontal line point by point, any other along its
// longer axis with the other coordinate in 16.16 fixed point. Steps outside the image on the
// longer axis are skipped, so a line of any length costs at most the image's size.
template <typename Plot>
void WalkLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, std::int64_t width,
              std::int64_t height, Plot&& plot) {
    auto inside = [&](std::int64_t x, std::int64_t y) { return x >= 0 && y >= 0 && x < width && y < height; };
    if (x1 == x2 || y1 == y2) {
        const std::int64_t xa = std::max<std::int64_t>(std::min(x1, x2), 0);
        const std::int64_t xb = std::min<std::int64_t>(std::max(x1, x2), width - 1);
        const std::int64_t ya = std::max<std::int64_t>(std::min(y1, y2), 0);
        const std::int64_t yb = std::min<std::int64_t>(std::max(y1, y2), height - 1);
        for (std::int64_t y = ya; y <= yb; ++y)
            for (std::int64_t x = xa; x <= xb; ++x) plot(x, y);
        return;
    }
    const bool alongX = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
    const std::int64_t majorStart = alongX ? x1 : y1, majorEnd = alongX ? x2 : y2;
    const std::int64_t minorStart = alongX ? y1 : x1, minorEnd = alongX ? y2 : x2;
    const std::int64_t majorLimit = alongX ? width : height;
    const std::int64_t length = std::llabs(majorEnd - majorStart);
    const std::int64_t direction = majorEnd > majorStart ? 1 : -1;
    const std::int64_t step = ((minorEnd - minorStart) * 65536) / length;
    // Only the steps whose major coordinate lies in 0..majorLimit-1.
    std::int64_t first = 0, last = length;
    if (direction > 0) {
        first = std::max<std::int64_t>(first, -majorStart);
        last = std::min<std::int64_t>(last, majorLimit - 1 - majorStart);
    } else {
        first = std::max<std::int64_t>(first, majorStart - (majorLimit - 1));
        last = std::min<std::int64_t>(last, majorStart);
    }
    for (std::int64_t k = first; k <= last; ++k) {
        const std::int64_t major = majorStart + direction * k;
        // Arithmetic shift: the integer part rounds down, also left of or above the image.
        const std::int64_t minor = (minorStart * 65536 + k * step) >> 16;
        const std::int64_t x = alongX ? major : minor, y = alongX ? minor : major;
        if (inside(x, y)) plot(x, y);
    }
}

}  // namespace

void FillImageRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint16_t colour,
                   ImageBuffer& image) {
    if (y2 < y1) return;
    const std::int64_t left = std::int64_t{x1} & ~std::int64_t{1};
    const std::int64_t top = std::int64_t{y1} & ~std::int64_t{1};
    const std::int64_t pairs = (std::int64_t{x2} - left + 1) / 2;
    if (pairs <= 0) return;
    const std::int64_t rows = UsableRows(image);
    const std::int64_t xa = std::max<std::int64_t>(left, 0);
    const std::int64_t xb = std::min<std::int64_t>(left + 2 * pairs, image.width);
    const std::int64_t ya = std::max<std::int64_t>(top, 0);
    const std::int64_t yb = std::min<std::int64_t>(std::int64_t{y2} + 1, rows);
    for (std::int64_t y = ya; y < yb; ++y)
        for (std::int64_t x = xa; x < xb; ++x) *PixelAt(image, x, y) = colour;
}

void DrawImageLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint16_t colour,
                   ImageBuffer& image) {
    WalkLine(x1, y1, x2, y2, image.width, UsableRows(image),
             [&](std::int64_t x, std::int64_t y) { *PixelAt(image, x, y) = colour; });
}

void DrawImageLineBlend(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                        ImageBuffer& image) {
    // Half of each channel plus half of white: 5-5-5 halves with 0x3DEF, 5-6-5 with 0x7BEF.
    const std::uint16_t half = Config().use565 ? 0x7BEF : 0x3DEF;
    WalkLine(x1, y1, x2, y2, image.width, UsableRows(image), [&](std::int64_t x, std::int64_t y) {
        std::uint16_t& p = *PixelAt(image, x, y);
        p = static_cast<std::uint16_t>(((p >> 1) & half) + half);
    });
}

void CopyImageLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, ImageBuffer& dst,
                   const ImageBuffer& src) {
    // src is addressed with dst's width; only its rows that are whole count.
    const std::int64_t srcRows =
        dst.width == 0 ? 0 : static_cast<std::int64_t>(src.pixels.size() / dst.width);
    WalkLine(x1, y1, x2, y2, dst.width, std::min(UsableRows(dst), srcRows),
             [&](std::int64_t x, std::int64_t y) {
                 *PixelAt(dst, x, y) = src.pixels[static_cast<std::size_t>(y * dst.width + x)];
             });
}
