// A client with one login connection fed by hand, the recording screens, a fixed time zone
// and a private profile cache: the login handlers run through the dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "shared/base/app/StateReset.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/login/HWProfile.h"
#include "shared/base/login/LoginFlow.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/PacketTable.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/NetSettings.h"
#include "support/ClientFixture.h"
#include "support/LoginListPackets.h"
#include "support/PacketRecorder.h"
#include "support/RecordingLoginScreens.h"
#include "support/harness/TempDir.h"

// Puts one unconnected client socket in the connection list as the current connection, and points
// the shared settings, login screens and profile cache at values private to the test. Tests push
// raw bytes in with Feed, which runs the real decoding and handlers, then look at the recording
// screens, the shared login state, the logged warnings and the bytes left in the send buffer.
// Derived fixtures must call this SetUp first and this TearDown last, because much of the state is
// global.
class LoginFixture : public ClientFixture {
protected:
    static constexpr std::uint32_t kLocalAddress = 0x7F000001;

    void SetUp() override {
        ClientFixture::SetUp();
        RegisterHandlers();
        ServiceHub().loginWindows = &screens;
        GetNetSettings() = NetSettings{};
        GetNetSettings().localAddress = kLocalAddress;
        // A file in this test's own temporary folder, so no earlier profile is found and the first
        // report is sent.
        HWProfileCachePath() = m_dir.file("hwprofile");
        plat::setTimeZoneBiasMinutes(300);  // five hours west
        GetLoginLink().accountName = "tester";
        GetLoginLink().accountPassword = "secret";
        client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = client;
        record = &Connections::Append(client);
        record->name = "Velmor Test Shard";
        m_observer = QZReport::addObserver([this](const QZReport::Line& line) {
            // Keeps only lines whose prefix marks a warning, and stores the text without that
            // prefix.
            if (line.prefix.find("warning") != std::string::npos) warnings.push_back(line.text);
        });
    }
    void TearDown() override {
        // The observer writes to `warnings` through `this`, so it goes before the fixture's
        // members do.
        QZReport::removeObserver(m_observer);
        client.reset();
        HWFactsSource() = nullptr;
        GetLoginFlowHooks() = LoginFlowHooks{};
        // Takes the fixed bias away again, so later tests do not inherit five hours west.
        plat::setTimeZoneBiasMinutes(std::nullopt);
        ClientFixture::TearDown();
        GetNetSettings() = NetSettings{};
    }

    void Feed(const std::vector<std::uint8_t>& bytes) {
        // The whole input must fit in the receive buffer. A failed assertion leaves only this
        // helper, and the calling test runs on.
        ASSERT_EQ(client->InjectReceived(bytes), bytes.size());
        client->DecodeAndDispatch();
    }
    std::vector<std::uint8_t> Sent() const {
        return {client->SendBuffer().begin(), client->SendBuffer().end()};
    }
    // The ids of the packets queued on the connection, in order.
    std::vector<std::uint8_t> SentIds() const {
        std::vector<std::uint8_t> ids;
        const auto bytes = client->SendBuffer();
        for (std::size_t at = 0; at < bytes.size();) {
            ids.push_back(bytes[at]);
            // Steps from packet to packet by length. A variable packet carries its own length,
            // high byte first, in the two bytes after the id: 0x01 0x04 means 260.
            std::size_t length = FixedPacketLength(bytes[at]);
            if (IsVariablePacket(bytes[at]) && at + 2 < bytes.size())
                length = static_cast<std::size_t>(bytes[at + 1] << 8 | bytes[at + 2]);
            // A zero length would keep `at` in place and loop forever, so the walk ends there with
            // the ids found so far.
            if (length == 0) break;
            at += length;
        }
        return ids;
    }

    testsupport::RecordingLoginScreens screens;
    std::shared_ptr<CClientSock> client;
    ShardConnection* record = nullptr;
    std::vector<std::string> warnings;

private:
    velmor::harness::TempDir m_dir;
    int m_observer = 0;
};
