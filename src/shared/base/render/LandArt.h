// LandArt: a checked copy of one land tile's art, the 44 x 44 diamond of art ids 0..0x3FFF.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/Result.h"

// Layout: 1012 little-endian pixels and nothing else, row after row. Row r (0..43) holds
// 2r + 2 pixels for r <= 21 and 2 * (44 - r) for r >= 22, covering the columns 21 - r ..
// 22 + r, respectively r - 22 .. 65 - r, of the 44-pixel box.
class LandArt {
public:
    static constexpr std::int32_t kSize = 44;
    static constexpr std::size_t kPixelCount = 1012;

    LandArt() = default;  // the null tile: draws nothing

    // Bytes past the 1012 pixels are ignored (stored tiles may be padded); fewer is an error.
    // The tile keeps its own copy of the pixels, as an ArtItem does.
    static velmor::Result<LandArt> Parse(std::span<const std::uint8_t> bytes);

    bool IsNull() const { return m_bytes.empty(); }
    explicit operator bool() const { return !IsNull(); }

    // The box column of row r's first stored pixel, the row's stored width and its first
    // pixel's number in the data.
    static constexpr std::int32_t RowFirstColumn(std::int32_t r) { return r <= 21 ? 21 - r : r - 22; }
    static constexpr std::int32_t RowWidth(std::int32_t r) { return r <= 21 ? 2 * r + 2 : 2 * (44 - r); }
    static constexpr std::int32_t RowFirstPixel(std::int32_t r) {
        return r <= 21 ? r * (r + 1) : 506 + 44 * (r - 22) - (r - 22) * (r - 23);
    }

    // The stored pixels of row r (0..43) as little-endian bytes.
    std::span<const std::uint8_t> RowBytes(std::int32_t r) const {
        return std::span<const std::uint8_t>(m_bytes).subspan(2 * static_cast<std::size_t>(RowFirstPixel(r)),
                                                              2 * static_cast<std::size_t>(RowWidth(r)));
    }
    std::uint16_t Pixel(std::size_t index) const {
        return index < kPixelCount
                   ? static_cast<std::uint16_t>(m_bytes[2 * index] | m_bytes[2 * index + 1] << 8)
                   : 0;
    }

private:
    std::vector<std::uint8_t> m_bytes;
};
