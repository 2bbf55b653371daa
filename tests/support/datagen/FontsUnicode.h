// Test-data writer for the Unicode fonts "unifont.mul", "unifont1.mul" and "unifont2.mul",
// made from GNU Unifont's unifont.hex.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "Install.h"

namespace datagen {

// One glyph as stored: offsets, size (1..127 each) and rows of ceil(width / 8) bytes, most
// significant bit first.
struct UnicodeGlyph {
    std::int8_t xOffset = 0;
    std::int8_t yOffset = 0;
    std::int8_t width = 0;
    std::int8_t height = 0;
    std::vector<std::uint8_t> rows;

    bool bit(std::int32_t x, std::int32_t y) const {
        const std::size_t rowBytes = static_cast<std::size_t>(width + 7) / 8;
        return (rows[static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x / 8)] >>
                    (7 - x % 8) &
                1) != 0;
    }
};
using UnicodeGlyphs = std::map<char16_t, UnicodeGlyph>;

// A glyph from rows of '#' (drawn) and other characters, all rows as wide as the first.
UnicodeGlyph GlyphFromPicture(std::int8_t xOffset, std::int8_t yOffset, const std::vector<std::string>& rows);

// A font file: the 65536 offsets, then the glyphs in character order.
std::vector<std::uint8_t> EncodeUnicodeFont(const UnicodeGlyphs& glyphs);

// Every glyph of unifont.hex for U+0021..U+FFFF except control and private-use characters,
// cut to its drawn pixels: x offset 1 (so letters stand two pixels apart with the gap), y
// offset its first drawn row, so that the baseline lies under row 13 of the 18-pixel line.
// Throws std::runtime_error when the file is missing (package unifont).
const UnicodeGlyphs& UnifontGlyphs();
constexpr const char* kUnifontHexPath = "/usr/share/unifont/unifont.hex";
// The font file made of UnifontGlyphs() (built once).
const std::vector<std::uint8_t>& SampleUnicodeFontFile();

// Writes the three files: "unifont.mul" for font 0, "unifont1.mul" and "unifont2.mul".
void WriteUnicodeFonts(const Install& install, std::span<const std::uint8_t> font0,
                       std::span<const std::uint8_t> font1, std::span<const std::uint8_t> font2);
// The three fonts, all made from Unifont.
void WriteSampleUnicodeFonts(const Install& install);

}  // namespace datagen
