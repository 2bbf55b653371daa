// A main connection to the scripted test shard on loopback, for tests of the packets the user
// interface sends: the client's packets are flushed and read on the shard's side in order.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/NetSettings.h"
#include "support/testshard/TestShard.h"

class ShardLink {
public:
    static constexpr int kTimeoutMs = 30000;  // ends early once the condition holds

    // Listens, connects the main connection and reads its seed; false when any step failed.
    bool Open() {
        NetSettings& settings = GetNetSettings();
        settings = NetSettings{};
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        m_shard = std::make_unique<testshard::TestShard>(settings.scrambleKeys);
        if (!m_shard->Start().ok()) return false;
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
        if (!m_client->Connect(testshard::kLoginAddress, m_shard->LoginPort())) return false;
        Connections::Append(m_client);
        auto peer = m_shard->AcceptLogin(kTimeoutMs);
        if (!peer.ok() || !(*peer)->ReadSeed(kTimeoutMs).ok()) return false;
        m_peer = std::move(*peer);
        return true;
    }
    void Close() {
        Connections::shutdown();
        m_client.reset();
        m_peer.reset();
        if (m_shard) {
            m_shard->Stop();
            (void)m_shard->Join();
        }
        GetNetSettings() = NetSettings{};
    }
    // The next packet the client sent, or empty after the time-out.
    testshard::Bytes Next() {
        m_client->FlushAll();
        auto packet = m_peer->ExpectPacket(kTimeoutMs);
        return packet.ok() ? *packet : testshard::Bytes{};
    }

private:
    std::unique_ptr<testshard::TestShard> m_shard;
    std::shared_ptr<CClientSock> m_client;
    std::unique_ptr<testshard::ShardPeer> m_peer;
};
