// Test-data writer for art: run-length items and land tiles in the stored formats, and
// generated shapes a test (or a person looking at a PNG) can recognise.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "IndexedFiles.h"
#include "Install.h"

namespace datagen {

// A picture of width x height 5-5-5 pixels, row after row; 0 is transparent.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint16_t> pixels;

    std::uint16_t at(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y * width + x)];
    }
};

// A run-length art item of the picture: one run per stretch of non-zero pixels, each row
// ended by a run of count 0. Empty when a row would start beyond the 16-bit row table's reach
// (about 65,000 pixels of runs).
std::vector<std::uint8_t> EncodeRleArt(const Picture& picture);

// A land tile's 1012 stored pixels from a 44 x 44 picture (the diamond's pixels only).
std::vector<std::uint8_t> EncodeLandArt(const Picture& picture);

constexpr std::uint16_t Rgb555(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return static_cast<std::uint16_t>((r & 31) << 10 | (g & 31) << 5 | (b & 31));
}
constexpr std::uint16_t Grey555(std::uint32_t level) {
    return Rgb555(level, level, level);
}

// Generated shapes:
// - GreyRampShape: a grey frame whose level grows left to right (1..31), with a transparent
//   hole in the middle and transparent corners, so rows hold two runs and gaps;
// - ColouredGreyShape: the left half grey ramp, the right half a red ramp (what partial hueing
//   keeps), in a disc;
// - LandPattern: a 44 x 44 diamond in two tones of checks and a bright border.
Picture GreyRampShape(std::int32_t width, std::int32_t height);
Picture ColouredGreyShape(std::int32_t width, std::int32_t height);
Picture LandPattern(std::uint16_t light, std::uint16_t dark);

// Whether box pixel (x, y) of a 44 x 44 land tile is stored in its art.
bool LandCovers(std::int32_t x, std::int32_t y);

// Writes "artidx.mul" and "art.mul" with the items numbered by art id (land tiles below
// 0x4000, item graphic g at 0x4000 + g), replacing what was there.
IndexedFile WriteArt(const Install& install, std::span<const Item> items);

// The sample art: land tiles 0 (grass, the fallback of missing land), 1 (sand) and 2 (water);
// item graphics 1 (grey ramp frame, for hues), 2 (grey and red disc, for partial hues), 3 (a
// red splash, for censored blood) and 4 (a tall grey column).
std::vector<Item> SampleArtItems();
void WriteSampleArt(const Install& install);

}  // namespace datagen
