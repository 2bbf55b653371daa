// The replies the login screens give to the server list and the character list, for tests
// that play a login against the test shard without the screens.
#pragma once

#include <cstdint>

#include "shared/base/net/PacketWriter.h"

namespace testsupport {

// 0xA0  server index u16 (the first server)
inline Packet SelectServerReply() {
    PacketWriter w(PacketId::SelectServer);
    w.u16be(0);
    return std::move(w.finish()).value();
}

// 0x5D  0xEDEDEDED u32 | name text[30] | unused[30] | slot u32 | client address u32
inline Packet SelectCharacterReply(std::uint32_t clientAddress) {
    PacketWriter w(PacketId::SelectCharacter);
    w.u32be(0xEDEDEDED);
    w.text("Tester", 30);
    w.zeros(30);
    w.u32be(0);
    w.u32be(clientAddress);
    return std::move(w.finish()).value();
}

}  // namespace testsupport
