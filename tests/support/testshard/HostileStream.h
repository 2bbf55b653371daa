// A seeded stream of hostile packets for soaking the client's network layer: random ids with
// bodies of random bytes, variable packets whose length is too short or too long for their
// fields, packets to be sent a byte at a time, groups that never close, and the framing
// errors that must end a connection (ids past the table, variable lengths under 3).
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "core/Result.h"

namespace testshard {

using Bytes = std::vector<std::uint8_t>;
class ShardPeer;

struct HostilePacket {
    enum class Kind {
        RandomBody,   // a known id, framed right, its body random bytes
        ShortBody,    // a variable id whose length leaves out most of its fields
        LongBody,     // a variable id with random bytes after its fields
        OpenGroup,    // 0x33 01: a group that is never closed
        CloseGroup,   // 0x33 00
        UnknownId,    // an id past the packet table: the connection must close
        BadLength,    // a variable length under 3: the connection must close
    };
    Kind kind = Kind::RandomBody;
    Bytes bytes;
    // Sent one byte per write, so that the client frames it across many reads.
    bool byteByByte = false;
    // After this packet the stream cannot be framed: the client must close the connection.
    bool breaksStream() const { return kind == Kind::UnknownId || kind == Kind::BadLength; }
};

class HostileStream {
public:
    explicit HostileStream(std::uint32_t seed) : m_random(seed) {}

    // The next packet. `allowBreak` false gives only packets the stream survives.
    HostilePacket Next(bool allowBreak);

private:
    std::uint32_t Below(std::uint32_t n) {
        return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(m_random);
    }
    std::uint8_t KnownId();
    Bytes Framed(std::uint8_t id, std::size_t bodyLength);

    std::mt19937 m_random;
};

// After a login into the world: `count` packets the stream survives, sent in bursts (and a
// few a byte at a time), then one that breaks the stream; succeeds once the client has closed
// the connection. `sent` counts the packets sent, the breaking one included.
velmor::Status RunHostileSession(ShardPeer& game, HostileStream& stream, std::size_t count, int timeoutMs,
                                 std::size_t& sent);

}  // namespace testshard
