// The relay to the game server (0x8C) and the game login (0x91) it answers with.
#include "shared/base/handlers/ServerRelay.h"

#include <memory>

#include "platform/MessageBox.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/login/LoginWindowService.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/ui/CGumpManager.h"

namespace {
constexpr int kConnectAttempts = 3;
constexpr std::size_t kCredentialSize = 30;
}  // namespace

// 0x91  key u32 | account name text[30] | password text[30]
velmor::Result<Packet> BuildGameLoginPacket(std::uint32_t key, const LoginLink& login) {
    PacketWriter w(PacketId::GameLogin);
    w.u32be(key);
    w.text(login.accountName, kCredentialSize);
    w.text(login.accountPassword, kCredentialSize);
    return w.finish();
}

// 0x8C  address u32 | port u16 | key u32
velmor::Status HandleServerRelayPacket(PacketContext& context, velmor::ByteReader body) {
    const std::uint32_t address = TRY(body.readU32BE());
    const std::uint16_t port = TRY(body.readU16BE());
    const std::uint32_t key = TRY(body.readU32BE());

    context.login.loginSeed = key;  // the next Connect sends it as the seed
    LoginWindowService& windows = LoginWindows();
    ShardConnection& record = context.record;
    if (address == 0) {
        QZReport::warning("HandleServerRelayPacket: %s is full.\n", record.name.c_str());
        windows.SystemMessage(0, record.name + " is full.");
        if (record.connection) record.connection->Close();
        return {};
    }
    if (context.connection.m_autoShardLogin) {
        // The extra connection of a shard moves to its game server on its own.
        if (record.connection) {
            record.connection->Close();
            context.retiredConnection = record.connection;
        }
        auto fresh = std::make_shared<CClientSock>();
        record.connection = fresh;
        fresh->Connect(address, port);
        fresh->SetScramblerOn(false);
        fresh->m_autoShardLogin = true;
        fresh->SetGameMode(true);
        fresh->SetStreamMode(true);
        fresh->Send(BuildGameLoginPacket(key, context.login));
        windows.SystemMessage(0, "Logging into " + record.name + ".");
        return {};
    }
    std::shared_ptr<CClientSock>& current = context.mainConnection;
    if (!current) return {};
    windows.SetTitle("Connecting...");
    QZReport::message("HandleServerRelayPacket: game server %s:%u.\n", plat::formatIPv4(address).c_str(),
                      port);
    if (address != current->LocalAddress()) {
        auto fresh = std::make_shared<CClientSock>();
        bool connected = false;
        for (int attempt = 0; attempt < kConnectAttempts && !connected; ++attempt)
            connected = fresh->Connect(address, port) != 0;
        if (!connected) {
            const char* text =
                "The client could not attach to the game server. It must have been taken down, please wait a "
                "few minutes and try again.";
            QZReport::error("HandleServerRelayPacket: %s\n", text);
            windows.DeleteStatusBox();
            // The large message box of the game, not a system box.
            windows.ShowLoginMessage(text, BoxOwner::AccountLogin, true);
            // The old connection is still being framed: it is kept alive as the retired one.
            context.retiredConnection = current;
            current = std::make_shared<CClientSock>();
            LoginState().reconnectEnabled = false;
            LoginState().relayed = false;
            return {};
        }
        // The old connection is still being framed: it is only closed here and kept alive
        // as the retired connection.
        context.retiredConnection = current;
        current->Close();
        current = fresh;
        record.connection = fresh;
    }
    current->SetScramblerOn(false);
    current->SetGameMode(true);
    current->SetStreamMode(true);
    current->Send(BuildGameLoginPacket(key, context.login));
    LoginState().relayed = true;
    return {};
}
