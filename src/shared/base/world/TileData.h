// Tile data: the land and static records of "tiledata.mul" held in memory, the reader that
// fills them from the file's bytes and the encoders of the records the in-place editor writes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/Result.h"

// The static tile-data flags that the object code reads.
namespace StaticFlag {
constexpr std::uint32_t Background = 0x1;
constexpr std::uint32_t Translucent = 0x8;
constexpr std::uint32_t Blocks = 0x40;
constexpr std::uint32_t Bridge = 0x400;
constexpr std::uint32_t Stackable = 0x800;
constexpr std::uint32_t ArticleA = 0x4000;
constexpr std::uint32_t ArticleAn = 0x8000;
constexpr std::uint32_t ArticleMask = 0xC000;
constexpr std::uint32_t GodOnly = 0x10000;
constexpr std::uint32_t Foliage = 0x20000;
constexpr std::uint32_t PartialHue = 0x40000;
constexpr std::uint32_t MapItem = 0x100000;
constexpr std::uint32_t Container = 0x200000;
constexpr std::uint32_t LightSource = 0x800000;
constexpr std::uint32_t Animated = 0x1000000;
// A change of either bit rebuilds the light-source and animated-art lists.
constexpr std::uint32_t ListBits = LightSource | Animated;
}  // namespace StaticFlag

constexpr std::int32_t kTileCount = 0x4000;
constexpr std::int32_t kTileNameLength = 20;
constexpr std::int32_t kRecordsPerGroup = 32;
constexpr std::int32_t kLandGroups = 512;
constexpr std::int32_t kLandRecordSize = 26;
constexpr std::int32_t kStaticRecordSize = 37;
constexpr std::int32_t kLandGroupSize = 4 + kRecordsPerGroup * kLandRecordSize;      // 836
constexpr std::int32_t kStaticGroupSize = 4 + kRecordsPerGroup * kStaticRecordSize;  // 1188
constexpr std::int64_t kStaticPartOffset = std::int64_t{kLandGroups} * kLandGroupSize;
constexpr std::int64_t kTileDataFileSize = kStaticPartOffset + std::int64_t{kLandGroups} * kStaticGroupSize;

struct LandTileData {
    std::uint32_t flags = 0;
    std::uint16_t texture = 0;
    std::array<char, kTileNameLength> name{};  // not terminated when all 20 bytes are used
};

struct StaticTileData {
    std::uint32_t flags = 0;
    std::uint8_t weight = 0;
    std::uint8_t quality = 0;
    std::uint32_t value = 0;
    std::uint16_t animation = 0;
    std::uint16_t hue = 0;
    std::uint16_t light = 0;
    std::uint8_t height = 0;
    std::array<char, kTileNameLength> name{};
};

struct TileDataTables {
    std::vector<LandTileData> land = std::vector<LandTileData>(kTileCount);
    std::vector<StaticTileData> statics = std::vector<StaticTileData>(kTileCount);
};

// Fills both tables from the bytes of "tiledata.mul":
//   land:    512 groups of { u32 header | 32 x { u32 flags | u16 texture | char name[20] } }
//   statics: 512 groups of { u32 header | 32 x { u32 flags | u8 weight | u8 quality | u32 value |
//            u16 animation | u16 hue | u16 light | u8 height | char name[20] } }
// little-endian and packed. Every record starts zeroed, so a short file leaves the records it
// does not reach all zero; the number of whole records read (land then static) is returned.
std::int32_t ReadTileData(std::span<const std::uint8_t> bytes, TileDataTables& tables);

// One record in its stored form (26 and 37 bytes), and the reverse.
std::vector<std::uint8_t> EncodeLandTileData(const LandTileData& record);
std::vector<std::uint8_t> EncodeStaticTileData(const StaticTileData& record);
velmor::Result<LandTileData> DecodeLandTileData(std::span<const std::uint8_t> bytes);
velmor::Result<StaticTileData> DecodeStaticTileData(std::span<const std::uint8_t> bytes);

// The tables the object manager keeps from start-up to exit.
TileDataTables& TileData();
// The record of a tile number; any number outside 0..0x3FFF (a graphic plus a negative or
// large increment) reads an all-zero record, never another tile's.
const StaticTileData& StaticTileAt(std::int32_t tile);
const LandTileData& LandTileAt(std::int32_t tile);
std::uint32_t StaticTileFlags(std::int32_t tile);
