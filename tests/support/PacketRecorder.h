// A packet handler for tests that keeps every packet it is given, rebuilt in its wire form
// (id, a variable id's big-endian length, the body), so tests compare it with what was sent.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <span>
#include <vector>

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/PacketTable.h"

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

inline std::vector<Bytes>& HandledPackets() {
    static std::vector<Bytes> handled;
    return handled;
}

inline Bytes WireForm(PacketId id, std::span<const std::uint8_t> body) {
    Bytes packet{ToByte(id)};
    if (IsVariablePacket(id)) {
        const std::size_t length = body.size() + 3;
        packet.push_back(static_cast<std::uint8_t>(length >> 8));
        packet.push_back(static_cast<std::uint8_t>(length));
    }
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

// The bytes as upper-case hex digits, for comparing packets in test failures.
inline std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    char digits[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    return text;
}

inline velmor::Status RecordPacket(PacketContext& context, velmor::ByteReader body) {
    HandledPackets().push_back(WireForm(context.id, body.data()));
    return {};
}

}  // namespace testsupport
