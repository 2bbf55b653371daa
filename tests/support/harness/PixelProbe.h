// Reading pixels of 16-bit surfaces in tests: single probes, regions, colours in 8 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/Display.h"

namespace velmor::harness {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Rect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// An RGB555 pixel from 8-bit channels (the low bits dropped).
constexpr std::uint16_t rgb555(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}
// A pixel's colour in 8 bits a channel, the top bits repeated into the low ones (as a screen shows it).
Rgb toRgb(std::uint16_t pixel, plat::PixelFormat format = plat::PixelFormat::RGB555);

// The pixel at (x, y); none outside the surface.
std::optional<std::uint16_t> pixelAt(const plat::Surface16& surface, std::int32_t x, std::int32_t y);
// The window pixel (x, y) of a ring back buffer whose first shown pixel is at `start`.
std::optional<std::uint16_t> ringPixelAt(const plat::Surface16& ring, std::uint32_t start, std::int32_t x,
                                         std::int32_t y);
// How many pixels of `area` (clipped to the surface; the whole surface when empty) equal `pixel`.
std::size_t countPixels(const plat::Surface16& surface, std::uint16_t pixel, Rect area = {});
// True when every pixel of `area` (which must lie inside the surface) equals `pixel`.
bool regionIs(const plat::Surface16& surface, Rect area, std::uint16_t pixel);
// The smallest rectangle holding every pixel equal to `pixel`; none when there is none.
std::optional<Rect> boundsOf(const plat::Surface16& surface, std::uint16_t pixel);
// The rows of the surface without the pitch padding, for comparing whole frames.
std::vector<std::uint16_t> packedPixels(const plat::Surface16& surface);

}  // namespace velmor::harness
