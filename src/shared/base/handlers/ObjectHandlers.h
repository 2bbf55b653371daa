// The handlers of the packets that create, move, equip, change and delete world objects and
// mobiles, answer the player's steps and carry hits, mana and stamina.
#pragma once

#include <cstdint>

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"

class CMobile;

// Layers a mobile has (0..29) and the equipment serials a corpse keeps (0..25); 25 is the mount.
constexpr std::uint8_t kMobileLayers = 30;
constexpr std::uint8_t kCorpseLayers = 26;
constexpr std::size_t kMaxCorpseEntries = 40;

// What these handlers keep until the drawing and the walking own it.
struct ObjectHandlerState {
    std::uint32_t combatant = 0;         // 0xAA; 0 none
    std::uint32_t autoFollowTarget = 0;  // 0x2F
};
ObjectHandlerState& ObjectHandlerData();
void ResetObjectHandlerData();

// The worn item placement of 0x78 and 0x2E: the item made (a container when its tile data says
// so) or taken out of the world, its hue set, and put on the layer between taking the mobile out
// of the draw list and putting it back. A serial that is a mobile, or the wearer, is skipped.
void PlaceWornItem(CMobile& mobile, std::uint32_t serial, std::uint16_t graphic, std::int8_t increment,
                   std::uint8_t layer, std::uint16_t hue);

// 0x1A  length u16 | serial u32 (bit 31: amount) | graphic u16 (bit 15: increment) | [increment u8] |
//       [amount u16] | x u16 (bit 15: direction) | y u16 (bit 15: hue, bit 14: flags) | [direction u8] |
//       z i8 | [hue u16] | [flags u8]
velmor::Status HandleWorldItemPacket(PacketContext& context, velmor::ByteReader body);
// 0x78  length u16 | serial u32 | body u16 | x u16 | y u16 | z i8 | direction u8 | hue u16 | flags u8 |
//       notoriety u8 | items: serial u32 (0 ends) | graphic u16 (bit 15: hue) | layer u8 | [hue u16]
velmor::Status HandleMobileIncomingPacket(PacketContext& context, velmor::ByteReader body);
// 0x77  serial u32 | body u16 | x u16 | y u16 | z i8 | direction u8 | hue u16 | flags u8 | notoriety u8
velmor::Status HandleMobileMovingPacket(PacketContext& context, velmor::ByteReader body);
// 0x20  serial u32 | body u16 | u8 | hue u16 | flags u8 | x u16 | y u16 | area u16 | direction u8 | z i8
velmor::Status HandlePlayerUpdatePacket(PacketContext& context, velmor::ByteReader body);
// 0x2E  item u32 | graphic u16 | increment u8 | layer u8 | mobile u32 | hue u16
velmor::Status HandleWornItemPacket(PacketContext& context, velmor::ByteReader body);
// 0x89  length u16 | corpse u32 | up to 40 x (layer u8 (0 ends) | item u32)
velmor::Status HandleCorpseEquipmentPacket(PacketContext& context, velmor::ByteReader body);
// 0x1D  serial u32
velmor::Status HandleDeleteObjectPacket(PacketContext& context, velmor::ByteReader body);
// 0x21  sequence u8 | x u16 | y u16 | direction u8 | z i8
velmor::Status HandleMoveRejectPacket(PacketContext& context, velmor::ByteReader body);
// 0x22  sequence u8 | notoriety u8
velmor::Status HandleMoveAckPacket(PacketContext& context, velmor::ByteReader body);
// 0x97  direction u8
velmor::Status HandleMovePlayerPacket(PacketContext& context, velmor::ByteReader body);
// 0x2D  serial u32 | max hits u16 | hits u16 | max mana u16 | mana u16 | max stamina u16 | stamina u16
velmor::Status HandleMobileAttributesPacket(PacketContext& context, velmor::ByteReader body);
// 0xA1, 0xA2, 0xA3  serial u32 | maximum u16 | current u16
velmor::Status HandleHitsPacket(PacketContext& context, velmor::ByteReader body);
velmor::Status HandleManaPacket(PacketContext& context, velmor::ByteReader body);
velmor::Status HandleStaminaPacket(PacketContext& context, velmor::ByteReader body);
// 0x2F  u8 | first u32 | followed u32
velmor::Status HandleAutoFollowTargetPacket(PacketContext& context, velmor::ByteReader body);
// 0xAA  serial u32 (0: none)
velmor::Status HandleCombatantPacket(PacketContext& context, velmor::ByteReader body);
// 0xAF  mobile u32 | corpse u32 | flag u32
velmor::Status HandleDisplayDeathPacket(PacketContext& context, velmor::ByteReader body);
// 0xC4  serial u32 (0xFFFFFFFF: every marked one) | flag u8
velmor::Status HandleMarkObjectPacket(PacketContext& context, velmor::ByteReader body);
