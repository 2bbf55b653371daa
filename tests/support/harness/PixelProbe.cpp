// Pixel probes on 16-bit surfaces.
#include "support/harness/PixelProbe.h"

#include <algorithm>

namespace velmor::harness {
namespace {
// Reads pixels out of 16-bit surfaces and answers questions about them: a single pixel, a count, a
// solid region, a bounding box, a packed copy. A pixel sits at y * pitch + x, since a row may be
// stored wider than it is shown. The bounds test comes before each plain read, and it covers both
// the shown size and the real length of the pixel vector, so a short buffer yields missing pixels
// instead of a read past its end. Colour conversion works on the pixel value alone.
bool Inside(const plat::Surface16& surface, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= surface.width || y >= surface.height) return false;
    std::size_t index = static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.pitch) + x;
    return index < surface.pixels.size();
}

// Does no checking of its own; callers must have passed the same surface and coordinates through
// Inside() first.
std::uint16_t At(const plat::Surface16& surface, std::int32_t x, std::int32_t y) {
    return surface.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(surface.pitch) + x];
}

// An empty area means the whole surface, while one lying wholly outside comes back with zero width
// or height. For example, x = -2 with width 5 gives left 0 and right 3, so width 3.
Rect Clip(const plat::Surface16& surface, Rect area) {
    if (area.width <= 0 || area.height <= 0) return {0, 0, surface.width, surface.height};
    std::int32_t left = std::max(area.x, 0), top = std::max(area.y, 0);
    std::int32_t right = std::min(area.x + area.width, surface.width);
    std::int32_t bottom = std::min(area.y + area.height, surface.height);
    return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

// Needs c in 0..31. Repeating the top bits makes the range end at full white: 31 gives 248 | 7 =
// 255, where a bare shift would stop at 248.
std::uint8_t Expand5(std::uint16_t c) {
    return static_cast<std::uint8_t>((c << 3) | (c >> 2));
}
std::uint8_t Expand6(std::uint16_t c) {
    return static_cast<std::uint8_t>((c << 2) | (c >> 4));
}
}  // namespace

Rgb toRgb(std::uint16_t pixel, plat::PixelFormat format) {
    if (format == plat::PixelFormat::RGB565)
        return {Expand5((pixel >> 11) & 0x1F), Expand6((pixel >> 5) & 0x3F), Expand5(pixel & 0x1F)};
    // Bit 15 is masked away, so two RGB555 pixels differing only there give the same colour.
    return {Expand5((pixel >> 10) & 0x1F), Expand5((pixel >> 5) & 0x1F), Expand5(pixel & 0x1F)};
}

std::optional<std::uint16_t> pixelAt(const plat::Surface16& surface, std::int32_t x, std::int32_t y) {
    if (!Inside(surface, x, y)) return std::nullopt;
    return At(surface, x, y);
}

std::optional<std::uint16_t> ringPixelAt(const plat::Surface16& ring, std::uint32_t start, std::int32_t x,
                                         std::int32_t y) {
    if (x < 0 || y < 0 || x >= ring.width || y >= ring.height || ring.pitch <= 0) return std::nullopt;
    // The wrap runs over whole stored rows, padding included, so `start` counts in pitch units.
    // With pitch 4, height 2 and start 6, the window pixel (3, 0) is read from (3 + 6) % 8 = 1.
    const std::size_t total = static_cast<std::size_t>(ring.pitch) * static_cast<std::size_t>(ring.height);
    if (ring.pixels.size() < total) return std::nullopt;
    return ring.pixels[(static_cast<std::size_t>(y) * ring.pitch + x + start) % total];
}

std::size_t countPixels(const plat::Surface16& surface, std::uint16_t pixel, Rect area) {
    Rect clip = Clip(surface, area);
    std::size_t count = 0;
    for (std::int32_t y = clip.y; y < clip.y + clip.height; ++y)
        for (std::int32_t x = clip.x; x < clip.x + clip.width; ++x)
            if (Inside(surface, x, y) && At(surface, x, y) == pixel) ++count;
    return count;
}

bool regionIs(const plat::Surface16& surface, Rect area, std::uint16_t pixel) {
    // The empty test must come first, because Clip() would turn an empty area into the whole
    // surface. An area that clipping changes sticks out of the surface and fails.
    if (area.width <= 0 || area.height <= 0 || Clip(surface, area) != area) return false;
    return countPixels(surface, pixel, area) == static_cast<std::size_t>(area.width) * area.height;
}

std::optional<Rect> boundsOf(const plat::Surface16& surface, std::uint16_t pixel) {
    // The edges start inside out, so the first match sets all four; `right` still at -1 means
    // nothing matched.
    std::int32_t left = surface.width, top = surface.height, right = -1, bottom = -1;
    for (std::int32_t y = 0; y < surface.height; ++y) {
        for (std::int32_t x = 0; x < surface.width; ++x) {
            if (!Inside(surface, x, y) || At(surface, x, y) != pixel) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return std::nullopt;
    // Both edges are inclusive, hence the + 1: matches at x = 2 and x = 5 give width 4.
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

std::vector<std::uint16_t> packedPixels(const plat::Surface16& surface) {
    std::vector<std::uint16_t> packed;
    for (std::int32_t y = 0; y < surface.height; ++y)
        for (std::int32_t x = 0; x < surface.width; ++x)
            if (Inside(surface, x, y)) packed.push_back(At(surface, x, y));
    return packed;
}

}  // namespace velmor::harness
