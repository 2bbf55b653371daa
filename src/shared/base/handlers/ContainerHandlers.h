// The container, drag-effect and window handlers: containers opened and filled, a refused
// lift put back, items seen moving, group notices, and the windows the server opens
// (paperdoll, sign, course map, tips, text queries, server-made windows, help texts and the
// pointer arrow).
#pragma once

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"

// 0x24  serial u32 | gump id u16
velmor::Status HandleOpenContainerPacket(PacketContext& context, velmor::ByteReader body);
// 0x25  serial u32 | graphic u16 | increment u8 | amount u16 | x u16 | y u16 | container u32 | hue u16
velmor::Status HandleContainerItemPacket(PacketContext& context, velmor::ByteReader body);
// 0x3C  count u16 | count records of the 0x25 fields (19 bytes)
velmor::Status HandleContainerContentsPacket(PacketContext& context, velmor::ByteReader body);
// 0x27  reason u8
velmor::Status HandleLiftRejectPacket(PacketContext& context, velmor::ByteReader body);
// 0x23  graphic u16 | increment u8 | 4 unused | source serial u32, x, y u16, z u8 | target likewise
velmor::Status HandleDragEffectPacket(PacketContext& context, velmor::ByteReader body);
// 0x39  first serial u32 | second serial u32
velmor::Status HandleGroupPacket(PacketContext& context, velmor::ByteReader body);
// 0x88  mobile u32 | title 60 | flags u8
velmor::Status HandleOpenPaperdollPacket(PacketContext& context, velmor::ByteReader body);
// 0x8B  serial u32 | art u16 | title length u16, title | text length u16, text
velmor::Status HandleSignPacket(PacketContext& context, velmor::ByteReader body);
// 0x90  map serial u32 | art u16 | left, top, right, bottom, width, height u16
velmor::Status HandleMapDisplayPacket(PacketContext& context, velmor::ByteReader body);
// 0xA6  type u8 | number u32 | length u16 | text
velmor::Status HandleTipWindowPacket(PacketContext& context, velmor::ByteReader body);
// 0xAB  serial u32 | id u16 | title length u16, title | cancel u8 | style u8 | limit u32 |
//       default length u16, default text
velmor::Status HandleStringQueryPacket(PacketContext& context, velmor::ByteReader body);
// 0xB0  serial u32 | gump id u32 | x u32 | y u32 | layout length u16, layout | count u16 |
//       count texts of length u16 and that many big-endian UTF-16 characters
velmor::Status HandleGenericGumpPacket(PacketContext& context, velmor::ByteReader body);
// 0xB7  serial u32 | big-endian UTF-16 text to the end
velmor::Status HandleHelpTextPacket(PacketContext& context, velmor::ByteReader body);
// 0xBA  show u8 | x u16 | y u16
velmor::Status HandlePointerPacket(PacketContext& context, velmor::ByteReader body);

// The longest tip line in bytes (its window's slot holds it and the terminator) and in pixels
// of the tip font.
inline constexpr std::size_t kTipLineBytes = 79;
inline constexpr std::int32_t kTipLineWidth = 214;
inline constexpr std::int32_t kTipFont = 6;
