// The edit-server handlers.
#include "shared/base/handlers/EditHandlers.h"

#include <string>
#include <vector>

#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/world/ArtUpdate.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/Multi.h"

namespace {
// Turns an edit server's packets into patches of the client's local data. Handlers that store
// something first check the edit-server setting, then read big-endian fields in wire order, and a
// short read ends the handler before its store call. Tile data goes to CObjectManager, art to
// UpdateArtItem, and multis and skills to CDHDCache under a version number. Several handlers
// accept their packet without reading it.
constexpr std::size_t kStaticRecordSize = 7;
constexpr std::size_t kTileRecords = 32;
// Wire and file records have equal sizes, since only byte order changes: land is 4 + 2 + 20 = 26,
// an item 4 + 1 + 1 + 4 + 6 + 1 + 20 = 37.
constexpr std::size_t kLandRecordSize = 26, kItemRecordSize = 37;
constexpr std::int32_t kFirstItemGroup = 512, kGroupCount = 1024;
constexpr std::size_t kTileNameSize = 20;

bool EditServer() {
    return GetNetSettings().editServer;
}

// Appends the low byte first, so 0x12345678 becomes 78 56 34 12 whatever the host's byte order.
void PutU32LE(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU16LE(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// One tile-data record in the file's little-endian form.
velmor::Status ConvertTileRecord(velmor::ByteReader& body, bool land, std::vector<std::uint8_t>& out) {
    PutU32LE(out, TRY(body.readU32BE()));  // flags
    if (land) {
        PutU16LE(out, TRY(body.readU16BE()));  // texture
    } else {
        out.push_back(TRY(body.readU8()));  // weight
        out.push_back(TRY(body.readU8()));  // quality
        PutU32LE(out, TRY(body.readU32BE()));
        for (int i = 0; i < 3; ++i) PutU16LE(out, TRY(body.readU16BE()));
        out.push_back(TRY(body.readU8()));  // height
    }
    // The name is copied at its full fixed width, padding included, which keeps the following
    // record aligned.
    const auto name = TRY(body.readBytes(kTileNameSize));
    out.insert(out.end(), name.begin(), name.end());
    return {};
}
}  // namespace

velmor::Status HandleEditVersionsPacket(PacketContext&, velmor::ByteReader) {
    return {};
}

velmor::Status HandleEditStaticsPacket(PacketContext&, velmor::ByteReader body) {
    if (!EditServer()) return {};
    TRY(body.readU32BE());  // block
    const std::uint32_t count = TRY(body.readU32BE());
    TRY(body.readU32BE());
    // Widening the count keeps the product from wrapping: 613566757 records times 7 would come to
    // 3 in 32 bits.
    if (body.remaining() != std::uint64_t{count} * kStaticRecordSize)
        return velmor::MakeError(std::to_string(count) + " statics do not match the packet's length");
    // Nothing keeps an edited block yet: checked and dropped.
    return {};
}

velmor::Status HandleEditMapBlockPacket(PacketContext&, velmor::ByteReader) {
    return {};
}

velmor::Status HandleEditTileDataPacket(PacketContext&, velmor::ByteReader body) {
    if (!EditServer()) return {};
    const auto group = static_cast<std::int32_t>(TRY(body.readU32BE()));
    // A number of 0x80000000 or more turns negative in the cast, hence the lower bound.
    if (group < 0 || group >= kGroupCount)
        return velmor::MakeError("tile data group " + std::to_string(group));
    // Group 511 is the last land group and 512 the first item group.
    const bool land = group < kFirstItemGroup;
    const std::size_t recordSize = land ? kLandRecordSize : kItemRecordSize;
    // The exact size is required before converting: 4 + 32 * 26 = 836 bytes for land, 4 + 32 * 37
    // = 1188 for items.
    if (body.remaining() != 4 + kTileRecords * recordSize)
        return velmor::MakeError(std::string(land ? "land" : "item") + " tile data of " +
                                 std::to_string(body.remaining() + 7) + " bytes");
    std::vector<std::uint8_t> data;
    data.reserve(4 + kTileRecords * recordSize);
    PutU32LE(data, TRY(body.readU32BE()));  // the group header
    // All 32 records are converted into the local buffer before the manager gets it, so a failed
    // read installs nothing.
    for (std::size_t i = 0; i < kTileRecords; ++i) TRY(ConvertTileRecord(body, land, data));
    if (land)
        CObjectManager::SetLandTileData(group, data);
    else
        CObjectManager::SetItemTileData(group, data);
    return {};
}

velmor::Status HandleEditArtPacket(PacketContext&, velmor::ByteReader body) {
    if (!EditServer()) return {};
    const auto art = static_cast<std::int32_t>(TRY(body.readU32BE()));
    const auto version = static_cast<std::int32_t>(TRY(body.readU32BE()));
    const std::int32_t flag = TRY(body.readI32BE());
    const auto data = body.rest();
    // With flag -1 an empty span is passed and any bytes that follow are ignored; the flag itself
    // is still handed on.
    UpdateArtItem(flag == -1 ? std::span<const std::uint8_t>() : data, art, flag, version);
    return {};
}

velmor::Status HandleEditAnimDataPacket(PacketContext&, velmor::ByteReader) {
    return {};
}

velmor::Status HandleEditHuesPacket(PacketContext&, velmor::ByteReader) {
    return {};
}

velmor::Status HandleEditValuePacket(PacketContext&, velmor::ByteReader) {
    return {};
}

velmor::Status HandleEditMultiPacket(PacketContext&, velmor::ByteReader body) {
    if (!EditServer()) return {};
    const auto multi = static_cast<std::int32_t>(TRY(body.readU32BE()));
    const auto version = static_cast<std::int32_t>(TRY(body.readU32BE()));
    const auto records = body.rest();
    // Multi records need converting before storage, unlike skill data, which is stored as
    // received.
    const std::vector<std::uint8_t> converted = ConvertMultiRecords(records, records.size());
    CDHDCache::AddVersionedItem(kMultiIndexFile, kMultiDataFile, multi, version, converted);
    return {};
}

velmor::Status HandleEditSkillPacket(PacketContext&, velmor::ByteReader body) {
    if (!EditServer()) return {};
    const std::uint8_t skill = TRY(body.readU8());
    const auto version = static_cast<std::int32_t>(TRY(body.readU32BE()));
    CDHDCache::AddVersionedItem(kSkillIndexFile, kSkillDataFile, skill, version, body.rest());
    return {};
}

velmor::Status HandleRegionPacket(PacketContext&, velmor::ByteReader) {
    // Regions have no use in this client; the packet is framed by its length and dropped.
    return {};
}
