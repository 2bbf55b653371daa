// ArtItem: checking and reading run-length art items.
#include "shared/base/render/ArtItem.h"

#include <cstring>
#include <string>

#include "core/ByteReader.h"

// Checks a run-length art item in full before keeping it, then answers pixel queries from the kept
// copy. Parse walks every row's runs over the caller's bytes, and only when the last row has
// passed does it copy them and build the row image. BuildRowImage and Pixel read through WordAt
// and RowStart, which check nothing themselves, so both depend on that walk. The shared block is
// filled here while it is still writable; the item itself holds it as const.
velmor::Result<ArtItem> ArtItem::Parse(std::span<const std::uint8_t> bytes) {
    velmor::ByteReader reader(bytes);
    if (!reader.skip(4)) return velmor::MakeError("art item shorter than its header");
    auto width = reader.readU16LE();
    auto height = reader.readU16LE();
    if (!width || !height) return velmor::MakeError("art item shorter than its header");
    // The byte offset of the first word after the row table: a height of 10 gives 28. The check
    // below also covers the table reads in the loop, which are dereferenced without a test.
    const std::size_t runData = 8 + 2 * std::size_t{*height};
    if (runData > bytes.size())
        return velmor::MakeError("row table of " + std::to_string(*height) + " rows runs past the item's " +
                                 std::to_string(bytes.size()) + " bytes");
    bool solid = true;
    for (std::uint32_t row = 0; row < *height; ++row) {
        const std::size_t entry = *reader.readU16LE();
        // Each row gets its own reader because its entry may point anywhere in the run data; with
        // runData 28, entry 3 starts at byte 34.
        velmor::ByteReader runs(bytes);
        if (!runs.seek(runData + 2 * entry))
            return velmor::MakeError("row " + std::to_string(row) + " starts past the item");
        std::uint32_t column = 0;
        for (;;) {
            auto skip = runs.readU16LE();
            auto count = runs.readU16LE();
            if (!skip || !count)
                return velmor::MakeError("row " + std::to_string(row) + " has no end before the item's end");
            // The skip of the ending run is ignored, so it may hold any value.
            if (*count == 0) break;
            column += *skip;
            // At width 44, a run of 5 at column 40 would end at 45 and is refused. A column that
            // passed is at most the width, so these 32-bit sums cannot overflow.
            if (column + *count > *width)
                return velmor::MakeError("row " + std::to_string(row) + " has a run to column " +
                                         std::to_string(column + *count) + " past the width " +
                                         std::to_string(*width));
            if (runs.remaining() < 2 * std::size_t{*count})
                return velmor::MakeError("row " + std::to_string(row) + " has a run past the item's bytes");
            // The read stands before the &&, so the reader still moves past each pixel once solid
            // is false.
            for (std::uint32_t i = 0; i < *count; ++i) solid = *runs.readU16LE() != 0 && solid;
            column += *count;
        }
    }
    ArtItem item;
    auto held = std::make_shared<Held>();
    // Rounded up to whole words: 13 bytes take 7 words, while m_bytes still spans 13.
    held->words.resize((bytes.size() + 1) / 2, 0);
    std::memcpy(held->words.data(), bytes.data(), bytes.size());
    item.m_bytes = {reinterpret_cast<const std::uint8_t*>(held->words.data()), bytes.size()};
    item.m_owner = held;
    item.m_width = *width;
    item.m_height = *height;
    item.m_solid = solid;
    // Must follow the assignments above, since it walks the rows through m_owner, m_bytes and
    // m_height.
    item.BuildRowImage(*held);
    return item;
}

// Works in two passes: the first only measures, so sparse art is turned down before any pixel is
// copied. With 10 run pixels spread over spans of 100 in 5 rows, 100 exceeds 20 + 40 and no image
// is made.
void ArtItem::BuildRowImage(Held& held) {
    std::vector<ImageSpan> rows(m_height);
    std::vector<std::uint16_t> pixels;
    std::size_t runPixels = 0, spanPixels = 0;
    for (std::int32_t row = 0; row < m_height; ++row) {
        std::int32_t first = -1, end = 0;
        ForEachRun(row, [&](std::int32_t column, std::span<const std::uint8_t> run) {
            if (first < 0) first = column;
            end = column + static_cast<std::int32_t>(run.size() / 2);
            runPixels += run.size() / 2;
        });
        if (first >= 0) spanPixels += static_cast<std::size_t>(end - first);
    }
    // Sparse art (rings, outlines) would copy more of its gaps than of its pixels.
    if (spanPixels > 2 * runPixels + 8 * std::size_t{m_height}) return;
    pixels.reserve(spanPixels);
    for (std::int32_t row = 0; row < m_height; ++row) {
        ImageSpan& span = rows[static_cast<std::size_t>(row)];
        span.at = static_cast<std::uint32_t>(pixels.size());
        ForEachRun(row, [&](std::int32_t column, std::span<const std::uint8_t> run) {
            if (span.count == 0) span.first = static_cast<std::uint16_t>(column);
            const std::size_t start = span.at + static_cast<std::size_t>(column - span.first);
            // Growing with zeros is what fills the gaps. Runs of 3 at column 2 and of 2 at column
            // 8 put the second at offset 6, zeros at 3 to 5, and a count of 8.
            pixels.resize(start + run.size() / 2, 0);
            DecodePixels(run, std::span<std::uint16_t>(pixels).subspan(start));
            span.count = static_cast<std::uint16_t>(pixels.size() - span.at);
        });
    }
    held.imageRows = std::move(rows);
    held.imagePixels = std::move(pixels);
    m_hasImage = true;
}

// x is counted down to a distance from the current point in the chain, and turns negative inside a
// gap. With runs {skip 2, count 3} and {skip 3, count 2}, x = 9 becomes 7, 4, then 1: the second
// run's second pixel.
std::uint16_t ArtItem::Pixel(std::int32_t x, std::int32_t y) const {
    if (IsNull() || y < 0 || y >= m_height || x < 0) return 0;
    std::size_t at = RowStart(y);
    for (;;) {
        const std::uint16_t skip = WordAt(at), count = WordAt(at + 2);
        if (count == 0) return 0;
        x -= skip;
        if (x < 0) return 0;
        if (x < count) return WordAt(at + 4 + 2 * static_cast<std::size_t>(x));
        x -= count;
        at += 4 + 2 * std::size_t{count};
    }
}
