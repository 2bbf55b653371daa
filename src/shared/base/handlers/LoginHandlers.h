// The handlers of the login's lists and refusals: the legacy character and server list
// (0x81), the login refusal (0x82), the character refusal (0x85), the character list update
// (0x86), the server list (0xA8) and the character list (0xA9).
#pragma once

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"

// 0x81  unused u8 | key u8 | 5 slots {name[30], password[30]} | S u8 | S x {id i8, name[16]} |
//       C u8 | C x {index u8, town[31], area[31]}
velmor::Status HandleCharacterAndServerListPacket(PacketContext& context, velmor::ByteReader body);
// 0x82  reason u8
velmor::Status HandleLoginRefusedPacket(PacketContext& context, velmor::ByteReader body);
// 0x85  reason u8
velmor::Status HandleCharacterRefusedPacket(PacketContext& context, velmor::ByteReader body);
// 0x86  unused u8 | 5 slots
velmor::Status HandleCharacterListUpdatePacket(PacketContext& context, velmor::ByteReader body);
// 0xA8  key u8 | count u16 (low byte) | count x {id u16, name[32], full u8, zone i8, address u32}
velmor::Status HandleServerListPacket(PacketContext& context, velmor::ByteReader body);
// 0xA9  unused u8 | 5 slots | C u8 | C x {index i8, town[31], area[31]}
velmor::Status HandleCharacterListPacket(PacketContext& context, velmor::ByteReader body);
