// ArtItem: a checked copy of one run-length art item (the item and static graphics of art.mul).
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "core/Result.h"

// Layout (little-endian):
//   u32 header (unused) | u16 width | u16 height | u16 row table[height] | run data
// A row-table entry is the word position of the row's first run, counted from the first word
// after the table. A row is a chain of runs {u16 skip, u16 count, u16 pixels[count]} ended by a
// run of count 0; the first skip counts from the left edge, later ones from the end of the run
// before. Parse walks every run once, so drawing never meets a run outside the item's bytes or
// outside its width.
//
// The item keeps its own copy of the bytes: the cache reuses the block an item was read from
// for the next request on a CD install, and a caller may fetch several items before it draws.
// Copies of an item share that copy (it never changes), so handing out a checked item again
// costs no copy of its bytes. The copy is held in 16-bit words: every field and run starts at
// an even byte, so on a little-endian host the drawers read runs straight from it.
class ArtItem {
public:
    ArtItem() = default;  // the null item: draws nothing, every pixel transparent

    static velmor::Result<ArtItem> Parse(std::span<const std::uint8_t> bytes);

    bool IsNull() const { return m_bytes.empty(); }
    explicit operator bool() const { return !IsNull(); }
    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    std::span<const std::uint8_t> Bytes() const { return m_bytes; }

    // Calls visit(column, pixelBytes) for every run of row `row` (0..height-1), left to right;
    // pixelBytes holds the run's count little-endian pixels.
    template <typename Visit>
    void ForEachRun(std::int32_t row, Visit&& visit) const {
        std::size_t at = RowStart(row);
        std::uint32_t column = 0;
        for (;;) {
            const std::uint16_t skip = WordAt(at), count = WordAt(at + 2);
            if (count == 0) return;
            column += skip;
            visit(static_cast<std::int32_t>(column), Bytes().subspan(at + 4, 2 * std::size_t{count}));
            column += count;
            at += 4 + 2 * std::size_t{count};
        }
    }

    // The pixel at column x, row y; 0 where the point is transparent or outside the item.
    std::uint16_t Pixel(std::int32_t x, std::int32_t y) const;

    // The `count` pixels whose bytes begin at `piece`, a part of a run ForEachRun handed out, as
    // native words of the item's copy. Little-endian hosts only (there the stored pixels are
    // the words).
    std::span<const std::uint16_t> RunPixels(std::span<const std::uint8_t> piece) const {
        static_assert(std::endian::native == std::endian::little);
        const auto at = static_cast<std::size_t>(piece.data() - m_bytes.data());
        return {m_owner->words.data() + at / 2, piece.size() / 2};
    }

    // The runs of row `row` (0..height-1) as native words of the item's copy: {skip, count,
    // pixels[count]} ... ended by a count of 0, each checked by Parse. Little-endian hosts only.
    const std::uint16_t* RowWords(std::int32_t row) const {
        static_assert(std::endian::native == std::endian::little);
        return m_owner->words.data() + RowStart(row) / 2;
    }
    // True when no run holds a pixel of 0, so a copy that leaves 0s out is a plain copy.
    bool Solid() const { return m_solid; }

    // The item as rows of whole pixels: a row's columns from the start of its first run to the
    // end of its last, 0 in the gaps between runs. Copying a row's pixels but its 0s draws what
    // the runs draw with their 0s left out, in a few wide steps instead of a step for each run.
    // Parse builds it unless the gaps would hold more pixels than the runs do; then every row is
    // empty and HasRowImage is false.
    struct ImageRow {
        std::int32_t first = 0;  // the column of pixels[0]
        std::int32_t count = 0;
        const std::uint16_t* pixels = nullptr;
    };
    bool HasRowImage() const { return m_hasImage; }
    ImageRow RowImage(std::int32_t row) const {
        const ImageSpan& span = m_owner->imageRows[static_cast<std::size_t>(row)];
        return {span.first, span.count, m_owner->imagePixels.data() + span.at};
    }
    // The bytes the item holds: its copy of the stored bytes and its row image.
    std::size_t HeldBytes() const {
        if (!m_owner) return 0;
        return m_bytes.size() + 2 * m_owner->imagePixels.size() + sizeof(ImageSpan) * m_owner->imageRows.size();
    }

private:
    std::uint16_t WordAt(std::size_t at) const {
        if constexpr (std::endian::native == std::endian::little) return m_owner->words[at / 2];
        return static_cast<std::uint16_t>(m_bytes[at] | m_bytes[at + 1] << 8);
    }
    std::size_t RowStart(std::int32_t row) const {
        const std::size_t table = 8;
        return table + 2 * std::size_t{m_height} +
               2 * std::size_t{WordAt(table + 2 * static_cast<std::size_t>(row))};
    }

    struct ImageSpan {
        std::uint32_t at = 0;  // into pixels
        std::uint16_t first = 0, count = 0;
    };
    // What copies of an item share (one count for the drawers to keep).
    struct Held {
        std::vector<std::uint16_t> words;  // the bytes, in whole words (an odd last byte padded with 0)
        std::vector<ImageSpan> imageRows;  // empty without a row image
        std::vector<std::uint16_t> imagePixels;
    };
    void BuildRowImage(Held& held);

    std::shared_ptr<const Held> m_owner;
    std::span<const std::uint8_t> m_bytes;  // the item's bytes in *m_owner
    std::uint16_t m_width = 0;
    std::uint16_t m_height = 0;
    bool m_solid = false;
    bool m_hasImage = false;
};

// Copies `count` little-endian pixels from art bytes into `out` (art may lie at any byte
// offset of a mapped file, so it is never read through a cast).
inline void DecodePixels(std::span<const std::uint8_t> bytes, std::span<std::uint16_t> out) {
    const std::size_t count = std::min(bytes.size() / 2, out.size());
    // An empty span may hold a null pointer, which memcpy must not be given even for 0 bytes.
    if (count == 0) return;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data(), bytes.data(), 2 * count);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
}
