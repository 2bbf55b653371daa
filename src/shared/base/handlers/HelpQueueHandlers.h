// The staff help queue's packets: how many calls wait, and the call handed out.
#pragma once

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"

struct QueueCall;

// 0xCB  2 not read | count u32
velmor::Status HandleGlobalQueueCountPacket(PacketContext& context, velmor::ByteReader body);
// 0xC3  4 not read | call u32 | caller u32 | customer number u32 | customer serial u32 |
//       n1 u8, name | extra u16 | n2 u8, shard | seconds u32 | map u16 | x, y u32 | z i32 |
//       volume, rank, spare, type u32 | any shard i8 | tag 3 | n3 u16, n3 units low byte first
velmor::Status HandleGlobalQueueEntryPacket(PacketContext& context, velmor::ByteReader body);

// The call's fields after the call id: names cut at their fields, the text at its first NUL.
velmor::Result<QueueCall> ReadQueueCall(std::uint32_t callId, velmor::ByteReader& body);
