// The packets the client sends, over the test shard: a login that sends 0x80 scrambled, 0xA0
// and 0x5D with the builders; then on the game connection, through the cipher, every packet of
// the table; then the frame tick's keep-alive once 60 seconds of the manual clock have passed.
// The shard must receive exactly the table's bytes, in order, and no log file may hold the
// password.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "net/ClientPacketTable.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/ClientSendService.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/resources/NetSettings.h"
#include "support/ClientFixture.h"
#include "support/LoginAnswers.h"

namespace {
using namespace clientpackets;
using Clock = std::chrono::steady_clock;

// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
constexpr std::uint32_t kRelayKey = 0x0BADF00D;
const LoginScrambleKeys kKeys = testsupport::kShardKeys;

bool g_serverListSeen = false;
bool g_characterListSeen = false;

// The login screens' part, as far as this test needs it: the server list is answered with
// 0xA0, the character list with 0x5D, both built by the table's rows.
velmor::Status AnswerServerList(PacketContext&, velmor::ByteReader) {
    g_serverListSeen = true;
    LoginCases()[1].send();
    return {};
}
velmor::Status AnswerCharacterList(PacketContext&, velmor::ByteReader) {
    g_characterListSeen = true;
    LoginCases()[2].send();
    return {};
}

std::vector<ExpectedPacket> Expected(const std::vector<Case>& cases) {
    std::vector<ExpectedPacket> all;
    for (const Case& c : cases) all.insert(all.end(), c.expected.begin(), c.expected.end());
    return all;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ClientPacketsOverShard : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        ASSERT_TRUE(m_shard.Start().ok());
        RegisterHandlers();
        SetPacketHandler(PacketId::ServerList, AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, AnswerCharacterList);
        ServiceHub().sends = &m_sends;
        g_serverListSeen = g_characterListSeen = false;
    }
    void TearDown() override {
        m_shard.Stop();
        (void)m_shard.Join();
        ClientFixture::TearDown();
        GetNetSettings() = NetSettings{};
    }
    template <typename Done>
    bool PollUntil(Done done) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
        while (Clock::now() < deadline) {
            PollConnectionList();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    testshard::TestShard m_shard{kKeys};
    ClientSendService m_sends;
};
}  // namespace

TEST_F(ClientPacketsOverShard, ShardReceivesExactlyTheTablesBytesInOrder) {
    StartApp();
    QZReport::reset();
    QZReport::start();
    LoginLink& link = GetLoginLink();
    link.accountName = "tester";
    link.accountPassword = kPassword;

    const std::vector<ExpectedPacket> login = Expected(LoginCases());
    std::vector<ExpectedPacket> game = Expected(GameCases());
    game.push_back(Wire("0x73 keep-alive", 0x73).u8(0, "value"));
    m_shard.Run([login, game](testshard::TestShard& shard) -> velmor::Status {
        const int t = kTimeoutMs;
        auto first = TRY(shard.AcceptLogin(t));
        TRY(first->ReadSeed(t));
        TRY(first->ExpectPackets(std::span(login).first(1), t));
        TRY(first->Send(testshard::ServerListPacket("Velmor Test Shard", testshard::kGameAddress)));
        TRY(first->ExpectPackets(std::span(login).subspan(1, 1), t));
        TRY(first->Send(testshard::RelayPacket(testshard::kGameAddress, shard.GamePort(), kRelayKey)));
        auto peer = TRY(shard.AcceptGame(t));
        if (TRY(peer->ReadSeed(t)) != kRelayKey)
            return velmor::MakeError("the game seed is not the relay key");
        peer->BeginGameStream();
        TRY(peer->Expect(0x91, t));
        TRY(peer->Send(testshard::CharacterListPacket("Tester")));
        TRY(peer->ExpectPackets(std::span(login).subspan(2, 1), t));
        TRY(peer->ExpectPackets(game, t));
        if (!peer->WaitClosed(t)) return velmor::MakeError("the client did not close");
        return {};
    });

    auto client = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = client;
    ASSERT_TRUE(client->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
    Connections::Append(client);
    LoginCases()[0].send();
    ASSERT_TRUE(PollUntil([] { return g_characterListSeen; }));
    ASSERT_TRUE(g_serverListSeen);
    auto main = Connections::CurrentConnection();
    ASSERT_NE(main, client);
    ASSERT_TRUE(main->GameMode());

    // The game packets go out through the cipher, in pieces as the polls flush them.
    for (const Case& c : GameCases()) {
        c.send();
        PollConnectionList();
    }
    ASSERT_TRUE(PollUntil([&] { return main->SendLength() == 0; }));
    // 61 seconds of frame ticks on the manual clock: one keep-alive.
    for (int step = 0; step < 610; ++step) {
        clock.advance(100);
        CApp::Update(false);
    }
    ASSERT_TRUE(PollUntil([&] { return main->SendLength() == 0; }));
    main->Close();
    const velmor::Status result = m_shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;

    QZReport::stop();
    QZReport::reset();
    const char* folder = std::getenv("VELMOR_LOGDIR");
    ASSERT_NE(folder, nullptr);
    int logs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".log") continue;
        ++logs;
        EXPECT_EQ(ReadAll(entry.path()).find(kPassword), std::string::npos) << entry.path();
    }
    EXPECT_GT(logs, 0);
}
