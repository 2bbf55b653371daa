// ServerArt: checking and sizing art the server sent before it is stored.
#include "shared/base/render/ServerArt.h"

#include <algorithm>
#include <string>

#include "core/ByteReader.h"
#include "shared/base/render/LandArt.h"
#include "shared/base/render/SkipDrawHandler.h"

namespace {
constexpr std::size_t kLandArtStored = 2048;
constexpr std::size_t kLandArtBytes = 2 * LandArt::kPixelCount;
}  // namespace

// Land art (ids below kItemArtBase): 1012 u16 pixels, stored in a 2048-byte item, the rest zero.
// Item art:  u32 run bytes | u16 width | u16 height | u16 row table[height] | run bytes
// so the item is 8 + 2 x height + run bytes long; whatever follows it is not stored.
velmor::Result<std::vector<std::uint8_t>> ServerArtToStore(std::span<const std::uint8_t> data,
                                                           std::int32_t artId) {
    velmor::ByteReader reader(data);
    if (artId < static_cast<std::int32_t>(kItemArtBase)) {
        if (data.size() < kLandArtBytes)
            return velmor::MakeError("land art of " + std::to_string(data.size()) +
                                     " bytes, fewer than 2024");
        const auto pixels = TRY(reader.readBytes(std::min(reader.remaining(), kLandArtStored)));
        std::vector<std::uint8_t> stored(kLandArtStored, 0);
        std::copy(pixels.begin(), pixels.end(), stored.begin());
        return stored;
    }
    // The size comes from the item's own header, so it is held against what arrived.
    velmor::ByteReader header = reader;
    const auto runBytes = header.readU32LE();
    const bool widthRead = header.skip(2).ok();
    const auto height = header.readU16LE();
    if (!runBytes || !widthRead || !height)
        return velmor::MakeError("art of " + std::to_string(data.size()) + " bytes has no header");
    const std::uint64_t size = std::uint64_t{*runBytes} + 2 * std::uint64_t{*height} + 8;
    if (size > reader.remaining())
        return velmor::MakeError("art claims " + std::to_string(size) + " bytes but " +
                                 std::to_string(data.size()) + " arrived");
    const auto item = TRY(reader.readBytes(static_cast<std::size_t>(size)));
    return std::vector<std::uint8_t>(item.begin(), item.end());
}
