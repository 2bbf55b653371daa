// The extended commands the server sends (0xBF) and the party commands among them.
#pragma once

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"

// 0xBF  length u16 | sub-command u16 | fields
//   1  five walk keys u32          2  one walk key u32           3  four help-mail texts[32]
//   4  gump id u32 | button u32    6  party command u8 | fields  8  map u8
//   16 serial u32 | text number u32 | entries up to -1 or -4
// Other sub-commands are ignored; one shorter than its fields is dropped with a log line.
velmor::Status HandleExtendedPacket(PacketContext& context, velmor::ByteReader body);

// 0xBF sub 6  command u8 | fields
//   1  count u8 | count x member u32
//   2  count u8 | removed u32 | count x remaining member u32
//   3, 4, 5  sender u32 | text, 16-bit characters high byte first, 16-bit zero
//   7  inviting leader u32
velmor::Status HandlePartyPacket(PacketContext& context, velmor::ByteReader body);
