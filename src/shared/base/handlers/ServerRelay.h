// The relay to the game server (0x8C) and the game login (0x91) it answers with.
#pragma once

#include <cstdint>

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/PacketWriter.h"

struct LoginLink;

// 0x8C  address u32 | port u16 | key u32
velmor::Status HandleServerRelayPacket(PacketContext& context, velmor::ByteReader body);
// 0x91  key u32 | account name text[30] | password text[30]
velmor::Result<Packet> BuildGameLoginPacket(std::uint32_t key, const LoginLink& login);
