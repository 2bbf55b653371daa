// UnicodeFontFile: reading a glyph through the font's offset table.
#include "shared/base/render/UnicodeFontFile.h"

#include <string>

#include "core/ByteReader.h"

// Finds a character's one-bit rows in a font's bytes, by way of the offset table at the front of
// the file. Two readers share one glyph layout: the one that returns a Result explains a failure
// and serves the count of broken entries, while the look-up used for text answers nullopt for the
// same failures. Both hand out rows as views, so the font bytes must outlive the glyphs.
velmor::Result<UnicodeFontFile::Glyph> ReadUnicodeGlyph(std::span<const std::uint8_t> file,
                                                        std::size_t offset) {
    velmor::ByteReader reader(file);
    TRY(reader.seek(offset));
    UnicodeFontFile::Glyph glyph;
    glyph.xOffset = TRY(reader.readI8());
    glyph.yOffset = TRY(reader.readI8());
    glyph.width = TRY(reader.readI8());
    glyph.height = TRY(reader.readI8());
    if (glyph.width < 1 || glyph.height < 1)
        return velmor::MakeError("glyph at " + std::to_string(offset) + " is sized " +
                                 std::to_string(glyph.width) + " x " + std::to_string(glyph.height));
    glyph.rows = TRY(reader.readBytes(glyph.RowBytes() * static_cast<std::size_t>(glyph.height)));
    return glyph;
}

// Text layout asks for the same glyphs many times a frame: this reads the table entry and the
// header straight from the bytes, with the same checks as ReadUnicodeGlyph but no error text.
std::optional<UnicodeFontFile::Glyph> UnicodeFontFile::Find(char16_t c) const {
    if (!HasTable()) return std::nullopt;
    const std::uint8_t* entry = m_bytes.data() + 4 * std::size_t{c};
    const std::size_t offset = std::size_t{entry[0]} | std::size_t{entry[1]} << 8 |
                               std::size_t{entry[2]} << 16 | std::size_t{entry[3]} << 24;
    // Testing offset against the size first keeps the unsigned subtraction from wrapping; four
    // bytes must then remain for the header.
    if (offset == 0 || offset > m_bytes.size() || m_bytes.size() - offset < 4) return std::nullopt;
    const std::uint8_t* header = m_bytes.data() + offset;
    Glyph glyph;
    glyph.xOffset = static_cast<std::int8_t>(header[0]);
    glyph.yOffset = static_cast<std::int8_t>(header[1]);
    glyph.width = static_cast<std::int8_t>(header[2]);
    glyph.height = static_cast<std::int8_t>(header[3]);
    if (glyph.width < 1 || glyph.height < 1) return std::nullopt;
    // A glyph 9 wide and 12 high takes (9 + 7) / 8 = 2 bytes a row, so 24 bytes.
    const std::size_t rows = glyph.RowBytes() * static_cast<std::size_t>(glyph.height);
    if (m_bytes.size() - offset - 4 < rows) return std::nullopt;
    glyph.rows = m_bytes.subspan(offset + 4, rows);
    return glyph;
}

std::int32_t UnicodeFontFile::CountBrokenGlyphs() const {
    if (!HasTable()) return 0;
    std::int32_t broken = 0;
    velmor::ByteReader table(m_bytes.first(kTableBytes));
    for (std::size_t c = 0; c < kCharCount; ++c) {
        // HasTable has ensured 65536 whole entries, so the fallback 0 never hides one.
        const std::uint32_t offset = table.readU32LE().valueOr(0);
        if (offset != 0 && !ReadUnicodeGlyph(m_bytes, offset)) ++broken;
    }
    return broken;
}
