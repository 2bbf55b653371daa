// Shared by the network fuzz targets: one connection with a record, every handler checking
// the body it is given, fed the input in pieces as polls would receive it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/MessageBox.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/PacketTable.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"

namespace netfuzz {

// The body must be the packet after its header, exactly as long as the table or the
// packet's own length field says. The header still lies in the working buffer just before
// the body, untouched by the framing.
inline velmor::Status CheckPacket(PacketContext& context, velmor::ByteReader body) {
    if (!IsKnownPacketId(ToByte(context.id))) std::abort();
    const std::uint8_t* start = body.data().data() - PacketHeaderSize(ToByte(context.id));
    if (start[0] != ToByte(context.id)) std::abort();
    const std::size_t length = body.size() + PacketHeaderSize(ToByte(context.id));
    if (IsVariablePacket(context.id)) {
        if ((static_cast<std::size_t>(start[1]) << 8 | start[2]) != length) std::abort();
    } else if (length != FixedPacketLength(context.id)) {
        std::abort();
    }
    // Reads to the end and one past it: the last must fail, never touch the next byte.
    while (body.readU8().ok()) {
    }
    if (body.readU8().ok()) std::abort();
    return {};
}

// data[0] sets the piece size; the rest is what the socket delivers.
inline void FeedConnection(const std::uint8_t* data, std::size_t size, bool streamMode) {
    static const bool installed = [] {
        for (unsigned id = 0; id <= kLastPacketId; ++id)
            SetPacketHandler(static_cast<PacketId>(id), CheckPacket);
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
