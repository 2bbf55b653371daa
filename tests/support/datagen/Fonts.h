// Test-data writer for the bitmap fonts of "fonts.mul", rendered from DejaVu with FreeType.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Install.h"

namespace datagen {

// One glyph as stored: width x height 5-5-5 pixels (0 transparent), descent rows below the
// baseline.
struct FontGlyph {
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint8_t descent = 0;
    std::vector<std::uint16_t> pixels;  // width * height, row by row

    std::uint16_t at(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
    }
};

// The 224 glyphs of the characters 32..255.
struct BitmapFont {
    std::array<FontGlyph, 224> glyphs;

    FontGlyph& glyph(std::int32_t c) { return glyphs[static_cast<std::size_t>(c - 32)]; }
    const FontGlyph& glyph(std::int32_t c) const { return glyphs[static_cast<std::size_t>(c - 32)]; }
};

// A glyph filled with one colour.
FontGlyph SolidGlyph(std::uint8_t width, std::uint8_t height, std::uint8_t descent, std::uint16_t colour);

// The 224 glyph records of a font.
std::vector<std::uint8_t> EncodeFont(const BitmapFont& font);
// "fonts.mul": 25 slots (missing entries of `slots` are empty slots).
std::vector<std::uint8_t> EncodeFontsFile(std::span<const std::optional<BitmapFont>> slots);

// How a sample font looks. Partial-hue fonts (0, 1, 2, 3, 7) have grey glyph bodies (hued at
// their grey level) with a dark outline or shadow that is not grey, so a partial hue recolours
// the body and keeps the edge. The other fonts are tinted; their red channel carries the level
// that a hue reads.
enum class FontEdge { None, Outline, Shadow };
struct FontLook {
    const char* file;  // in /usr/share/fonts/truetype/dejavu/
    std::int32_t pixels;
    FontEdge edge;
    bool grey;
    std::uint32_t greenOf31;  // tint of a coloured font: green and blue as parts of red
    std::uint32_t blueOf31;
};
constexpr std::int32_t kSampleFontCount = 10;  // fonts 0..9; slots 10..24 are empty
const std::array<FontLook, kSampleFontCount>& SampleFontLooks();
// The dark colour of outlines and shadows (not grey).
constexpr std::uint16_t kFontEdgeColour = (2u << 10) | (2u << 5) | 5u;

// Renders font `slot` (0..9) of the sample; characters 128..159 are those of Windows-1252.
// Throws std::runtime_error when FreeType or the DejaVu file is missing.
const BitmapFont& SampleFont(std::int32_t slot);
// "fonts.mul" with the ten sample fonts.
const std::vector<std::uint8_t>& SampleFontsFile();

void WriteFonts(const Install& install, std::span<const std::uint8_t> fontsFile);
void WriteSampleFonts(const Install& install);

}  // namespace datagen
