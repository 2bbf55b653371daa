// PixelBlock: the picture a gump draws, width x height 16-bit 5-5-5 pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Rows are `width` pixels apart unless the owning gump keeps a wider pitch; the block always
// holds at least width x height pixels, so a reader bounded by the vector never runs off it.
struct PixelBlock {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint16_t> pixels;

    PixelBlock() = default;
    PixelBlock(std::uint16_t w, std::uint16_t h, std::size_t rowPitch = 0)
        : width(w), height(h), pixels((rowPitch > w ? rowPitch : w) * std::size_t{h}, 0) {}

    std::span<std::uint16_t> Pixels() { return pixels; }
    std::span<const std::uint16_t> Pixels() const { return pixels; }
};
