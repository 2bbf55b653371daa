// Fuzz target: "tiledata.mul" read from hostile bytes, and the names of records whose 20 bytes
// are the input's (percent parts, no terminator), in the singular and the plural.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "shared/base/world/TileData.h"
#include "shared/base/world/objects.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    static TileDataTables tables;
    const std::int32_t read = ReadTileData(bytes, tables);
    if (read < 0 || read > 2 * kTileCount) std::abort();

    // The input laid out as static records from tile 0 on, then named.
    TileDataTables& held = TileData();
    ReadTileData({}, held);
    std::int32_t tile = 0;
    for (std::size_t at = 0; at + kStaticRecordSize <= size && tile < 64; at += kStaticRecordSize, ++tile) {
        auto record = DecodeStaticTileData(bytes.subspan(at, kStaticRecordSize));
        if (!record) std::abort();
        held.statics[static_cast<std::size_t>(tile)] = record.value();
        const std::string singular = GetTileName(tile, false), plural = GetTileName(tile, true);
        if (singular.size() > 24 || plural.size() > 20) std::abort();
    }
    return 0;
}
