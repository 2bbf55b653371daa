// The test shard's party and fighting style: the party packets a server sends (0xBF sub-command
// 6: the member list, a member's message, an invitation), the war-mode packet 0x72 with a style,
// and the reader that checks the client's party requests and war-mode packets byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/testshard/TestShard.h"
#include "support/testshard/WorldPackets.h"

namespace testshard {

// 0xBF sub 6 cmd 1  count u8 | member u32 ...  (the first member leads)
Bytes PartyListPacket(const std::vector<std::uint32_t>& members);
// 0xBF sub 6 cmd 4  sender u32 | UTF-16BE text | 0
Bytes PartyMessagePacket(std::uint32_t sender, std::u16string_view text);
// 0xBF sub 6 cmd 7  leader u32
Bytes PartyInvitationPacket(std::uint32_t leader);
// 0x72  war u8 | style u8 | value1 u8 | value2 u8
Bytes WarModePacket(std::uint8_t war, std::uint8_t style, std::uint8_t value1, std::uint8_t value2);

// The client's party request of the given command (0xBF sub 6) or war-mode packet, as the
// shard expects it in hex.
std::string PartyRequestHex(std::uint8_t command, std::uint32_t serial);
std::string LootRequestHex(std::uint8_t canLoot);
// cmd 3  member u32 | UTF-16BE text | 0
std::string PrivateMessageHex(std::uint32_t member, std::u16string_view text);
std::string WarModeHex(std::uint8_t war, std::uint8_t style, std::uint8_t value1, std::uint8_t value2);

// Reads the client's packets, dropping those that are neither party requests (0xBF sub 6) nor
// war mode (0x72), until one of those comes; an error when it is not `hex` (or none comes
// within `timeoutMs`, or after 32 other packets).
velmor::Status ExpectPartyPacket(ShardPeer& game, const std::string& hex, int timeoutMs);

}  // namespace testshard
