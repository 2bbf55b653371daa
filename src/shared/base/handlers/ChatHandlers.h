// The conference chat's packets from the server.
#pragma once

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"

// 0xB2  number u16 | language 4 | argument 1 UTF-16BE to a zero unit | argument 2 likewise
velmor::Status HandleChatMessagePacket(PacketContext& context, velmor::ByteReader body);
// 0xB3  language 4 | line type u16 | text UTF-16BE to a zero unit
velmor::Status HandleChatTextPacket(PacketContext& context, velmor::ByteReader body);
// 0xB5  one byte read; the server's open-chat packet asks nothing of the client
velmor::Status HandleOpenChatPacket(PacketContext& context, velmor::ByteReader body);

// The same, without a connection (the chat tests and the fuzz target).
velmor::Status HandleChatMessage(velmor::ByteReader body);
velmor::Status HandleChatText(velmor::ByteReader body);
