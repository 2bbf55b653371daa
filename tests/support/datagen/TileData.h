// Test-data writer for "tiledata.mul" (land and static tile records) and "animdata.mul" (the
// frame rows of animated art), always at their full sizes with zeros where a test gives no
// record, plus the sample install's records.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Install.h"

namespace datagen {

struct LandTileRecord {
    std::int32_t tile = 0;  // 0..0x3FFF
    std::uint32_t flags = 0;
    std::uint16_t texture = 0;
    std::string name;  // cut to 20 bytes; a name of 20 has no terminator
};

struct StaticTileRecord {
    std::int32_t tile = 0;  // 0..0x3FFF
    std::uint32_t flags = 0;
    std::uint8_t weight = 0, quality = 0;
    std::uint32_t value = 0;
    std::uint16_t animation = 0, hue = 0, light = 0;
    std::uint8_t height = 0;
    std::string name;
};

struct AnimDataRecord {
    std::int32_t graphic = 0;          // 0..0x3FFF
    std::vector<std::int8_t> offsets;  // up to 64 frame increments
    std::uint8_t currentFrame = 0, frameCount = 0, interval = 0, startDelay = 0;
};

constexpr std::size_t kTileDataSize = 1'036'288;  // 512 x 836 + 512 x 1188
constexpr std::size_t kAnimDataSize = 1'122'304;  // 2048 x 548

// One record in its stored form: 26 bytes of land, 37 of a static, 68 of an animation row.
std::vector<std::uint8_t> EncodeLandTileRecord(const LandTileRecord& record);
std::vector<std::uint8_t> EncodeStaticTileRecord(const StaticTileRecord& record);
std::vector<std::uint8_t> EncodeAnimDataRecord(const AnimDataRecord& record);
// The byte offset of a record inside its file.
std::size_t LandTileOffset(std::int32_t tile);
std::size_t StaticTileOffset(std::int32_t tile);
std::size_t AnimDataOffset(std::int32_t graphic);

// The whole files, for a test to cut or corrupt before writing.
std::vector<std::uint8_t> BuildTileData(const std::vector<LandTileRecord>& land,
                                        const std::vector<StaticTileRecord>& statics);
std::vector<std::uint8_t> BuildAnimData(const std::vector<AnimDataRecord>& rows);

void WriteTileData(const Install& install, const std::vector<LandTileRecord>& land,
                   const std::vector<StaticTileRecord>& statics);
void WriteAnimData(const Install& install, const std::vector<AnimDataRecord>& rows);

// The sample's tiles, by graphic.
namespace sample {
constexpr std::int32_t kLeaf = 2;         // "a lea%ves/f%": plural names with a singular part
constexpr std::int32_t kColumn = 4;       // a tall column, 20 high
constexpr std::int32_t kGoldCoin = 3821;  // stackable coin "gold coin%s%"
constexpr std::int32_t kApple = 2512;     // "an apple%s%", stackable
constexpr std::int32_t kBackpack = 3701;  // a container
constexpr std::int32_t kMap = 5355;       // a map item
constexpr std::int32_t kLantern = 2594;   // a light source
constexpr std::int32_t kTree = 3274;      // foliage
constexpr std::int32_t kLampPost = 2842;  // an animated light, three frames
constexpr std::int32_t kBridge = 1993;    // a bridge: surface at half height
constexpr std::int32_t kChest = 3648;     // "the chest": a container with the definite article
}  // namespace sample

std::vector<LandTileRecord> SampleLandTiles();
std::vector<StaticTileRecord> SampleStaticTiles();
std::vector<AnimDataRecord> SampleAnimData();
void WriteSampleTileData(const Install& install);
void WriteSampleAnimData(const Install& install);

}  // namespace datagen
