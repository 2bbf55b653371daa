// Readers of map and statics blocks.
#include "shared/base/world/MapBlocks.h"

#include <string>

#include "core/ByteReader.h"

velmor::Result<MapBlock> ReadMapBlock(std::span<const std::uint8_t> bytes) {
    // A longer span is accepted, but only its first 196 bytes are read: 4 of header, then 64 cells
    // of 3 bytes each.
    if (bytes.size() < kMapBlockSize)
        return velmor::MakeError("map block of " + std::to_string(bytes.size()) + " bytes, " +
                                 std::to_string(kMapBlockSize) + " needed");
    velmor::ByteReader reader(bytes.first(kMapBlockSize));
    MapBlock block;
    TRY(reader.skip(4));
    for (MapCell& cell : block.cells) {
        cell.tile = TRY(reader.readU16LE());
        cell.z = static_cast<std::int8_t>(TRY(reader.readU8()));
    }
    return block;
}

MapCell MapBlockCell(std::span<const std::uint8_t> bytes, std::int32_t cellX, std::int32_t cellY) {
    // Masking with 7 lets callers pass whole map coordinates: cell (10, 3) reads from 4 + 3 * (3 *
    // 8 + 2) = 82.
    const auto at = static_cast<std::size_t>(4 + 3 * ((cellY & 7) * 8 + (cellX & 7)));
    // A span too short for this cell gives tile 0 at z 0, so a caller that must tell this from
    // real data checks the size first.
    if (bytes.size() < at + 3) return {};
    return {static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8),
            static_cast<std::int8_t>(bytes[at + 2])};
}

StaticsBlock ReadStaticsBlock(std::span<const std::uint8_t> bytes) {
    StaticsBlock block;
    const std::size_t count = bytes.size() / kStaticRecordBytes;
    block.trailingBytes = bytes.size() % kStaticRecordBytes;
    block.records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<const std::uint8_t> r = bytes.subspan(i * kStaticRecordBytes, kStaticRecordBytes);
        StaticRecord record{static_cast<std::uint16_t>(r[0] | r[1] << 8), r[2], r[3],
                            static_cast<std::int8_t>(r[4]), static_cast<std::uint16_t>(r[5] | r[6] << 8)};
        // Such a record is counted but not kept, because adding the block's origin would put it in
        // a neighbouring block.
        if (record.x >= kBlockCells || record.y >= kBlockCells) {
            ++block.outsideRecords;
            continue;
        }
        block.records.push_back(record);
    }
    return block;
}
