// UnicodeFontFile: reading a glyph through the font's offset table.
#include "shared/base/render/UnicodeFontFile.h"

#include <string>

#include "core/ByteReader.h"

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

namespace {
// The table entry of `c`; the file holds the whole table.
std::uint32_t TableEntry(std::span<const std::uint8_t> file, char16_t c) {
    velmor::ByteReader table(file.first(UnicodeFontFile::kTableBytes));
    (void)table.seek(4 * std::size_t{c});
    return table.readU32LE().valueOr(0);
}
}  // namespace

std::optional<UnicodeFontFile::Glyph> UnicodeFontFile::Find(char16_t c) const {
    if (!HasTable()) return std::nullopt;
    const std::uint32_t offset = TableEntry(m_bytes, c);
    if (offset == 0) return std::nullopt;
    auto glyph = ReadUnicodeGlyph(m_bytes, offset);
    if (!glyph) return std::nullopt;
    return *glyph;
}

std::int32_t UnicodeFontFile::CountBrokenGlyphs() const {
    if (!HasTable()) return 0;
    std::int32_t broken = 0;
    velmor::ByteReader table(m_bytes.first(kTableBytes));
    for (std::size_t c = 0; c < kCharCount; ++c) {
        const std::uint32_t offset = table.readU32LE().valueOr(0);
        if (offset != 0 && !ReadUnicodeGlyph(m_bytes, offset)) ++broken;
    }
    return broken;
}
