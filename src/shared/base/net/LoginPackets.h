// The packets of the login and the connection: account login, server and character choice,
// character creation and deletion, the machine profile, the disconnect notice and the ping.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Result.h"
#include "shared/base/net/PacketWriter.h"

// The 30-byte block the login screens put into 0x5D and 0x00:
//   0..4 zero | 5..6 login state, low byte first | 7..9 zero | 10..13 login counter u32be | 14..29 zero
using ClientBlock = std::array<std::uint8_t, 30>;
// The block for a login state value and the login counter ("ClientLogin", raised and saved by
// the caller before each play or create request).
ClientBlock MakeClientBlock(std::uint16_t loginState, std::uint32_t loginCounter);

// The choices of a new character, in the order the create request carries them; the screens
// store each value as it is sent (hues already + 1).
struct NewCharacterChoices {
    bool isFemale = false;
    std::array<std::uint8_t, 3> stats{};
    // Three pairs: skill id, skill value.
    std::array<std::uint8_t, 6> skills{};
    std::uint16_t skinHue = 0;
    std::uint16_t hairGraphic = 0;
    std::uint16_t hairHue = 0;
    std::uint16_t beardGraphic = 0;  // sent as 0 for a female character
    std::uint16_t beardHue = 0;
    std::uint8_t shardId = 0;
    std::uint8_t startingCity = 255;  // 255: the server gave no city list
    std::uint32_t slot = 0;
    std::uint16_t shirtHue = 0;
    std::uint16_t pantsHue = 0;
};

// The machine's profile as 0xA4 reports it. Texts longer than their 32 bytes are cut.
struct HWProfile {
    std::uint8_t processorType = 4;  // 1 386, 2 486, 3 586, 4 any other
    std::uint16_t processorClock = 0;
    std::uint8_t nProcessors = 1;
    std::string szVideoCardDescrip1;
    std::string szVideoCardDescrip2;
    std::string szModemManufacturer;
    std::string szModemDescrip;
    std::uint16_t totalRAMInMB = 0;
    std::uint16_t largestPartitionInMB = 0;
    std::int32_t timeZoneBias = 0;
};

// 0x80  account text[30] | password text[30] | login key u8
// The password is never logged: only the id and length of this packet appear anywhere.
velmor::Result<Packet> BuildAccountLoginPacket(std::string_view account, std::string_view password,
                                               std::uint8_t loginKey);
// 0xA0  server id u16 (the id the chosen server list entry carries)
velmor::Result<Packet> BuildSelectServerPacket(std::uint16_t serverId);
// 0x5D  0xEDEDEDED | name text[30] (at most 29 characters) | client block[30] | slot u32 | address u32
velmor::Result<Packet> BuildSelectCharacterPacket(std::string_view name, const ClientBlock& block,
                                                  std::uint32_t slot, std::uint32_t clientAddress);
// 0x00  0xEDEDEDED | 0xFFFF | 0xFFFF | 0 | name text[30] | client block[30] | female u8 | stats 3 u8 |
//       skills 6 u8 | skin hue u16 | hair u16 | hair hue u16 | beard u16 | beard hue u16 | shard u8 |
//       city u8 | slot u32 | address u32 | shirt hue u16 | pants hue u16
velmor::Result<Packet> BuildCreateCharacterPacket(std::string_view name, const ClientBlock& block,
                                                  const NewCharacterChoices& choices,
                                                  std::uint32_t clientAddress);
// 0x83  password text[30] | slot u32 | address u32
velmor::Result<Packet> BuildDeleteCharacterPacket(std::string_view password, std::uint32_t slot,
                                                  std::uint32_t clientAddress);
// 0xA4  type u8 | clock u16 | processors u8 | 4 texts[32] | RAM u16 | partition u16 | bias i32 |
//       reserved u32 0 | reserved u32 0
velmor::Result<Packet> BuildMachineInfoPacket(const HWProfile& profile);
// 0x01  0xFFFFFFFF
velmor::Result<Packet> BuildDisconnectPacket();
// 0x73  value u8
velmor::Result<Packet> BuildPingPacket(std::uint8_t value);
