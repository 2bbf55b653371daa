// The replies the login screens give to the server list and the character list, for tests
// that play a login against the test shard without the screens.
#pragma once

#include <cstdint>

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/PacketWriter.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/NetSettings.h"

namespace testsupport {

// The scramble keys the tests over the shard log in with.
inline const LoginScrambleKeys kShardKeys{0x1357, 0x2468, 0x9BDF, 0xACE0, 0x0F1E2D3C, 0x4B5A6978, 0x8796A5B4};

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

// Handlers that answer the login's lists at once, as a player picking the first server and
// the first character would.
inline velmor::Status AnswerServerList(PacketContext& context, velmor::ByteReader) {
    context.mainConnection->Send(SelectServerReply());
    return {};
}
inline velmor::Status AnswerCharacterList(PacketContext& context, velmor::ByteReader) {
    context.mainConnection->Send(SelectCharacterReply(context.mainConnection->LocalAddress()));
    return {};
}

}  // namespace testsupport
