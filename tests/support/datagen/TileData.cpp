// Test-data writer for tile data and animated art.
#include "TileData.h"

#include "Animations.h"

#include <algorithm>
#include <stdexcept>

#include "core/ByteReader.h"

namespace datagen {

namespace {

// Builds both tile files as zero-filled images and copies encoded records to computed offsets, so
// tiles without a record stay zero. Records are stored in groups with 4 leading bytes, which
// nothing here fills: 4 + 32 * 26 = 836 for land, 4 + 32 * 37 = 1188 for statics and 4 + 8 * 68 =
// 548 for animation rows. A change to a record's size must be carried into these constants, the
// offset functions and the file sizes in the header.
constexpr std::size_t kLandGroup = 836, kStaticGroup = 1188, kAnimGroup = 548;

// Always emits 20 bytes, cut or zero-padded, because the offsets depend on fixed record sizes.
void Name(velmor::ByteWriter& writer, const std::string& name) {
    const std::size_t n = std::min<std::size_t>(name.size(), 20);
    writer.text(std::string_view(name).substr(0, n));
    writer.zeros(20 - n);
}

// Must run before a number is converted to unsigned, where a negative one would become a huge
// offset. The limit matches the files: 512 * 32 = 2048 * 8 = 0x4000.
void CheckTile(std::int32_t tile) {
    if (tile < 0 || tile >= 0x4000) throw std::runtime_error("datagen: tile number outside 0..0x3FFF");
}

// Overwrites in place without growing the file or checking its bounds, so the file must already
// have its full size and the offset must come from a checked tile number.
void Put(std::vector<std::uint8_t>& file, std::size_t at, const std::vector<std::uint8_t>& bytes) {
    std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::vector<std::uint8_t> EncodeLandTileRecord(const LandTileRecord& r) {
    velmor::ByteWriter w;
    w.u32le(r.flags);
    w.u16le(r.texture);
    Name(w, r.name);
    return w.take();
}

std::vector<std::uint8_t> EncodeStaticTileRecord(const StaticTileRecord& r) {
    velmor::ByteWriter w;
    w.u32le(r.flags);
    w.u8(r.weight);
    w.u8(r.quality);
    w.u32le(r.value);
    w.u16le(r.animation);
    w.u16le(r.hue);
    w.u16le(r.light);
    w.u8(r.height);
    Name(w, r.name);
    return w.take();
}

// Always writes 64 offset bytes: missing ones are 0, those past 64 are dropped, and -1 is stored
// as 0xFF. The four single-byte fields bring the row to 68 bytes.
std::vector<std::uint8_t> EncodeAnimDataRecord(const AnimDataRecord& r) {
    velmor::ByteWriter w;
    for (std::size_t i = 0; i < 64; ++i)
        w.u8(i < r.offsets.size() ? static_cast<std::uint8_t>(r.offsets[i]) : std::uint8_t{0});
    w.u8(r.currentFrame);
    w.u8(r.frameCount);
    w.u8(r.interval);
    w.u8(r.startDelay);
    return w.take();
}

// Tile 33 is the second record of the second group: 836 + 4 + 26 = 866. Throws for a tile out of
// range.
std::size_t LandTileOffset(std::int32_t tile) {
    CheckTile(tile);
    const auto n = static_cast<std::size_t>(tile);
    return (n / 32) * kLandGroup + 4 + (n % 32) * 26;
}

// The statics start after all 512 land groups, at byte 428032. Static 33 is therefore at 428032 +
// 1188 + 4 + 37 = 429261.
std::size_t StaticTileOffset(std::int32_t tile) {
    CheckTile(tile);
    const auto n = static_cast<std::size_t>(tile);
    return 512 * kLandGroup + (n / 32) * kStaticGroup + 4 + (n % 32) * 37;
}

// Groups hold 8 rows here, not 32. Graphic 2842 is row 2 of group 355, at 355 * 548 + 4 + 2 * 68 =
// 194680.
std::size_t AnimDataOffset(std::int32_t graphic) {
    CheckTile(graphic);
    const auto n = static_cast<std::size_t>(graphic);
    return (n / 8) * kAnimGroup + 4 + (n % 8) * 68;
}

// Records may come in any order; if two share a tile number, the later one replaces the earlier.
// An out-of-range tile throws, so no file is written by WriteTileData.
std::vector<std::uint8_t> BuildTileData(const std::vector<LandTileRecord>& land,
                                        const std::vector<StaticTileRecord>& statics) {
    std::vector<std::uint8_t> file(kTileDataSize, 0);
    for (const LandTileRecord& r : land) Put(file, LandTileOffset(r.tile), EncodeLandTileRecord(r));
    for (const StaticTileRecord& r : statics) Put(file, StaticTileOffset(r.tile), EncodeStaticTileRecord(r));
    return file;
}

std::vector<std::uint8_t> BuildAnimData(const std::vector<AnimDataRecord>& rows) {
    std::vector<std::uint8_t> file(kAnimDataSize, 0);
    for (const AnimDataRecord& r : rows) Put(file, AnimDataOffset(r.graphic), EncodeAnimDataRecord(r));
    return file;
}

void WriteTileData(const Install& install, const std::vector<LandTileRecord>& land,
                   const std::vector<StaticTileRecord>& statics) {
    install.writeFile("tiledata.mul", BuildTileData(land, statics));
}

void WriteAnimData(const Install& install, const std::vector<AnimDataRecord>& rows) {
    install.writeFile("animdata.mul", BuildAnimData(rows));
}

std::vector<LandTileRecord> SampleLandTiles() {
    return {{0, 0, 0, "grass"}, {1, 0, 0, "sand"}, {2, 0x40 | 0x80, 1, "water"}};
}

// The entries are filled by position, so inserting or reordering fields in StaticTileRecord means
// changing every row.
std::vector<StaticTileRecord> SampleStaticTiles() {
    using namespace sample;
    // Flags: 0x4000 "a ", 0x8000 "an ", both "the "; 0x800 stackable; 0x200000 container;
    // 0x100000 map item; 0x800000 light; 0x1000000 animated; 0x20000 foliage; 0x400 bridge.
    std::vector<StaticTileRecord> tiles{
        {1, 0, 255, 0, 0, 0, 0, 0, 0, "nodraw"},
        {kLeaf, 0x4000 | 0x800, 1, 0, 0, 0, 0, 0, 1, "lea%ves/f%"},
        {3, 0x4000, 1, 0, 0, 0, 0, 0, 0, "blood"},
        {kColumn, 0x40 | 0x4000, 255, 0, 0, 0, 0, 0, 20, "column"},
        {kGoldCoin, 0x800 | 0x4000, 0, 0, 0, 0, 0, 0, 0, "gold coin%s%"},
        {kApple, 0x800 | 0x8000, 1, 0, 0, 0, 0, 0, 1, "apple%s%"},
        {kBackpack, 0x200000 | 0x4000, 3, 21, 0, 0, 0, 0, 4, "backpack"},
        {kChest, 0x200000 | 0xC000, 25, 0, 0, 0, 0, 0, 6, "chest"},
        {kMap, 0x100000 | 0x4000, 1, 0, 0, 0, 0, 0, 0, "map"},
        {kLantern, 0x800000 | 0x4000, 2, 1, 0, 0, 0, 29, 2, "lantern"},
        {kTree, 0x20000 | 0x40 | 0x4000, 255, 0, 0, 0, 0, 0, 20, "tree"},
        {kLampPost, 0x1000000 | 0x800000 | 0x4000, 255, 2, 0, 0, 0, 2, 20, "lamp post"},
        {kBridge, 0x400 | 0x200, 255, 0, 0, 0, 0, 0, 10, "bridge"},
    };
    // Added last, so an equipment record wins over one above with the same tile number.
    for (StaticTileRecord& record : SampleEquipmentTiles()) tiles.push_back(std::move(record));
    return tiles;
}

// Belongs with the kLampPost entry in SampleStaticTiles, which carries the animated flag; move
// both if the graphic changes.
std::vector<AnimDataRecord> SampleAnimData() {
    // The lamp post flickers through three frames, one every four world steps.
    return {{sample::kLampPost, {0, 1, 2}, 0, 3, 4, 0}};
}

void WriteSampleTileData(const Install& install) {
    WriteTileData(install, SampleLandTiles(), SampleStaticTiles());
}

void WriteSampleAnimData(const Install& install) {
    WriteAnimData(install, SampleAnimData());
}

}  // namespace datagen
