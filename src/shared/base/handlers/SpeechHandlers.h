// The handlers of the server's text: 8-bit speech, wide speech, localised messages with and
// without an affix, and the answer to a name request.
#pragma once

#include <cstddef>

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"

// 0x1C  serial u32 | graphic u16 | type u8 | hue u16 | font u16 | name 30 | text to a zero
velmor::Status HandleAsciiSpeechPacket(PacketContext& context, velmor::ByteReader body);
// 0xAE  serial u32 | graphic u16 | type u8 | hue u16 | font u16 | language 4 | name 30 |
//       big-endian UTF-16 text to a zero unit
velmor::Status HandleUnicodeSpeechPacket(PacketContext& context, velmor::ByteReader body);
// 0xC1  serial u32 | graphic u16 | type u8 | hue u16 | font u16 | number u32 | name 30 |
//       arguments: UTF-16 low byte first, to a zero unit
velmor::Status HandleLocalizedMessagePacket(PacketContext& context, velmor::ByteReader body);
// 0xCC  as 0xC1 up to the number | affix flags u8 | name 30 | affix 1024 | arguments:
//       big-endian UTF-16 to a zero unit (absent from a shorter packet)
velmor::Status HandleLocalizedAffixPacket(PacketContext& context, velmor::ByteReader body);
// 0x98  serial u32 | name to a zero
velmor::Status HandleNameResponsePacket(PacketContext& context, velmor::ByteReader body);

// The longest localised message shown, in characters; the longest wide speech read.
inline constexpr std::size_t kMaxMessageLength = 1023;
inline constexpr std::size_t kMaxSpeechUnits = 2048;
