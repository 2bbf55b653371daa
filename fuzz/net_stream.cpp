// Fuzz target: the whole receive path of a game connection keyed from a fixed seed: the
// mask, the decompression, the framing and the dispatch, fed in fuzzer-sized pieces.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/MessageBox.h"
#include "shared/base/login/ShardConnection.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/PacketTable.h"
#include "shared/base/net/socklib.h"

namespace {
void CheckPacket(std::span<std::uint8_t> packet) {
    if (packet.empty() || !IsKnownPacketId(packet[0])) std::abort();
    if (!IsVariablePacket(packet[0]) && packet.size() != FixedPacketLength(packet[0])) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = [] {
        for (unsigned id = 0; id < 256; ++id) SetPacketHandler(static_cast<std::uint8_t>(id), CheckPacket);
        return true;
    }();
    (void)installed;
    if (size < 1) return 0;
    Connections::shutdown();
    plat::clearRecordedBoxes();
    auto client = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = client;
    Connections::Append(client);
    client->KeyStream(0x7F000001);
    client->SetGameMode(true);
    client->SetStreamMode(true);
    const std::size_t stride = 1 + data[0] * 8;
    for (std::size_t at = 1; at < size && Connections::Find(client.get()) != nullptr;) {
        const std::size_t taken = client->InjectReceived(std::span(data + at, std::min(stride, size - at)));
        at += taken;
        client->DecodeAndDispatch();
        if (taken == 0) break;
    }
    Connections::shutdown();
    return 0;
}
