// Readers of the map files' blocks: the 8 x 8 cells of a "map0.mul" block and the static
// records of a statics block.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/Result.h"

constexpr std::int32_t kBlockCells = 8;
constexpr std::size_t kMapBlockSize = 196;
constexpr std::size_t kStaticRecordBytes = 7;

struct MapCell {
    std::uint16_t tile = 0;
    std::int8_t z = 0;
};

// A map block: u32 header (unused) | 64 x { u16 tile | i8 z }, little-endian, the cells in the
// order (y mod 8) * 8 + (x mod 8).
struct MapBlock {
    std::array<MapCell, 64> cells{};
    const MapCell& At(std::int32_t cellX, std::int32_t cellY) const {
        return cells[static_cast<std::size_t>((cellY & 7) * 8 + (cellX & 7))];
    }
};
velmor::Result<MapBlock> ReadMapBlock(std::span<const std::uint8_t> bytes);
// One cell straight from a block's bytes (at least kMapBlockSize of them).
MapCell MapBlockCell(std::span<const std::uint8_t> bytes, std::int32_t cellX, std::int32_t cellY);

// A static record: u16 graphic | u8 x | u8 y | i8 z | u16 hue, x and y within the block.
struct StaticRecord {
    std::uint16_t graphic = 0;
    std::uint8_t x = 0, y = 0;
    std::int8_t z = 0;
    std::uint16_t hue = 0;
};

struct StaticsBlock {
    std::vector<StaticRecord> records;  // the records that lie inside their block
    std::size_t trailingBytes = 0;      // bytes after the last whole record, dropped
    std::size_t outsideRecords = 0;     // records with x or y above 7, skipped
};
// Every whole record of a statics item; never fails (a short item just has fewer records).
StaticsBlock ReadStaticsBlock(std::span<const std::uint8_t> bytes);
