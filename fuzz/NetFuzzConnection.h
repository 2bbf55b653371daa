// Shared by the network fuzz targets: one connection with a record, every handler checking
// the length contract, fed the input in pieces as polls would receive it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/MessageBox.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/PacketTable.h"
#include "shared/base/net/socklib.h"

namespace netfuzz {

inline void CheckPacket(std::span<std::uint8_t> packet) {
    if (packet.empty() || !IsKnownPacketId(packet[0])) std::abort();
    if (IsVariablePacket(packet[0])) {
        std::uint16_t length;
        std::memcpy(&length, packet.data() + 1, sizeof length);  // host order by now
        if (packet.size() < 3 || length != packet.size()) std::abort();
    } else if (packet.size() != FixedPacketLength(packet[0])) {
        std::abort();
    }
}

// data[0] sets the piece size; the rest is what the socket delivers.
inline void FeedConnection(const std::uint8_t* data, std::size_t size, bool streamMode) {
    static const bool installed = [] {
        for (unsigned id = 0; id < 256; ++id) SetPacketHandler(static_cast<std::uint8_t>(id), CheckPacket);
        return true;
    }();
    (void)installed;
    if (size < 1) return;
    Connections::shutdown();
    plat::clearRecordedBoxes();
    auto client = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = client;
    Connections::Append(client);
    if (streamMode) {
        client->KeyStream(0x7F000001);
        client->SetGameMode(true);
        client->SetStreamMode(true);
    }
    const std::size_t stride = 1 + data[0] * (streamMode ? 8 : 4);
    for (std::size_t at = 1; at < size && Connections::Find(client.get()) != nullptr;) {
        const std::size_t taken = client->InjectReceived(std::span(data + at, std::min(stride, size - at)));
        at += taken;
        client->DecodeAndDispatch();
        if (taken == 0) break;  // full and nothing framed: must not happen, but never loop
    }
    Connections::shutdown();
}

}  // namespace netfuzz
