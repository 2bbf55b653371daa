// The server's text prompts (0x9A, 0xC2): the speech entry line keeps the prompt and answers
// it with the form it came in; and the web page the server asks the client to open (0xA5).
#pragma once

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"

// 0x9A  length u16 | serial u32 | prompt id u32 | type u32 | text (not shown)
velmor::Status HandlePromptPacket(PacketContext& context, velmor::ByteReader body);
// 0xA5  length u16 | URL text, zero-terminated or ending with the packet
velmor::Status HandleOpenWebPagePacket(PacketContext& context, velmor::ByteReader body);
// 0xC2  length u16 | serial u32 | prompt id u32 | type u32 | language u32 | UTF-16 text (not shown)
velmor::Status HandleUnicodePromptPacket(PacketContext& context, velmor::ByteReader body);
