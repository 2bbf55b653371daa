// The packets of the player's actions in the world: walking, using, lifting and dropping,
// attacking, commands, status, war mode, renaming, help, the death status, skill locks and the
// map-block report.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/Result.h"
#include "shared/base/net/PacketWriter.h"

// The serial a drop on the ground carries as its container.
constexpr std::uint32_t kGroundSerial = 0xFFFFFFFF;
// Set on the serial of 0x06 to ask for that mobile's paperdoll instead of using it.
constexpr std::uint32_t kPaperdollRequest = 0x80000000;
// 0x34 request types.
enum class StatusRequestType : std::uint8_t { Status = 4, Skills = 5 };
// The bytes of a map block as the map file holds it (0xC5 carries them).
constexpr std::size_t kMapBlockBytes = 196;

// 0x02  direction u8 | sequence u8 | walk key u32
velmor::Result<Packet> BuildWalkRequestPacket(std::uint8_t direction, std::uint8_t sequence,
                                              std::uint32_t walkKey);
// 0x22  0 u8 | 0 u8
velmor::Result<Packet> BuildMoveResyncPacket();
// 0x05  serial u32
velmor::Result<Packet> BuildAttackRequestPacket(std::uint32_t serial);
// 0x06  serial u32 (kPaperdollRequest set: the paperdoll)
velmor::Result<Packet> BuildDoubleClickPacket(std::uint32_t serial);
// 0x09  serial u32
velmor::Result<Packet> BuildSingleClickPacket(std::uint32_t serial);
// 0x07  serial u32 | amount u16
velmor::Result<Packet> BuildPickUpItemPacket(std::uint32_t serial, std::uint16_t amount);
// 0x08  serial u32 | x u16 | y u16 | z i8 | container u32 (kGroundSerial: the ground)
velmor::Result<Packet> BuildDropItemPacket(std::uint32_t serial, std::uint16_t x, std::uint16_t y,
                                           std::int8_t z, std::uint32_t container);
// 0x13  serial u32 | layer u8 | mobile u32
velmor::Result<Packet> BuildWearItemPacket(std::uint32_t serial, std::uint8_t layer, std::uint32_t mobile);
// 0x2C  status u8
velmor::Result<Packet> BuildDeathStatusPacket(std::uint8_t status);
// 0x34  0xEDEDEDED | type u8 | serial u32
velmor::Result<Packet> BuildStatusRequestPacket(StatusRequestType type, std::uint32_t serial);
// 0x72  war u8 | the three bytes the server gave last, in order
velmor::Result<Packet> BuildWarModePacket(std::uint8_t war, std::uint8_t byte2, std::uint8_t byte3,
                                          std::uint8_t byte4);
// 0x75  serial u32 | name text[30]
velmor::Result<Packet> BuildRenamePacket(std::uint32_t serial, std::string_view name);
// 0x9B  type u8 | text[256] (a longer text loses its terminator)
velmor::Result<Packet> BuildHelpRequestPacket(std::uint8_t type, std::string_view text);
// 0xB6  serial u32 | value u8 | language code 3 bytes
velmor::Result<Packet> BuildObjectHelpRequestPacket(std::uint32_t serial, std::uint8_t value,
                                                    std::string_view languageCode);
// 0xC5  block u32 | 0 u16 | the block's 196 bytes
velmor::Result<Packet> BuildMapBlockReportPacket(std::uint32_t block,
                                                 std::span<const std::uint8_t> blockData);
// 0x12  length u16 | type u8 | text, zero-terminated (cut to fit the packet)
velmor::Result<Packet> BuildTextCommandPacket(std::uint8_t type, std::string_view text);
// 0x12 of type 0xEF, a help-queue call passed on: length u16 | 0xEF | the code as decimal text,
// zero-terminated | the text's byte length u16 | its units low byte first, no terminator
constexpr std::uint8_t kEscalateCommandType = 0xEF;
velmor::Result<Packet> BuildEscalateCallPacket(std::int32_t code, std::u16string_view text);
// 0x3A  length u16 | skill u16 | lock u8
velmor::Result<Packet> BuildSkillLockPacket(std::uint16_t skill, std::uint8_t lock);
// 0x98  length u16 | serial u32
velmor::Result<Packet> BuildNameRequestPacket(std::uint32_t serial);
