// The packets with which the game windows answer the server: map course plots, targets,
// picker menus, books, hue pickers, tips, the messenger id, shopping, secure trade, bulletin
// boards, prompts and string queries.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/Result.h"
#include "shared/base/net/PacketWriter.h"

// One line of a shop's bill.
struct BoughtItem {
    std::uint8_t layer = 0;
    std::uint32_t serial = 0;
    std::uint16_t amount = 0;
};
struct SoldItem {
    std::uint32_t serial = 0;
    std::uint16_t amount = 0;
};

// One text entry of a server-made window's answer.
struct GumpEntryReply {
    std::uint16_t id = 0;
    std::u16string text;
};

// The longest text a one-byte length (text length + 1) can carry.
constexpr std::size_t kMaxByteLengthText = 254;
// A book line as the book window keeps it: at most 79 characters and the terminator.
constexpr std::size_t kMaxBookLine = 79;

// 0x56  map serial u32 | action u8 | pin u8 | x - 24 u16 | y - 31 u16 (window coordinates)
velmor::Result<Packet> BuildMapPlotPacket(std::uint32_t serial, std::uint8_t action, std::uint8_t pin,
                                          std::int32_t x, std::int32_t y);
// 0x6C  type u8 | cursor id u32 | cursor flags u8 | serial u32 | x u16 | y u16 | z u16 | graphic u16
// The cursor id and flags are the pending request's (PendingTarget()).
velmor::Result<Packet> BuildTargetResponsePacket(std::uint8_t type, std::uint32_t serial, std::uint16_t x,
                                                 std::uint16_t y, std::int16_t z, std::uint16_t graphic);
// 0x7D  dialog u32 | menu u16 | index u16 (0: cancelled) | graphic u16 | hue u16
velmor::Result<Packet> BuildPickerMenuResponsePacket(std::uint32_t dialog, std::uint16_t menu,
                                                     std::uint16_t index, std::uint16_t graphic,
                                                     std::uint16_t hue);
// 0x93  book u32 | 0 u8 | 0 u8 | 0 u16 | title text[60] | author text[30]
velmor::Result<Packet> BuildBookHeaderPacket(std::uint32_t book, std::string_view title,
                                             std::string_view author);
// 0x95  serial u32 | value u16 | hue u16
velmor::Result<Packet> BuildHuePickerResponsePacket(std::uint32_t serial, std::uint16_t value,
                                                    std::uint16_t hue);
// 0xA7  tip u16 | direction u8 (1 next, 0 previous)
velmor::Result<Packet> BuildTipRequestPacket(std::uint16_t tip, std::uint8_t direction);
// 0xBB  serial u32 | serial u32
velmor::Result<Packet> BuildMessengerIdPacket(std::uint32_t serial);
// 0x3B  length u16 | vendor u32 | flag u8 | per item: layer u8, serial u32, amount u16
velmor::Result<Packet> BuildBuyItemsPacket(std::uint32_t vendor, std::uint8_t flag,
                                           std::span<const BoughtItem> items);
// 0x9F  length u16 | vendor u32 | count u16 | per item: serial u32, amount u16
velmor::Result<Packet> BuildSellItemsPacket(std::uint32_t vendor, std::span<const SoldItem> items);
// 0x66  length u16 | book u32 | pages u16 1 | page u16 | lines u16 0xFFFF
velmor::Result<Packet> BuildBookPageRequestPacket(std::uint32_t book, std::uint16_t page);
// 0x66  length u16 | book u32 | pages u16 1 | page u16 | lines u16 n | n zero-terminated lines
velmor::Result<Packet> BuildBookPagePacket(std::uint32_t book, std::uint16_t page,
                                           std::span<const std::string> lines);
// 0x6F  length u16 | action u8 | three values u32 | 0 u8
velmor::Result<Packet> BuildSecureTradePacket(std::uint8_t action, std::uint32_t first, std::uint32_t second,
                                              std::uint32_t third);
// 0x71  length u16 | action u8 | board u32 | message u32
velmor::Result<Packet> BuildBulletinBoardRequestPacket(std::uint8_t action, std::uint32_t board,
                                                       std::uint32_t message);
// 0x71  length u16 | action u8 | board u32 | reply-to u32 | subject length + 1 u8 | subject, zero |
//       lines u8 | per line: length + 1 u8, line, zero
velmor::Result<Packet> BuildBulletinBoardPostPacket(std::uint8_t action, std::uint32_t board,
                                                    std::uint32_t replyTo, std::string_view subject,
                                                    std::span<const std::string> lines);
// 0x9A  length u16 | serial u32 | prompt u32 | type u32 (1 answered, 0 cancelled) | text, zero
velmor::Result<Packet> BuildPromptResponsePacket(std::uint32_t serial, std::uint32_t prompt,
                                                 std::uint32_t type, std::string_view text);
// 0xC2  length u16 | serial u32 | prompt u32 | type u32 | language code 4 bytes |
//       text, 16-bit characters low byte first, no terminator
velmor::Result<Packet> BuildUnicodePromptResponsePacket(std::uint32_t serial, std::uint32_t prompt,
                                                        std::uint32_t type, std::string_view languageCode,
                                                        std::u16string_view text);
// 0xAC  length u16 | serial u32 | query u16 | ok u8 | text length + 1 u16 | text, zero
velmor::Result<Packet> BuildStringQueryResponsePacket(std::uint32_t serial, std::uint16_t query,
                                                      std::uint8_t ok, std::string_view text);
// 0xB1  length u16 | serial u32 | gump u32 | button u32 | S u32 | S switch ids u32 | T u32 |
//       per entry: id u16, n u16, n UTF-16 characters
// Switches always go whole; entries that would take the packet past 65535 bytes are left out
// from the end (with a log line), and T counts those sent.
velmor::Result<Packet> BuildGenericGumpReplyPacket(std::uint32_t serial, std::uint32_t gumpId,
                                                   std::uint32_t button,
                                                   std::span<const std::uint32_t> switches,
                                                   std::span<const GumpEntryReply> entries);
// 0xB8  length u16 | 0 u8 | serial u32: ask for a character's profile
velmor::Result<Packet> BuildProfileRequestPacket(std::uint32_t serial);
// 0xB8  length u16 | 1 u8 | serial u32 | 1 u16 | n u16 | n UTF-16 characters, no terminator
velmor::Result<Packet> BuildProfileUpdatePacket(std::uint32_t serial, std::u16string_view profile);
