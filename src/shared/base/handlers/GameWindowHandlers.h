// The handlers of the packets that open and fill the game's windows: books, shops, secure
// trade, bulletin boards, picker menus, the hue picker and a map's course.
#pragma once

#include <cstddef>

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"

// 0x93  book u32 | flag u8 | flag u8 | pages u16 | title 60 | author 30
velmor::Status HandleOpenBookPacket(PacketContext& context, velmor::ByteReader body);
// 0x66  book u32 | count u16 | pages: number u16 | lines u16 | zero-terminated lines
velmor::Status HandleBookPagesPacket(PacketContext& context, velmor::ByteReader body);
// 0x74  container u32 | count u8 | entries: price u32 | length u8 | name
velmor::Status HandleShopListPacket(PacketContext& context, velmor::ByteReader body);
// 0x9E  vendor u32 | count u16 | entries: serial u32 | graphic, hue, amount, price, length u16 | name
velmor::Status HandleSellListPacket(PacketContext& context, velmor::ByteReader body);
// 0x3B  vendor u32 | flag u8
velmor::Status HandleShopResultPacket(PacketContext& context, velmor::ByteReader body);
// 0x6F  action u8 | serial u32 | first u32 | second u32 | name flag u8 | name
velmor::Status HandleSecureTradePacket(PacketContext& context, velmor::ByteReader body);
// 0x71  sub-command u8 | board u32 | the sub-command's fields
velmor::Status HandleBulletinBoardPacket(PacketContext& context, velmor::ByteReader body);
// 0x7C  dialog u32 | menu u16 | title length u8, title | count u8 | entries: graphic u16 |
//       hue u16 | length u8, text
velmor::Status HandlePickerMenuPacket(PacketContext& context, velmor::ByteReader body);
// 0x95  serial u32 | two u16 values
velmor::Status HandleHuePickerPacket(PacketContext& context, velmor::ByteReader body);
// 0x56  map u32 | command u8 | index or flag u8 | x u16 | y u16
velmor::Status HandleMapPlotPacket(PacketContext& context, velmor::ByteReader body);

// The most body lines a board message keeps.
inline constexpr std::size_t kMaxMessageBodyLines = 80;
