// The server's plain target request (0x6C) and the client's replies: the pick of a draw item
// under the cursor, and the cancel form that picks nothing.
#pragma once

#include <cstdint>

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"

class CDrawItem;

// What the last target was, for the macros' last-target actions.
enum class LastTargetKind : std::uint8_t { None = 0, Object = 1, Land = 2, Static = 3 };
struct LastTargetRecord {
    LastTargetKind kind = LastTargetKind::None;
    std::uint32_t serial = 0;
    std::uint16_t x = 0, y = 0;
    std::int16_t z = 0;
    std::uint16_t graphic = 0;
};
LastTargetRecord& LastTarget();

// The routine the world view calls with the draw item under the cursor when the player clicks
// while a request runs; null when none runs.
using TargetResponse = void (*)(CDrawItem* item);
TargetResponse InstalledTargetResponse();
// A cursor the client raises itself (an entry picking a mobile) gets its own routine.
void InstallTargetResponse(TargetResponse routine);

// Back to no request, no routine and no last target.
void ResetTargetHandlerData();

// 0x6C  type u8 | cursor id u32 | cursor flags u8 | (the reply's fields, not used)
velmor::Status HandleTargetRequestPacket(PacketContext& context, velmor::ByteReader body);

// 0x99  type u8 | cursor id u32 | 12 unused | multi u16 | x, y, z offsets u16
velmor::Status HandleMultiTargetPacket(PacketContext& context, velmor::ByteReader body);
// 0xB4  type u8 | cursor id u32 | x, y, z u16 | count u16 | count entries of five u16
velmor::Status HandleObjectListTargetPacket(PacketContext& context, velmor::ByteReader body);

// The reply for a picked item: land (type 1, the tile's place), a dynamic object (type 0, its
// serial), or a static (type 1, its place and graphic); nothing for null. The player is
// answered but not kept as the last target.
void SendTargetResponsePacket(CDrawItem* item);
// The reply that picks nothing (serial 0, x and y 0xFFFF); the routine is removed.
void SendTargetCancelPacket();
