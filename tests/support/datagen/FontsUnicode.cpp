// Test-data writer for the Unicode fonts, from GNU Unifont.
#include "support/datagen/FontsUnicode.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <stdexcept>

#include "core/ByteReader.h"

namespace datagen {

// The first row sets the width: longer rows are cut and shorter ones end in unset pixels. Width
// and height are kept in signed bytes, so neither should exceed 127.
UnicodeGlyph GlyphFromPicture(std::int8_t xOffset, std::int8_t yOffset,
                              const std::vector<std::string>& rows) {
    UnicodeGlyph glyph;
    glyph.xOffset = xOffset;
    glyph.yOffset = yOffset;
    glyph.height = static_cast<std::int8_t>(rows.size());
    glyph.width = static_cast<std::int8_t>(rows.empty() ? 0 : rows.front().size());
    // Each row starts on a new byte, with the leftmost pixel in the high bit. A width of 9 takes
    // two bytes, and the row "#.#" becomes 0xA0.
    const std::size_t rowBytes = static_cast<std::size_t>(glyph.width + 7) / 8;
    glyph.rows.assign(rowBytes * rows.size(), 0);
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size() && x < static_cast<std::size_t>(glyph.width); ++x)
            if (rows[y][x] == '#')
                glyph.rows[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return glyph;
}

std::vector<std::uint8_t> EncodeUnicodeFont(const UnicodeGlyphs& glyphs) {
    velmor::ByteWriter out;
    // Reserves one 32-bit offset for each 16-bit character. Records begin after this table, at
    // 262144 or later, so an offset of 0 can only mean that the character has no glyph.
    out.zeros(4 * 65536);
    for (const auto& [c, glyph] : glyphs) {
        // Must come before the record is written, while the writer's size is still the record's
        // start.
        out.patchU32le(4 * std::size_t{c}, static_cast<std::uint32_t>(out.size()));
        out.u8(static_cast<std::uint8_t>(glyph.xOffset));
        out.u8(static_cast<std::uint8_t>(glyph.yOffset));
        out.u8(static_cast<std::uint8_t>(glyph.width));
        out.u8(static_cast<std::uint8_t>(glyph.height));
        out.bytes(glyph.rows);
    }
    return out.take();
}

namespace {

bool Skipped(std::uint32_t c) {
    // Leaves out the space and control characters, surrogates and the private use area. Codes
    // above 0xFFFF must go as well, because the cast to char16_t in UnifontGlyphs would fold them
    // onto other characters.
    return c < 0x21 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c < 0xF900) || c > 0xFFFF;
}

std::int32_t HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "XXXX:" then 16 rows of 8 pixels (32 hex digits) or of 16 pixels (64 digits).
bool ParseHexLine(const std::string& line, std::uint32_t& code, UnicodeGlyph& glyph) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    code = static_cast<std::uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
    std::string digits = line.substr(colon + 1);
    while (!digits.empty() && (digits.back() == '\r' || digits.back() == ' ')) digits.pop_back();
    std::int32_t cellWidth = 0;
    if (digits.size() == 32)
        cellWidth = 8;
    else if (digits.size() == 64)
        cellWidth = 16;
    else
        return false;
    const std::size_t perRow = static_cast<std::size_t>(cellWidth / 4);
    auto pixel = [&](std::int32_t x, std::int32_t y) {
        // Each hex digit holds four pixels, leftmost in its high bit: x = 5 reads bit 2 of the
        // row's second digit. A character that is not a hex digit counts as unset.
        const std::int32_t v =
            HexValue(digits[static_cast<std::size_t>(y) * perRow + static_cast<std::size_t>(x / 4)]);
        return v >= 0 && ((v >> (3 - x % 4)) & 1) != 0;
    };
    // Finds the smallest box around the ink. The limits start inverted, so maxX is still -1 when
    // the cell is blank, and such a character gets no glyph.
    std::int32_t minX = cellWidth, maxX = -1, minY = 16, maxY = -1;
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < cellWidth; ++x)
            if (pixel(x, y)) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    if (maxX < 0) return false;
    std::vector<std::string> rows;
    for (std::int32_t y = minY; y <= maxY; ++y) {
        std::string row;
        for (std::int32_t x = minX; x <= maxX; ++x) row += pixel(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    // The row offset keeps the ink at its height in the cell, while the left margin is replaced by
    // a fixed 1. Ink in columns 2..6 and rows 4..13 becomes a 5 x 10 glyph with offsets 1 and 4.
    glyph = GlyphFromPicture(1, static_cast<std::int8_t>(minY), rows);
    return true;
}

}  // namespace

const UnicodeGlyphs& UnifontGlyphs() {
    static std::mutex lock;
    static UnicodeGlyphs glyphs;
    std::lock_guard guard(lock);
    // The map is filled once and not changed afterwards, so the returned reference can be read
    // without the lock. A failed open leaves it empty, and the next call tries again.
    if (!glyphs.empty()) return glyphs;
    std::ifstream in(kUnifontHexPath);
    if (!in) throw std::runtime_error(std::string("cannot read ") + kUnifontHexPath + " (package unifont)");
    std::string line;
    while (std::getline(in, line)) {
        std::uint32_t code = 0;
        UnicodeGlyph glyph;
        // Parsing has to come first, since it sets the code that Skipped tests.
        if (!ParseHexLine(line, code, glyph) || Skipped(code)) continue;
        glyphs[static_cast<char16_t>(code)] = std::move(glyph);
    }
    return glyphs;
}

const std::vector<std::uint8_t>& SampleUnicodeFontFile() {
    static const std::vector<std::uint8_t> file = EncodeUnicodeFont(UnifontGlyphs());
    return file;
}

void WriteUnicodeFonts(const Install& install, std::span<const std::uint8_t> font0,
                       std::span<const std::uint8_t> font1, std::span<const std::uint8_t> font2) {
    install.writeFile("unifont.mul", font0);
    install.writeFile("unifont1.mul", font1);
    install.writeFile("unifont2.mul", font2);
}

void WriteSampleUnicodeFonts(const Install& install) {
    // All three files get the same bytes, encoded once per process.
    const auto& font = SampleUnicodeFontFile();
    WriteUnicodeFonts(install, font, font, font);
}

}  // namespace datagen
