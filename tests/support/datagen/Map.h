// Test-data writer for the map: "map0.mul" (written sparse at its full size, so only the blocks
// a test describes take disk space), the statics index and data per block, and the textures of
// stretched land ("texidx.mul", "texmaps.mul") of both sizes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "Art.h"
#include "IndexedFiles.h"
#include "Install.h"

namespace datagen {

struct MapCellSpec {
    std::uint16_t tile = 0;
    std::int8_t z = 0;
};

struct StaticSpec {
    std::int32_t x = 0, y = 0;  // map cell
    std::int8_t z = 0;
    std::uint16_t graphic = 0;
    std::uint16_t hue = 0;
};

// A map being described: cells by map cell and statics, for a map of width x height cells.
// Cells never set read as tile 0 at z 0.
class MapDescription {
public:
    explicit MapDescription(std::int32_t width = 6144, std::int32_t height = 4096);

    void SetCell(std::int32_t x, std::int32_t y, std::uint16_t tile, std::int8_t z);
    MapCellSpec Cell(std::int32_t x, std::int32_t y) const;
    void AddStatic(const StaticSpec& s) { m_statics.push_back(s); }

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    std::int32_t BlocksDown() const { return m_height / 8; }
    std::int32_t BlockCount() const { return (m_width / 8) * (m_height / 8); }
    std::int32_t BlockOf(std::int32_t x, std::int32_t y) const { return (x / 8) * BlocksDown() + y / 8; }

    // The 196 bytes of every block with a described cell, by block number.
    std::map<std::int32_t, std::vector<std::uint8_t>> EncodeBlocks() const;
    // The statics records of every block holding one, by block number (7 bytes a record).
    std::map<std::int32_t, std::vector<std::uint8_t>> EncodeStatics() const;

private:
    std::int32_t m_width, m_height;
    std::map<std::int32_t, std::array<MapCellSpec, 64>> m_blocks;
    std::vector<StaticSpec> m_statics;
};

// One map block: u32 header 0 | 64 x { u16 tile | i8 z }.
std::vector<std::uint8_t> EncodeMapBlock(const std::array<MapCellSpec, 64>& cells);
// One static record as stored: u16 graphic | u8 x | u8 y | i8 z | u16 hue (x, y in the block).
std::vector<std::uint8_t> EncodeStaticRecord(std::uint16_t graphic, std::uint8_t x, std::uint8_t y,
                                             std::int8_t z, std::uint16_t hue);

// "map0.mul" at its full size (sparse), "staidx0.mul" at its full size (sparse; blocks
// without statics read as empty items) and "statics0.mul".
void WriteMap(const Install& install, const MapDescription& map);
// The same with statics items given as raw bytes (for tests of broken items).
void WriteStaticsItems(const Install& install, std::int32_t blockCount,
                       const std::map<std::int32_t, std::vector<std::uint8_t>>& items);

// A texture: side x side pixels (64 or 128) and its size code as the index record's extra.
struct Texture {
    std::int32_t number = 0;  // 1..4095
    std::int32_t side = 64;
    std::vector<std::uint16_t> pixels;
};
std::vector<std::uint8_t> EncodeTexture(const Texture& texture);
// Patterns a person can tell apart in a picture: checks of two colours with a bright frame
// (so the corners of a stretched tile show), or diagonal stripes.
Texture CheckTexture(std::int32_t number, std::int32_t side, std::uint16_t light, std::uint16_t dark);
Texture StripeTexture(std::int32_t number, std::int32_t side, std::uint16_t light, std::uint16_t dark);
// Writes the texture files; the extra of each record is its size code (0: 64, 1: 128).
void WriteTextures(const Install& install, const std::vector<Texture>& textures);
// An item of the texture files written as given (broken ones for tests).
void WriteTextureItems(const Install& install, const std::vector<Item>& items);

}  // namespace datagen
