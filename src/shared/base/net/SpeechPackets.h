// The player's speech request, 0xAD, in its two forms.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/Result.h"
#include "shared/base/net/PacketWriter.h"

// How a line is said: the mode byte and the hue and font it is drawn in.
struct SpeechStyleFields {
    std::uint8_t mode = 0;
    std::uint16_t hue = 0;
    std::uint16_t font = 0;
};

// 0xAD  length u16 | mode u8 | hue u16 | font u16 | language 4 | text UTF-16BE | 0 u16
velmor::Result<Packet> BuildUnicodeSpeechPacket(const SpeechStyleFields& style, std::string_view language,
                                                std::u16string_view text);
// 0xAD  length u16 | mode | 0xC0 u8 | hue u16 | font u16 | language 4 | keyword block |
//       text UTF-8 | 0 u8
velmor::Result<Packet> BuildKeywordSpeechPacket(const SpeechStyleFields& style, std::string_view language,
                                                std::span<const std::uint8_t> keywordBlock,
                                                std::string_view utf8Text);
