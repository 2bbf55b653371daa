// The edit server's data packets, acted on only with "EditServer" set: tile data, art, multis
// and skills are stored as patches of the local data files; statics, map blocks and hues are
// checked and dropped; the rest, and the region packet, are read and dropped.
#pragma once

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"

velmor::Status HandleEditVersionsPacket(PacketContext& context, velmor::ByteReader body);  // 0x3E
// 0x3F  block u32 | count u32 | u32 | count statics of 7 bytes
velmor::Status HandleEditStaticsPacket(PacketContext& context, velmor::ByteReader body);
velmor::Status HandleEditMapBlockPacket(PacketContext& context, velmor::ByteReader body);  // 0x40
// 0x41  group u32 | header u32 | 32 land records of 26 bytes (group below 512) or 32 item
//       records of 37 bytes
velmor::Status HandleEditTileDataPacket(PacketContext& context, velmor::ByteReader body);
// 0x42  art id u32 | version u32 | flag i32 (-1: no data) | art data
velmor::Status HandleEditArtPacket(PacketContext& context, velmor::ByteReader body);
velmor::Status HandleEditAnimDataPacket(PacketContext& context, velmor::ByteReader body);  // 0x43
velmor::Status HandleEditHuesPacket(PacketContext& context, velmor::ByteReader body);      // 0x44
velmor::Status HandleEditValuePacket(PacketContext& context, velmor::ByteReader body);     // 0x45
// 0x92  multi u32 | version u32 | records of 12 bytes
velmor::Status HandleEditMultiPacket(PacketContext& context, velmor::ByteReader body);
// 0x94  skill u8 | version u32 | skill data
velmor::Status HandleEditSkillPacket(PacketContext& context, velmor::ByteReader body);
velmor::Status HandleRegionPacket(PacketContext& context, velmor::ByteReader body);  // 0x57

// The data files the multi and skill patches go to: index and data.
inline constexpr std::int32_t kMultiIndexFile = 13, kMultiDataFile = 14;
inline constexpr std::int32_t kSkillIndexFile = 15, kSkillDataFile = 16;
