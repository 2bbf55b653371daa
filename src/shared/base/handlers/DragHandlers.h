// The drag packets that end a hold of the dragged item: the server cleared it (0x28) or took
// the drop (0x29).
#pragma once

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"

// 0x28  u16 | u16 (not used)
velmor::Status HandleDragClearPacket(PacketContext& context, velmor::ByteReader body);
// 0x29  (no fields)
velmor::Status HandleDropDonePacket(PacketContext& context, velmor::ByteReader body);
