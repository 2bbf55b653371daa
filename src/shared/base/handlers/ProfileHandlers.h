// The character profile packet: the server's answer that opens a profile window.
#pragma once

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"

// 0xB8  serial u32 | title, zero-terminated | fixed text, 16-bit units to a zero unit |
//       profile text, likewise. Each text is cut to 1023 units (the title to 1023 bytes); a text
//       without its terminator ends at the packet's end.
velmor::Status HandleProfilePacket(PacketContext& context, velmor::ByteReader body);
