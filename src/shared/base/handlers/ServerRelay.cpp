// The relay to the game server (0x8C) and the game login (0x91) it answers with.
#include "shared/base/handlers/ServerRelay.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/MessageBox.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/PacketFields.h"
#include "shared/base/net/socklib.h"

namespace {
constexpr int kConnectAttempts = 3;

// A text field of `width` bytes, zero-padded; longer text is cut.
void WriteTextField(std::span<std::uint8_t> packet, const std::string& text, std::size_t width) {
    std::array<std::uint8_t, 30> field{};
    std::copy_n(text.begin(), std::min(text.size(), std::min(width, field.size())), field.begin());
    PacketWriteBytes(packet, field.data(), width);
}
}  // namespace

void SendGameLoginPacket(std::uint32_t key) {
    auto& connection = Connections::CurrentConnection();
    if (!connection) return;
    const LoginLink& link = GetLoginLink();
    std::array<std::uint8_t, 65> packet{};
    PacketBegin(packet, 0x91);
    PacketWriteLong(packet, key);
    WriteTextField(packet, link.accountName, 30);
    WriteTextField(packet, link.accountPassword, 30);
    connection->Send(packet);
    // The password must not stay behind in a stack buffer.
    packet.fill(0);
}

//   0x8C  address u32 | port u16 | key u32
void HandleServerRelayPacket(std::span<std::uint8_t> packet) {
    std::uint32_t offset = 0, address = 0, key = 0;
    std::uint16_t port = 0;
    if (!PacketReadLong(packet, offset, address) || !PacketReadShort(packet, offset, port) ||
        !PacketReadLong(packet, offset, key)) {
        QZReport::warning("HandleServerRelayPacket: short packet of %zu bytes ignored.\n", packet.size());
        return;
    }
    LoginLink& link = GetLoginLink();
    link.loginSeed = key;  // the next Connect sends it as the seed
    auto& current = Connections::CurrentConnection();
    ShardConnection* record = Connections::DispatchRecord();
    if (!current) return;
    QZReport::message("HandleServerRelayPacket: game server %s:%u.\n", plat::formatIPv4(address).c_str(),
                      port);
    if (address == 0) {
        QZReport::warning("HandleServerRelayPacket: %s is full.\n", record ? record->name.c_str() : "");
        current->Close();
        return;
    }
    if (address != current->LocalAddress()) {
        auto fresh = std::make_shared<CClientSock>();
        bool connected = false;
        for (int attempt = 0; attempt < kConnectAttempts && !connected; ++attempt)
            connected = fresh->Connect(address, port) != 0;
        if (!connected) {
            const char* text =
                "The client could not attach to the game server. It must have been taken down, please wait a "
                "few "
                "minutes and try again.";
            QZReport::error("HandleServerRelayPacket: %s\n", text);
            plat::messageBox(text, "");
            current = std::make_shared<CClientSock>();
            return;
        }
        // The old connection is still being framed: it is only closed here and kept alive
        // as the retired connection.
        Connections::RetiredConnection() = current;
        current->Close();
        current = fresh;
        if (record) record->connection = fresh;
    }
    current->SetScramblerOn(false);
    current->SetGameMode(true);
    current->SetStreamMode(true);
    SendGameLoginPacket(key);
}
