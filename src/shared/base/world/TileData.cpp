// Tile data: reading and encoding the records of "tiledata.mul".
#include "shared/base/world/TileData.h"

#include <algorithm>

#include "core/ByteReader.h"

namespace {

// Turns the packed bytes of the file into two in-memory tables, and single records into bytes and
// back. ReadTileData and the Decode functions share ReadLand and ReadStatic, while the Encode
// functions write the same fields in the same order, so a change to the layout has to be made on
// both sides. The tile lookups read the shared tables behind a range check and give zeros until
// ReadTileData has been run on the tables that TileData returns.
TileDataTables g_tables;
// The lookups return references, so the answer for an out-of-range tile has to be an object that
// outlives the call.
const StaticTileData kNoStatic{};
const LandTileData kNoLand{};

// Copies all 20 bytes as they are, so whatever follows a terminator survives a decode and encode.
velmor::Status ReadName(velmor::ByteReader& reader, std::array<char, kTileNameLength>& name) {
    auto bytes = reader.readBytes(kTileNameLength);
    if (!bytes) return bytes.error();
    std::copy(bytes.value().begin(), bytes.value().end(), reinterpret_cast<std::uint8_t*>(name.data()));
    return {};
}

velmor::Result<LandTileData> ReadLand(velmor::ByteReader& reader) {
    LandTileData record;
    record.flags = TRY(reader.readU32LE());
    record.texture = TRY(reader.readU16LE());
    TRY(ReadName(reader, record.name));
    return record;
}

velmor::Result<StaticTileData> ReadStatic(velmor::ByteReader& reader) {
    StaticTileData record;
    record.flags = TRY(reader.readU32LE());
    record.weight = TRY(reader.readU8());
    record.quality = TRY(reader.readU8());
    record.value = TRY(reader.readU32LE());
    record.animation = TRY(reader.readU16LE());
    record.hue = TRY(reader.readU16LE());
    record.light = TRY(reader.readU16LE());
    record.height = TRY(reader.readU8());
    TRY(ReadName(reader, record.name));
    return record;
}

void WriteName(velmor::ByteWriter& writer, const std::array<char, kTileNameLength>& name) {
    for (char c : name) writer.u8(static_cast<std::uint8_t>(c));
}

}  // namespace

std::int32_t ReadTileData(std::span<const std::uint8_t> bytes, TileDataTables& tables) {
    std::fill(tables.land.begin(), tables.land.end(), LandTileData{});
    std::fill(tables.statics.begin(), tables.statics.end(), StaticTileData{});
    velmor::ByteReader reader(bytes);
    std::int32_t read = 0;
    for (std::int32_t n = 0; n < kTileCount; ++n) {
        // Each group of 32 opens with a 4-byte header, skipped at n = 0, 32, 64 and so on and not
        // counted. For example, 866 bytes hold one full group (836), a header and one land record,
        // so 33 is returned.
        if (n % kRecordsPerGroup == 0 && !reader.skip(4)) return read;
        auto record = ReadLand(reader);
        if (!record) return read;
        tables.land[static_cast<std::size_t>(n)] = record.value();
        ++read;
    }
    // Reached only after all 16384 land records were read, so a result above 16384 means that
    // static records were read too.
    for (std::int32_t n = 0; n < kTileCount; ++n) {
        if (n % kRecordsPerGroup == 0 && !reader.skip(4)) return read;
        auto record = ReadStatic(reader);
        if (!record) return read;
        tables.statics[static_cast<std::size_t>(n)] = record.value();
        ++read;
    }
    return read;
}

std::vector<std::uint8_t> EncodeLandTileData(const LandTileData& record) {
    velmor::ByteWriter writer;
    writer.u32le(record.flags);
    writer.u16le(record.texture);
    WriteName(writer, record.name);
    return writer.take();
}

std::vector<std::uint8_t> EncodeStaticTileData(const StaticTileData& record) {
    velmor::ByteWriter writer;
    writer.u32le(record.flags);
    writer.u8(record.weight);
    writer.u8(record.quality);
    writer.u32le(record.value);
    writer.u16le(record.animation);
    writer.u16le(record.hue);
    writer.u16le(record.light);
    writer.u8(record.height);
    WriteName(writer, record.name);
    return writer.take();
}

velmor::Result<LandTileData> DecodeLandTileData(std::span<const std::uint8_t> bytes) {
    velmor::ByteReader reader(bytes);
    return ReadLand(reader);
}

velmor::Result<StaticTileData> DecodeStaticTileData(std::span<const std::uint8_t> bytes) {
    velmor::ByteReader reader(bytes);
    return ReadStatic(reader);
}

TileDataTables& TileData() {
    return g_tables;
}

const StaticTileData& StaticTileAt(std::int32_t tile) {
    if (tile < 0 || tile >= kTileCount) return kNoStatic;
    return g_tables.statics[static_cast<std::size_t>(tile)];
}

const LandTileData& LandTileAt(std::int32_t tile) {
    if (tile < 0 || tile >= kTileCount) return kNoLand;
    return g_tables.land[static_cast<std::size_t>(tile)];
}

std::uint32_t StaticTileFlags(std::int32_t tile) {
    return StaticTileAt(tile).flags;
}
