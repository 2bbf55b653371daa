// Test-data writer for multis.
#include "support/datagen/Multi.h"

#include "support/datagen/Art.h"

namespace datagen {

namespace {

// Packs multi components into 12-byte records and builds the sample house and ship, along with art
// and tile data for the tiles they use. Both public encoders share one record writer and differ
// only in byte order, so a change to the layout reaches both forms. Writing the sample runs from
// the spec lists through the little-endian encoder into the indexed files, while the art and tile
// data are only returned as lists.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v, bool big) {
    if (big) {
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    } else {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v, bool big) {
    // The shift picks the byte to write: i = 0 to 3 gives 24, 16, 8, 0 for big-endian and 0, 8,
    // 16, 24 for little-endian.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (big ? 24 - 8 * i : 8 * i)));
}

std::vector<std::uint8_t> Encode(std::span<const MultiRecordSpec> records, bool big) {
    std::vector<std::uint8_t> out;
    out.reserve(records.size() * 12);
    for (const MultiRecordSpec& r : records) {
        Put16(out, r.graphic, big);
        // Signed offsets go out as two's complement: x = -2 becomes 0xFFFE, which is FE FF in
        // little-endian.
        Put16(out, static_cast<std::uint16_t>(r.x), big);
        Put16(out, static_cast<std::uint16_t>(r.y), big);
        Put16(out, static_cast<std::uint16_t>(r.z), big);
        Put32(out, r.flags, big);
    }
    return out;
}

Picture Block(std::int32_t w, std::int32_t h, std::uint16_t colour, std::uint16_t edge) {
    Picture p{w, h, std::vector<std::uint16_t>(static_cast<std::size_t>(w * h), colour)};
    // Only the outer one-pixel ring takes the edge colour, so a 6 x 40 block keeps a 4 x 38
    // middle.
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                p.pixels[static_cast<std::size_t>(y * w + x)] = edge;
    return p;
}

// A flat tile: the land diamond's outline as an item.
Picture Flat(std::uint16_t colour) {
    // Pixels outside the diamond keep the value 0.
    Picture p{44, 44, std::vector<std::uint16_t>(44 * 44, 0)};
    for (std::int32_t y = 0; y < 44; ++y)
        for (std::int32_t x = 0; x < 44; ++x)
            if (LandCovers(x, y)) p.pixels[static_cast<std::size_t>(y * 44 + x)] = colour;
    return p;
}

}  // namespace

std::vector<std::uint8_t> EncodeMultiRecords(std::span<const MultiRecordSpec> records) {
    return Encode(records, false);
}

std::vector<std::uint8_t> EncodeMultiRecordsBigEndian(std::span<const MultiRecordSpec> records) {
    return Encode(records, true);
}

IndexedFile WriteMultis(const Install& install, std::span<const MultiSpec> multis) {
    std::vector<Item> items;
    items.reserve(multis.size());
    for (const MultiSpec& m : multis) items.push_back({m.number, EncodeMultiRecords(m.records), 0});
    return WriteIndexed(install, kFileMultiIdx, items);
}

std::vector<MultiRecordSpec> SampleHouse() {
    using namespace multi;
    // The list comes to 31 records: 1 sign post, 16 floor, 4 + 3 wall, 1 door, 4 roof and 2
    // hidden.
    std::vector<MultiRecordSpec> r;
    r.push_back({kSignPost, 0, 0, 0, 0});  // the item itself
    for (std::int16_t y = -1; y <= 2; ++y)
        for (std::int16_t x = -1; x <= 2; ++x) r.push_back({kFloor, x, y, 0, 1});
    for (std::int16_t x = -1; x <= 2; ++x) r.push_back({kWallAlongX, x, -2, 0, 1});
    // The wall leaves out y = 1 because the door stands there; move the gap and the door record
    // together.
    for (std::int16_t y = -1; y <= 2; ++y)
        if (y != 1) r.push_back({kWallAlongY, -2, y, 0, 1});
    r.push_back({kDoor, -2, 1, 0, 1});
    for (std::int16_t y = 0; y <= 1; ++y)
        for (std::int16_t x = 0; x <= 1; ++x) r.push_back({kRoof, x, y, 20, 1});
    r.push_back({kHidden, 1, 1, 0, 0});
    r.push_back({kHidden, 2, 2, 0, 2});
    return r;
}

std::vector<MultiRecordSpec> SampleShip() {
    std::vector<MultiRecordSpec> r;
    r.push_back({multi::kSignPost, 0, 0, 0, 0});
    // The cap leaves room for record 0: a tile is added while the list holds at most 300 records,
    // so it ends at 301. The 30 rows of 10 reach that exactly, so a larger hull also needs a
    // larger kShipRecords.
    for (std::int16_t y = -15; y < 15 && r.size() <= static_cast<std::size_t>(multi::kShipRecords); ++y)
        for (std::int16_t x = -5; x < 5 && r.size() <= static_cast<std::size_t>(multi::kShipRecords); ++x)
            r.push_back({multi::kFloor, x, y, 0, 1});
    return r;
}

std::vector<MultiSpec> SampleMultis() {
    return {{multi::kHouse, SampleHouse()}, {multi::kShip, SampleShip()}};
}

std::vector<Item> MultiArtItems() {
    using namespace multi;
    // Item art is numbered from 0x4000 up, so the sign post, graphic 2968, is art 19352.
    constexpr std::int32_t kItem = 0x4000;
    return {
        {kItem + kSignPost, EncodeRleArt(Block(6, 40, Rgb555(14, 9, 4), Rgb555(8, 5, 2))), 0},
        {kItem + kDoor, EncodeRleArt(Block(22, 44, Rgb555(20, 13, 5), Rgb555(10, 6, 2))), 0},
        {kItem + kRoof, EncodeRleArt(Flat(Rgb555(8, 10, 24))), 0},
        {kItem + kFloor, EncodeRleArt(Flat(Rgb555(22, 18, 12))), 0},
        {kItem + kHidden, EncodeRleArt(Block(10, 10, Rgb555(31, 0, 31), Rgb555(31, 0, 31))), 0},
    };
}

std::vector<StaticTileRecord> MultiStaticTiles() {
    using namespace multi;
    // Tile records take the bare graphic number, without the 0x4000 that the art numbers add.
    return {{kSignPost, 0, 255, 0, 0, 0, 0, 0, 10, "sign post"},
            {kDoor, 0x40, 255, 0, 0, 0, 0, 0, 20, "door"},
            {kRoof, 0, 255, 0, 0, 0, 0, 0, 1, "roof"},
            {kFloor, 0, 255, 0, 0, 0, 0, 0, 0, "floor"},
            {kHidden, 0, 255, 0, 0, 0, 0, 0, 1, "hidden"}};
}

void WriteSampleMultis(const Install& install) {
    const std::vector<MultiSpec> multis = SampleMultis();
    WriteMultis(install, multis);
}

}  // namespace datagen
