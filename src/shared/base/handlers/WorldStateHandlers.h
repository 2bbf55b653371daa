// The handlers of the login confirmation and of the state of the game as a whole: the server
// area, global light, season, the death screen, feature flags, the map-block check, the
// version requests, and the packets accepted and ignored.
#pragma once

#include <cstdint>

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/PacketWriter.h"

// The version text the client answers 0xBD and 0xBE with.
inline constexpr const char kClientVersion[] = "2.0.9";

// What these handlers keep until the lighting and the seasons own it.
struct WorldStateData {
    std::int32_t globalLight = 0;    // the overall light level the server set
    std::int32_t personalLight = 0;  // the sum of the personal lights
    // A season of 4 is taken only while this is set.
    bool season4Allowed = false;
};
WorldStateData& WorldState();
void ResetWorldState();

// 0xBD  length u16 | version text, zero-terminated
velmor::Result<Packet> BuildVersionPacket();
// 0xBE  length u16 | value u32 | version text, zero-terminated
velmor::Result<Packet> BuildVersionEchoPacket(std::uint32_t value);

// 0x1B  serial u32 | u32 | body u16 | x u16 | y u16 | z u16 | direction u8 | area u8 | u32 |
//       area x u16 | area y u16 | area width u16 | area height u16 | 6 bytes
velmor::Status HandleLoginConfirmPacket(PacketContext& context, velmor::ByteReader body);
// 0x76  x u16 | y u16 | z u16 | area u8 | area x u16 | area y u16 | area width u16 | area height u16
velmor::Status HandleServerChangePacket(PacketContext& context, velmor::ByteReader body);
// 0x4F  level u8
velmor::Status HandleGlobalLightPacket(PacketContext& context, velmor::ByteReader body);
// 0xBC  season u8 | sound flag u8
velmor::Status HandleSeasonPacket(PacketContext& context, velmor::ByteReader body);
// 0x2C  action u8
velmor::Status HandleDeathScreenPacket(PacketContext& context, velmor::ByteReader body);
// 0xB9  flags u16
velmor::Status HandleFeaturesPacket(PacketContext& context, velmor::ByteReader body);
// 0xC6  (no fields)
velmor::Status HandleMapCheckOnPacket(PacketContext& context, velmor::ByteReader body);
// 0xBD  length u16 | anything
velmor::Status HandleVersionRequestPacket(PacketContext& context, velmor::ByteReader body);
// 0xBE  length u16 | value u32 | anything
velmor::Status HandleVersionEchoPacket(PacketContext& context, velmor::ByteReader body);
// 0xBB  id u32 | id u32
velmor::Status HandleMessengerIdPacket(PacketContext& context, velmor::ByteReader body);
// 0xC9, 0xCA  u8 | value u32
velmor::Status HandleIgnoredValuePacket(PacketContext& context, velmor::ByteReader body);
// 0x5C  u8
velmor::Status HandleEditIgnoredPacket(PacketContext& context, velmor::ByteReader body);
