// ArtItem: checking and reading run-length art items.
#include "shared/base/render/ArtItem.h"

#include <cstring>
#include <string>

#include "core/ByteReader.h"

velmor::Result<ArtItem> ArtItem::Parse(std::span<const std::uint8_t> bytes) {
    velmor::ByteReader reader(bytes);
    if (!reader.skip(4)) return velmor::MakeError("art item shorter than its header");
    auto width = reader.readU16LE();
    auto height = reader.readU16LE();
    if (!width || !height) return velmor::MakeError("art item shorter than its header");
    const std::size_t runData = 8 + 2 * std::size_t{*height};
    if (runData > bytes.size())
        return velmor::MakeError("row table of " + std::to_string(*height) + " rows runs past the item's " +
                                 std::to_string(bytes.size()) + " bytes");
    bool solid = true;
    for (std::uint32_t row = 0; row < *height; ++row) {
        const std::size_t entry = *reader.readU16LE();
        velmor::ByteReader runs(bytes);
        if (!runs.seek(runData + 2 * entry))
            return velmor::MakeError("row " + std::to_string(row) + " starts past the item");
        std::uint32_t column = 0;
        for (;;) {
            auto skip = runs.readU16LE();
            auto count = runs.readU16LE();
            if (!skip || !count)
                return velmor::MakeError("row " + std::to_string(row) + " has no end before the item's end");
            if (*count == 0) break;
            column += *skip;
            if (column + *count > *width)
                return velmor::MakeError("row " + std::to_string(row) + " has a run to column " +
                                         std::to_string(column + *count) + " past the width " +
                                         std::to_string(*width));
            if (runs.remaining() < 2 * std::size_t{*count})
                return velmor::MakeError("row " + std::to_string(row) + " has a run past the item's bytes");
            for (std::uint32_t i = 0; i < *count; ++i) solid = *runs.readU16LE() != 0 && solid;
            column += *count;
        }
    }
    ArtItem item;
    auto words = std::make_shared<std::vector<std::uint16_t>>((bytes.size() + 1) / 2, std::uint16_t{0});
    std::memcpy(words->data(), bytes.data(), bytes.size());
    item.m_bytes = {reinterpret_cast<const std::uint8_t*>(words->data()), bytes.size()};
    item.m_owner = std::move(words);
    item.m_width = *width;
    item.m_height = *height;
    item.m_solid = solid;
    return item;
}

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
