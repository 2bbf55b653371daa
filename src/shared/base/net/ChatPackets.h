// The conference chat's requests: open-chat 0xB5 and chat text 0xB3.
#pragma once

#include <string_view>

#include "core/Result.h"
#include "shared/base/net/PacketWriter.h"

// Units of the chat name in 0xB5.
inline constexpr std::size_t kOpenChatNameUnits = 30;

// 0xB5  0 u8 | name 30 units UTF-16BE, zero-filled, no terminator needed | 0 u16
velmor::Result<Packet> BuildOpenChatPacket(std::u16string_view name);
// 0xB3  length u16 | language 3 letters and 0 | text UTF-16BE (code letter first) | 0 u16
velmor::Result<Packet> BuildChatTextPacket(std::string_view language, std::u16string_view text);
