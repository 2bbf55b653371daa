// Test-data writer for animation groups: a 5-5-5 palette, frames of runs with signed 10-bit
// offsets from the anchor and the end marker, packed as one item of "anim.mul".
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace datagen {

struct AnimRunSpec {
    std::int32_t x = 0, y = 0;  // -512..511 from the anchor
    std::vector<std::uint8_t> pixels;
};

struct AnimFrameSpec {
    std::int16_t centreX = 0, centreY = 0, width = 0, height = 0;
    std::vector<AnimRunSpec> runs;
    bool missing = false;  // offset 0
};

struct AnimGroupSpec {
    std::array<std::uint16_t, 256> palette{};
    std::vector<AnimFrameSpec> frames;
};

// A palette whose index i is the grey of level i / 8 (so entry 255 is white, entry 0 black).
std::array<std::uint16_t, 256> GreyRampPalette();
// A filled rectangle frame: rows top..bottom (offsets from the anchor, bottom exclusive), columns
// left..right, every pixel palette index `index`.
AnimFrameSpec RectFrame(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                        std::uint8_t index);
std::vector<std::uint8_t> EncodeAnimGroup(const AnimGroupSpec& group);
// One run header.
std::uint32_t AnimRunHeader(std::int32_t x, std::int32_t y, std::uint32_t count);

}  // namespace datagen
