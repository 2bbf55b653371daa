// Test-data writer for multis: the 12-byte component records of "multi.mul" (little-endian)
// and of the multi-edit packet (big-endian), the files by multi number, and the sample's multis:
// a small house and a ship-sized multi, whose tiles have art and tile data.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "IndexedFiles.h"
#include "Install.h"
#include "TileData.h"

namespace datagen {

struct MultiRecordSpec {
    std::uint16_t graphic = 0;
    std::int16_t x = 0, y = 0, z = 0;
    std::uint32_t flags = 1;  // 1: a visible component
};

std::vector<std::uint8_t> EncodeMultiRecords(std::span<const MultiRecordSpec> records);
std::vector<std::uint8_t> EncodeMultiRecordsBigEndian(std::span<const MultiRecordSpec> records);

struct MultiSpec {
    std::int32_t number = 0;
    std::vector<MultiRecordSpec> records;
};
// "multi.idx"/"multi.mul" with the multis by number, replacing what was there.
IndexedFile WriteMultis(const Install& install, std::span<const MultiSpec> multis);

namespace multi {
constexpr std::int32_t kHouse = 1;
constexpr std::int32_t kShip = 2;
// The house's tiles.
constexpr std::uint16_t kSignPost = 2968;
constexpr std::uint16_t kWallAlongX = 600;  // the scene's walls
constexpr std::uint16_t kWallAlongY = 601;
constexpr std::uint16_t kDoor = 1663;
constexpr std::uint16_t kRoof = 1414;
constexpr std::uint16_t kFloor = 1301;
constexpr std::uint16_t kHidden = 1302;  // in records of flags 0 and 2 only
constexpr std::int32_t kShipRecords = 300;
}  // namespace multi

// The house: record 0 the sign post, then a 4 x 4 floor, walls on two sides, a door, a roof
// over the middle, and two hidden records (flags 0 and 2).
std::vector<MultiRecordSpec> SampleHouse();
// A ship-sized multi: a 10 x 30 hull.
std::vector<MultiRecordSpec> SampleShip();
std::vector<MultiSpec> SampleMultis();
// The art and tile data of the house's own tiles (the walls are the scene's).
std::vector<Item> MultiArtItems();
std::vector<StaticTileRecord> MultiStaticTiles();
void WriteSampleMultis(const Install& install);

}  // namespace datagen
