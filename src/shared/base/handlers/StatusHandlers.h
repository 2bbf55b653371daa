// The handlers of the mobile status, the skills, the attack target, following and war mode.
#pragma once

#include <cstdint>

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/net/PacketDispatch.h"

// The status record of the last status packet.
StatusRecord& LastStatusRecord();

// 0x11  length u16 | serial u32 | name[30] | hits u16 | max hits u16 | rename u8 | full u8 |
//       (full only:) status u8 | str u16 | dex u16 | int u16 | mana u16 | max mana u16 |
//       stamina u16 | max stamina u16 | money u32 | value A u16 | value B u16
velmor::Status HandleMobileStatusPacket(PacketContext& context, velmor::ByteReader body);
// 0x3A  length u16 | kind u8 |
//   0xFE  count u16 | count x (use u8 | length u8 | name[length])
//   0xFF  index u16 | value u16 | second u16 | lock u8
//   else  records (number u16 (0 ends) | value u16 | second u16 | lock u8), at most 50
velmor::Status HandleSkillsPacket(PacketContext& context, velmor::ByteReader body);
// 0x30  serial u32
velmor::Status HandleAttackTargetPacket(PacketContext& context, velmor::ByteReader body);
// 0x31  (no fields)
velmor::Status HandleAttackEndedPacket(PacketContext& context, velmor::ByteReader body);
// 0x15  first u32 | followed u32
velmor::Status HandleFollowPacket(PacketContext& context, velmor::ByteReader body);
// 0x72  war u8 | three fighting-style bytes
velmor::Status HandleWarModePacket(PacketContext& context, velmor::ByteReader body);
