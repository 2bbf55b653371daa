// The relay handler (0x8C) through the dispatcher, without sockets: short and overlong
// packets, the full server, the relay that keeps the connection; and the game login (0x91).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "shared/base/app/StateReset.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/handlers/ServerRelay.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/NetSettings.h"
#include "support/PacketRecorder.h"

namespace {
using testsupport::Bytes;

constexpr std::uint32_t kLocalAddress = 0x7F000001;

// 0x8C  address u32 | port u16 | key u32
Bytes Relay(std::uint32_t address, std::uint16_t port, std::uint32_t key) {
    // Eleven bytes: the id, then each number with its high byte first. Port 2593 is 0x0A21 and
    // goes out as 0A 21; key 0x0BADF00D goes out as 0B AD F0 0D.
    return {0x8C,
            static_cast<std::uint8_t>(address >> 24),
            static_cast<std::uint8_t>(address >> 16),
            static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address),
            static_cast<std::uint8_t>(port >> 8),
            static_cast<std::uint8_t>(port),
            static_cast<std::uint8_t>(key >> 24),
            static_cast<std::uint8_t>(key >> 16),
            static_cast<std::uint8_t>(key >> 8),
            static_cast<std::uint8_t>(key)};
}

// A whole five-byte packet that serves as a probe: if it reaches the recording handler after a
// relay packet, the connection still finds packet starts correctly.
const Bytes kDeleteObject = {0x1D, 0x40, 0x00, 0x00, 0x01};

// Joins packets into one buffer, so that a single Feed delivers both and the second is decoded
// right after the first has been handled.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Holds one client connection without a socket. Received bytes are injected, sent bytes stay in
// the send buffer, and warnings are collected through a report observer.
class ServerRelay : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllState();
        RegisterHandlers();
        // Set after RegisterHandlers, so that the recorder is what stays installed for this id.
        SetPacketHandler(PacketId::DeleteObject, testsupport::RecordPacket);
        testsupport::HandledPackets().clear();
        plat::clearRecordedBoxes();
        GetNetSettings() = NetSettings{};
        GetNetSettings().localAddress = kLocalAddress;
        GetLoginLink().accountName = "tester";
        GetLoginLink().accountPassword = "secret";
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
        // The handler's context needs the list entry of this connection, and the entry's name is
        // what the full-server warning prints.
        Connections::Append(m_client).name = "Velmor Test Shard";
        m_observer = QZReport::addObserver([this](const QZReport::Line& line) {
            if (line.prefix.find("warning") != std::string::npos) m_warnings.push_back(line.text);
        });
    }
    void TearDown() override {
        // The observer's lambda holds this fixture's address, so it has to go before the fixture
        // does.
        QZReport::removeObserver(m_observer);
        ResetAllState();
        GetNetSettings() = NetSettings{};
    }
    void Feed(const Bytes& bytes) {
        // A fatal assertion in a helper leaves the helper, not the test: if the connection took
        // fewer bytes than given, nothing is decoded and the test runs on to its own checks.
        ASSERT_EQ(m_client->InjectReceived(bytes), bytes.size());
        m_client->DecodeAndDispatch();
    }
    Bytes Sent() const { return Bytes(m_client->SendBuffer().begin(), m_client->SendBuffer().end()); }

    std::shared_ptr<CClientSock> m_client;
    std::vector<std::string> m_warnings;
    int m_observer = 0;
};
}  // namespace

TEST(GameLogin, CarriesTheKeyAndBothCredentialsInThirtyByteFields) {
    LoginLink link;
    link.accountName = "tester";
    // Five characters more than the thirty-byte field holds.
    link.accountPassword = std::string(35, 'p');  // cut to its field
    const auto packet = BuildGameLoginPacket(0x0BADF00D, link);
    ASSERT_TRUE(packet.ok()) << packet.error().message;
    Bytes expected = {0x91, 0x0B, 0xAD, 0xF0, 0x0D, 't', 'e', 's', 't', 'e', 'r'};
    // Id and key take 5 bytes and the name field 30, so zeros pad "tester" up to offset 35. The
    // password then fills offsets 35 to 64 completely, with no terminator.
    expected.resize(35, 0);
    expected.resize(65, 'p');
    EXPECT_EQ(Bytes(packet->bytes().begin(), packet->bytes().end()), expected);
}

TEST_F(ServerRelay, ShortAndOverlongPacketsAreDroppedByIdAndTheStreamGoesOn) {
    const Bytes whole = Relay(kLocalAddress, 2593, 0x0BADF00D);
    std::vector<Bytes> cases;
    // Cuts inside each part of the eleven bytes: after the id, within the address, after it, after
    // the port and one byte before the end. The overlong packets below have 12, 15 and 211 bytes.
    for (std::size_t length : {1, 2, 5, 7, 10}) cases.emplace_back(whole.begin(), whole.begin() + length);
    for (std::size_t extra : {1, 4, 200}) {
        cases.push_back(whole);
        cases.back().resize(whole.size() + extra, 0xEE);
    }
    for (const Bytes& packet : cases) {
        m_warnings.clear();
        testsupport::HandledPackets().clear();
        // Handed over directly instead of through the received stream, so the dispatcher judges
        // exactly this length.
        m_client->DispatchPacket(packet);
        ASSERT_EQ(m_warnings.size(), 1u) << packet.size();
        EXPECT_NE(m_warnings[0].find("packet 0x8C (ServerRelay)"), std::string::npos) << m_warnings[0];
        // Nothing of the relay happened, and the next packet is handled.
        EXPECT_EQ(GetLoginLink().loginSeed, 0u);
        EXPECT_FALSE(m_client->GameMode());
        EXPECT_EQ(m_client->SendLength(), 0u);
        Feed(kDeleteObject);
        ASSERT_EQ(testsupport::HandledPackets().size(), 1u);
        EXPECT_EQ(Connections::CurrentConnection(), m_client);
        EXPECT_NE(Connections::Find(m_client.get()), nullptr);
    }
    EXPECT_TRUE(plat::recordedBoxes().empty());
}

TEST_F(ServerRelay, HandlerGivenTooShortABodyFailsItsRead) {
    // The handler on its own: each short body is an error, and nothing is changed.
    const Bytes whole = Relay(kLocalAddress, 2593, 0x0BADF00D);
    // The length counts the id, which the body leaves out: length 1 gives an empty body and length
    // 10 gives nine of the ten bytes the handler reads.
    for (std::size_t length = 1; length < whole.size(); ++length) {
        PacketContext context{PacketId::ServerRelay,
                              *m_client,
                              *Connections::Find(m_client.get()),
                              Connections::CurrentConnection(),
                              Connections::RetiredConnection(),
                              GetLoginLink()};
        // An exact-size copy, so the sanitizers see a read past the body.
        const Bytes body(whole.begin() + 1, whole.begin() + length);
        const velmor::Status status = HandleServerRelayPacket(context, velmor::ByteReader(body));
        ASSERT_FALSE(status.ok()) << length;
        EXPECT_NE(status.error().message.find("short read"), std::string::npos) << status.error().message;
        EXPECT_EQ(GetLoginLink().loginSeed, 0u);
    }
}

TEST_F(ServerRelay, RelayToThisMachineKeepsTheConnectionAndSendsTheGameLogin) {
    // Both packets arrive in one piece, so the delete packet is already waiting in the buffer when
    // the relay switches the connection's modes.
    Feed(Concat({Relay(kLocalAddress, 2593, 0x0BADF00D), kDeleteObject}));
    EXPECT_EQ(GetLoginLink().loginSeed, 0x0BADF00Du);
    EXPECT_EQ(Connections::CurrentConnection(), m_client);
    EXPECT_TRUE(m_client->GameMode());
    EXPECT_TRUE(m_client->StreamMode());
    EXPECT_FALSE(m_client->ScramblerOn());
    // Built from the same key and credentials the handler used. The layout itself is checked by
    // the GameLogin test, so here the point is that this packet and nothing else was sent.
    const auto login = BuildGameLoginPacket(0x0BADF00D, GetLoginLink());
    ASSERT_TRUE(login.ok());
    EXPECT_EQ(Sent(), Bytes(login->bytes().begin(), login->bytes().end()));
    // The relay turned stream mode on; the bytes after it, received plain, are still framed.
    EXPECT_EQ(testsupport::HandledPackets().size(), 1u);
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(ServerRelay, FullServerClosesTheConnection) {
    // Address 0 is how the server says it has no room. The key is stored all the same, so the seed
    // becomes 7, but no game login follows.
    Feed(Relay(0, 2593, 7));
    EXPECT_EQ(GetLoginLink().loginSeed, 7u);
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_EQ(m_warnings[0], "HandleServerRelayPacket: Velmor Test Shard is full.\n");
    EXPECT_EQ(m_client->SendLength(), 0u);
}
