// The hostile packet generator: what each kind looks like on the wire.
#include "support/testshard/HostileStream.h"

#include "shared/base/net/PacketTable.h"
#include "support/testshard/TestShard.h"

namespace testshard {

namespace {
// Ids a hostile packet never uses: the relay would send the client to a random address, and
// the group marker has kinds of its own.
bool Excluded(unsigned id) {
    return id == 0x8C || id == 0x33;
}
}  // namespace

std::uint8_t HostileStream::KnownId() {
    for (;;) {
        const auto id = static_cast<std::uint8_t>(Below(kLastPacketId + 1));
        if (!Excluded(id)) return id;
    }
}

// A whole packet of `id` with a body of random bytes; a variable packet's length field
// counts the body and the three header bytes.
Bytes HostileStream::Framed(std::uint8_t id, std::size_t bodyLength) {
    Bytes packet{id};
    if (IsVariablePacket(id)) {
        const std::size_t total = bodyLength + 3;
        packet.push_back(static_cast<std::uint8_t>(total >> 8));
        packet.push_back(static_cast<std::uint8_t>(total));
    }
    for (std::size_t i = 0; i < bodyLength; ++i) packet.push_back(static_cast<std::uint8_t>(Below(256)));
    return packet;
}

HostilePacket HostileStream::Next(bool allowBreak) {
    HostilePacket out;
    const std::uint32_t roll = Below(1000);
    if (allowBreak && roll < 2) {
        out.kind = HostilePacket::Kind::UnknownId;
        out.bytes = {static_cast<std::uint8_t>(kLastPacketId + 1 + Below(0xFF - kLastPacketId)), 0, 0, 0};
        return out;
    }
    if (allowBreak && roll < 4) {
        std::uint8_t id = KnownId();
        while (!IsVariablePacket(id)) id = KnownId();
        out.kind = HostilePacket::Kind::BadLength;
        out.bytes = {id, 0, static_cast<std::uint8_t>(Below(3))};
        return out;
    }
    if (roll < 20) {
        out.kind = Below(2) ? HostilePacket::Kind::OpenGroup : HostilePacket::Kind::CloseGroup;
        out.bytes = {0x33, static_cast<std::uint8_t>(out.kind == HostilePacket::Kind::OpenGroup)};
        return out;
    }
    const std::uint8_t id = KnownId();
    if (IsVariablePacket(id) && roll < 200) {
        out.kind = HostilePacket::Kind::ShortBody;
        out.bytes = Framed(id, Below(4));
    } else if (IsVariablePacket(id) && roll < 300) {
        out.kind = HostilePacket::Kind::LongBody;
        out.bytes = Framed(id, 64 + Below(1500));
    } else {
        out.kind = HostilePacket::Kind::RandomBody;
        const std::uint16_t fixed = FixedPacketLength(id);
        out.bytes = Framed(id, fixed ? fixed - 1u : Below(300));
    }
    out.byteByByte = roll >= 990;
    return out;
}

velmor::Status RunHostileSession(ShardPeer& game, HostileStream& stream, std::size_t count, int timeoutMs,
                                 std::size_t& sent) {
    // Bursts of a few dozen packets in one chunk: the client frames across chunk ends as
    // well as inside them.
    constexpr std::size_t kBurst = 48;
    Bytes burst;
    std::size_t inBurst = 0;
    for (std::size_t i = 0; i < count; ++i) {
        HostilePacket packet = stream.Next(false);
        ++sent;
        if (packet.byteByByte) {
            if (!burst.empty()) TRY(game.Send(burst));
            burst.clear();
            inBurst = 0;
            std::vector<std::size_t> cuts;
            // Cut the encoded chunk at every byte: its length is not known here, so cut far.
            for (std::size_t at = 1; at < 4 * packet.bytes.size() + 8; ++at) cuts.push_back(at);
            TRY(game.SendSplit(packet.bytes, cuts, 0));
            continue;
        }
        burst.insert(burst.end(), packet.bytes.begin(), packet.bytes.end());
        if (++inBurst == kBurst) {
            TRY(game.Send(burst));
            burst.clear();
            inBurst = 0;
        }
    }
    HostilePacket last = stream.Next(true);
    while (!last.breaksStream()) last = stream.Next(true);
    burst.insert(burst.end(), last.bytes.begin(), last.bytes.end());
    ++sent;
    TRY(game.Send(burst));
    if (!game.WaitClosed(timeoutMs)) return velmor::MakeError("the client did not close a broken stream");
    return {};
}

}  // namespace testshard
