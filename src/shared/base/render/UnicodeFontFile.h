// UnicodeFontFile: the checked glyph look-up of one Unicode font file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "core/Result.h"

// A checked view of one Unicode font file (memory-mapped, little-endian):
//   u32 offset[65536]      byte offset of each character's glyph from the file's start; 0 = none
//   glyph:  s8 x offset | s8 y offset | s8 width (1..127) | s8 height (1..127)
//           | height rows of ceil(width / 8) bytes, pixels left to right, most significant bit first
// A glyph whose header or rows do not lie inside the file, or whose width or height is below 1,
// is no glyph; a file shorter than the offset table has none.
class UnicodeFontFile {
public:
    static constexpr std::size_t kCharCount = 65536;
    static constexpr std::size_t kTableBytes = 4 * kCharCount;

    struct Glyph {
        std::int32_t xOffset = 0;
        std::int32_t yOffset = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::span<const std::uint8_t> rows;  // height x RowBytes()
        std::size_t RowBytes() const { return static_cast<std::size_t>(width + 7) / 8; }
    };

    UnicodeFontFile() = default;
    explicit UnicodeFontFile(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool HasTable() const { return m_bytes.size() >= kTableBytes; }
    std::optional<Glyph> Find(char16_t c) const;
    // Table entries that name a glyph which is not whole or not sized 1..127.
    std::int32_t CountBrokenGlyphs() const;

private:
    std::span<const std::uint8_t> m_bytes;
};

// The glyph whose header starts `offset` bytes into the font file `file`; its rows are a view
// of the file. An error when the header or the rows run past the file, or the size is below 1.
velmor::Result<UnicodeFontFile::Glyph> ReadUnicodeGlyph(std::span<const std::uint8_t> file,
                                                        std::size_t offset);
