// The handlers of the small packets by which the server drives the game clock, lights,
// weather, sounds and music, its sequences of effects, the player's path finding, mobile
// actions, and the graphical effects.
#pragma once

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/handlers/WorldEventService.h"
#include "shared/base/net/PacketDispatch.h"

// The highest sound id a server may play; above it a sound is dropped.
inline constexpr std::uint16_t kHighestServerSound = 1146;

// Drops every server sequence and the recording (a fresh world, tests).
void ResetWorldEventHandlerData();

// 0x5B  hour u8 | minute u8 | second u8
velmor::Status HandleGameTimePacket(PacketContext& context, velmor::ByteReader body);
// 0x4E  serial u32 | level i8
velmor::Status HandlePersonalLightPacket(PacketContext& context, velmor::ByteReader body);
// 0x65  type u8 | count u8 | temperature i8
velmor::Status HandleWeatherPacket(PacketContext& context, velmor::ByteReader body);
// 0x54  mode u8 | id u16 | u16 | x u16 | y u16 | z u16
velmor::Status HandlePlaySoundPacket(PacketContext& context, velmor::ByteReader body);
// 0x6D  song u16
velmor::Status HandlePlayMusicPacket(PacketContext& context, velmor::ByteReader body);
// 0x7B  repeat u8 (0 starts recording)
velmor::Status HandleSequencePacket(PacketContext& context, velmor::ByteReader body);
// 0x38  x u16 | y u16 | z u16
velmor::Status HandlePathfindPacket(PacketContext& context, velmor::ByteReader body);
// 0x6E  serial u32 | action u16 | frames u16 | repeat u16 | backward u8 | back and forth u8 |
//       delay u8
velmor::Status HandleMobileAnimationPacket(PacketContext& context, velmor::ByteReader body);

// 0x70  type u8 | source u32 | target u32 | graphic u16 | source x u16 | y u16 | z i8 |
//       target x u16 | y u16 | z i8 | six effect bytes
velmor::Status HandleGraphicEffectPacket(PacketContext& context, velmor::ByteReader body);
// 0xC0  the fields of 0x70 | hue u32 | render mode u32
velmor::Status HandleHuedEffectPacket(PacketContext& context, velmor::ByteReader body);
// 0xC7  the fields of 0xC0 | u16 | u16 | u16 | u32 | u8 | u8 | u8 (read, not used)
velmor::Status HandleEffectPacket(PacketContext& context, velmor::ByteReader body);
