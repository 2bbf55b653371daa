// Test-data writer for the map, statics and texture files.
#include "support/datagen/Map.h"

#include <stdexcept>

#include "core/ByteReader.h"

namespace datagen {

// Holds a map as 8 x 8 blocks of cells, kept only where a cell was set, plus a list of statics,
// and encodes both into bytes keyed by block number. The writers turn a block number into a file
// position by multiplying it with the fixed record size, 196 bytes for the map and 12 for the
// statics index, so block numbering and record sizes must stay in step. Textures take a separate
// path: pixels are made or given, encoded, and passed on as indexed items.
MapDescription::MapDescription(std::int32_t width, std::int32_t height) : m_width(width), m_height(height) {}

void MapDescription::SetCell(std::int32_t x, std::int32_t y, std::uint16_t tile, std::int8_t z) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) throw std::invalid_argument("cell outside the map");
    // Indexing creates the block on first use with 64 default cells, so one set cell makes the
    // whole block part of the output. Blocks are numbered down the columns: at the default size,
    // cell (10, 20) is in block 1 * 512 + 2 = 514, at place 4 * 8 + 2 = 34.
    m_blocks[BlockOf(x, y)][static_cast<std::size_t>((y % 8) * 8 + x % 8)] = {tile, z};
}

MapCellSpec MapDescription::Cell(std::int32_t x, std::int32_t y) const {
    // A lookup that creates nothing, so reading a cell does not add its block to the encoded map.
    // Coordinates are not checked here as they are in SetCell; the caller keeps them inside the
    // map.
    const auto it = m_blocks.find(BlockOf(x, y));
    if (it == m_blocks.end()) return {};
    return it->second[static_cast<std::size_t>((y % 8) * 8 + x % 8)];
}

std::vector<std::uint8_t> EncodeMapBlock(const std::array<MapCellSpec, 64>& cells) {
    velmor::ByteWriter out;
    // Four header bytes and 64 cells of 3 bytes make the 196 that WriteMap uses as its step.
    out.u32le(0);
    for (const MapCellSpec& cell : cells) {
        out.u16le(cell.tile);
        out.u8(static_cast<std::uint8_t>(cell.z));
    }
    return out.take();
}

std::vector<std::uint8_t> EncodeStaticRecord(std::uint16_t graphic, std::uint8_t x, std::uint8_t y,
                                             std::int8_t z, std::uint16_t hue) {
    velmor::ByteWriter out;
    out.u16le(graphic);
    out.u8(x);
    out.u8(y);
    out.u8(static_cast<std::uint8_t>(z));
    out.u16le(hue);
    return out.take();
}

std::map<std::int32_t, std::vector<std::uint8_t>> MapDescription::EncodeBlocks() const {
    std::map<std::int32_t, std::vector<std::uint8_t>> blocks;
    for (const auto& [number, cells] : m_blocks) blocks[number] = EncodeMapBlock(cells);
    return blocks;
}

std::map<std::int32_t, std::vector<std::uint8_t>> MapDescription::EncodeStatics() const {
    std::map<std::int32_t, std::vector<std::uint8_t>> items;
    for (const StaticSpec& s : m_statics) {
        // AddStatic accepts any position, so the check falls here, before the division into
        // blocks.
        if (s.x < 0 || s.y < 0 || s.x >= m_width || s.y >= m_height)
            throw std::invalid_argument("static outside the map");
        const auto record = EncodeStaticRecord(s.graphic, static_cast<std::uint8_t>(s.x % 8),
                                               static_cast<std::uint8_t>(s.y % 8), s.z, s.hue);
        auto& item = items[BlockOf(s.x, s.y)];
        // Records of one block stay in the order in which the statics were added.
        item.insert(item.end(), record.begin(), record.end());
    }
    return items;
}

void WriteStaticsItems(const Install& install, std::int32_t blockCount,
                       const std::map<std::int32_t, std::vector<std::uint8_t>>& items) {
    std::vector<Install::Piece> index;
    std::vector<std::uint8_t> data;
    for (const auto& [number, bytes] : items) {
        velmor::ByteWriter record;
        // The offset is read before this block's bytes are appended. If the first item holds two
        // records, the second starts at 14.
        record.u32le(static_cast<std::uint32_t>(data.size()));
        record.u32le(static_cast<std::uint32_t>(bytes.size()));
        record.u32le(0);
        index.push_back({static_cast<std::uint64_t>(number) * 12, record.take()});
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    if (data.empty()) data.push_back(0);  // a file of 0 bytes cannot be mapped
    install.writeSparse("staidx0.mul", static_cast<std::uint64_t>(blockCount) * 12, index);
    install.writeFile("statics0.mul", data);
}

void WriteMap(const Install& install, const MapDescription& map) {
    std::vector<Install::Piece> pieces;
    for (auto& [number, bytes] : map.EncodeBlocks())
        pieces.push_back({static_cast<std::uint64_t>(number) * 196, bytes});
    install.writeSparse("map0.mul", static_cast<std::uint64_t>(map.BlockCount()) * 196, pieces);
    WriteStaticsItems(install, map.BlockCount(), map.EncodeStatics());
}

std::vector<std::uint8_t> EncodeTexture(const Texture& texture) {
    velmor::ByteWriter out;
    for (std::uint16_t p : texture.pixels) out.u16le(p);
    return out.take();
}

Texture CheckTexture(std::int32_t number, std::int32_t side, std::uint16_t light, std::uint16_t dark) {
    Texture t{number, side, std::vector<std::uint16_t>(static_cast<std::size_t>(side * side))};
    const std::int32_t cell = side / 8;
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = 0; x < side; ++x) {
            // The frame wins over the checks. Inside it, with side 64 and checks of 8 pixels,
            // pixel (10, 3) gives 1 + 0, odd, hence light, and (10, 10) gives 2, hence dark. A
            // side below 8 would make the check size 0 and divide by it.
            const bool frame = x == 0 || y == 0 || x == side - 1 || y == side - 1;
            t.pixels[static_cast<std::size_t>(y * side + x)] =
                frame ? Rgb555(31, 31, 24) : ((x / cell + y / cell) % 2 ? light : dark);
        }
    return t;
}

Texture StripeTexture(std::int32_t number, std::int32_t side, std::uint16_t light, std::uint16_t dark) {
    Texture t{number, side, std::vector<std::uint16_t>(static_cast<std::size_t>(side * side))};
    const std::int32_t width = side / 8;
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = 0; x < side; ++x)
            t.pixels[static_cast<std::size_t>(y * side + x)] = ((x + y) / width) % 2 ? light : dark;
    return t;
}

void WriteTextures(const Install& install, const std::vector<Texture>& textures) {
    std::vector<Item> items;
    for (const Texture& t : textures) {
        // The check runs before anything is written, so one texture of another size leaves the
        // install untouched by this call.
        if (t.side != 64 && t.side != 128) throw std::invalid_argument("textures are 64 or 128 pixels wide");
        items.push_back({t.number, EncodeTexture(t), t.side == 128 ? 1 : 0});
    }
    WriteTextureItems(install, items);
}

void WriteTextureItems(const Install& install, const std::vector<Item>& items) {
    WriteIndexed(install, kFileTexIdx, items);
}

}  // namespace datagen
