// The client connection against the test shard over loopback TCP: the seed, the scrambler,
// the relay, the game stream both ways, and the socket rules (close, hang-up, a full
// socket, interrupted calls, no SIGPIPE), each with bounded loops and time-outs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/MessageBox.h"
#include "shared/base/app/StateReset.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/PacketWriter.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/NetSettings.h"
#include "support/LoginAnswers.h"
#include "support/PacketRecorder.h"
#include "support/testshard/TestShard.h"

namespace {
using testshard::Bytes;
using Clock = std::chrono::steady_clock;

constexpr int kTimeoutMs = 5000;
const LoginScrambleKeys kKeys = testsupport::kShardKeys;

using testsupport::RecordPacket;
std::vector<Bytes>& g_handled = testsupport::HandledPackets();

Bytes WireBytes(const Packet& packet) {
    return Bytes(packet.bytes().begin(), packet.bytes().end());
}

// 0xA8 answered with 0xA0 (server 0), as the login screens would.
velmor::Status AnswerServerList(PacketContext& context, velmor::ByteReader body) {
    TRY(RecordPacket(context, body));
    context.mainConnection->Send(testsupport::SelectServerReply());
    return {};
}

// 0xA9 answered with 0x5D (slot 0).
velmor::Status AnswerCharacterList(PacketContext& context, velmor::ByteReader body) {
    TRY(RecordPacket(context, body));
    context.mainConnection->Send(testsupport::SelectCharacterReply(context.mainConnection->LocalAddress()));
    return {};
}

// 0x80  account text[30] | password text[30] | key u8
Packet AccountLogin(const std::string& account, const std::string& password) {
    PacketWriter w(PacketId::AccountLogin);
    w.text(account, 30);
    w.text(password, 30);
    w.u8(1);
    return std::move(w.finish()).value();
}

// 0x73  value u8
Packet Ping(std::uint8_t value) {
    PacketWriter w(PacketId::Ping);
    w.u8(value);
    return std::move(w.finish()).value();
}

// 0x12  serial u32 | 900 bytes of a pattern of n (907 in all)
Packet NumberedCommand(std::uint32_t n) {
    PacketWriter w(PacketId::TextCommand);
    w.u32be(n);
    for (std::uint32_t i = 0; i < 900; ++i) w.u8(static_cast<std::uint8_t>(n * 31 + i));
    return std::move(w.finish()).value();
}

class Connection : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllState();
        RegisterHandlers();
        plat::clearRecordedBoxes();
        g_handled.clear();
        NetSettings& settings = GetNetSettings();
        settings = NetSettings{};
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        ASSERT_TRUE(m_shard.Start().ok());
        for (PacketId id : {PacketId::LoginConfirm, PacketId::DeleteObject, PacketId::LoginComplete,
                            PacketId::GameTime, PacketId::LoginRefused, PacketId::AsciiSpeech})
            SetPacketHandler(id, RecordPacket);
        SetPacketHandler(PacketId::ServerList, AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, AnswerCharacterList);
    }
    void TearDown() override {
        m_shard.Stop();
        (void)m_shard.Join();
        ResetAllState();
        GetNetSettings() = NetSettings{};
    }

    // A connected main connection with its record, as the login screens make it.
    std::shared_ptr<CClientSock> ConnectClient() {
        auto client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = client;
        if (!client->Connect(testshard::kLoginAddress, m_shard.LoginPort())) return nullptr;
        Connections::Append(client);
        return client;
    }

    // The shard's side of the client's connection once it has read the seed; null when
    // no client came or no seed arrived in time.
    std::unique_ptr<testshard::ShardPeer> AcceptSeeded() {
        auto peer = m_shard.AcceptLogin(kTimeoutMs);
        if (!peer.ok() || !(*peer)->ReadSeed(kTimeoutMs).ok()) return nullptr;
        return std::move(*peer);
    }

    // Polls the connection list until `done` holds or the time runs out.
    template <typename Done>
    bool PollUntil(Done done, int timeoutMs = kTimeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            PollConnectionList();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    testshard::TestShard m_shard{kKeys};
};

std::size_t CountId(std::uint8_t id) {
    std::size_t count = 0;
    for (const Bytes& packet : g_handled) count += packet[0] == id;
    return count;
}
}  // namespace

TEST_F(Connection, SeedIsSentPlainAndLoginBytesDescrambleToThePacketSent) {
    auto client = ConnectClient();
    ASSERT_TRUE(client);
    auto peer = m_shard.AcceptLogin(kTimeoutMs);
    ASSERT_TRUE(peer.ok()) << peer.error().message;
    // No seed was set, so the local address is the seed, and it becomes the login seed.
    auto seed = (*peer)->ReadSeed(kTimeoutMs);
    ASSERT_TRUE(seed.ok()) << seed.error().message;
    EXPECT_EQ(*seed, testshard::kLoginAddress);
    EXPECT_EQ(GetLoginLink().loginSeed, testshard::kLoginAddress);
    EXPECT_TRUE(client->ScramblerOn());
    EXPECT_EQ(client->Meter(CMeteredSocket::kSent).Total(), 4u);
    EXPECT_EQ(client->Stats(CMeteredSocket::kSent).Count(0x80), 0u);  // the seed is no packet

    const Packet login = AccountLogin("tester", "secret");
    const Bytes sentPacket = WireBytes(login);
    client->Send(login);
    // A fixed packet sends exactly its table length.
    PacketWriter use(PacketId::DoubleClick);
    use.u32be(0x40000001);
    client->Send(use.finish());
    EXPECT_EQ(client->SendLength(), 62u + 5u);
    EXPECT_NE(Bytes(client->SendBuffer().begin(), client->SendBuffer().begin() + 62), sentPacket);
    ASSERT_TRUE(PollUntil([&] { return client->SendLength() == 0; }));

    auto received = (*peer)->Expect(0x80, kTimeoutMs);
    ASSERT_TRUE(received.ok()) << received.error().message;
    EXPECT_EQ(*received, sentPacket);
    auto second = (*peer)->Expect(0x06, kTimeoutMs);
    ASSERT_TRUE(second.ok()) << second.error().message;
    EXPECT_EQ(*second, (Bytes{0x06, 0x40, 0, 0, 1}));
    EXPECT_EQ(client->Stats(CMeteredSocket::kSent).Count(0x80), 1u);
}

TEST_F(Connection, EditServerSendsNoSeedAndNothingScrambled) {
    GetNetSettings().editServer = true;
    auto client = ConnectClient();
    ASSERT_TRUE(client);
    EXPECT_FALSE(client->ScramblerOn());
    auto peer = m_shard.AcceptLogin(kTimeoutMs);
    ASSERT_TRUE(peer.ok());
    (*peer)->SkipSeed();
    const Packet login = AccountLogin("editor", "pw");
    const Bytes sentPacket = WireBytes(login);
    client->Send(login);
    ASSERT_TRUE(PollUntil([&] { return client->SendLength() == 0; }));
    auto received = (*peer)->Expect(0x80, kTimeoutMs);
    ASSERT_TRUE(received.ok()) << received.error().message;
    EXPECT_EQ(*received, sentPacket);
}

TEST_F(Connection, ConnectToAClosedPortFailsQuietly) {
    const std::uint16_t port = m_shard.LoginPort();
    m_shard.Stop();
    auto client = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = client;
    EXPECT_EQ(client->Connect(testshard::kLoginAddress, port), 0);
    EXPECT_FALSE(client->IsOpen());
    EXPECT_TRUE(plat::recordedBoxes().empty());
}

class LoginFlow : public Connection, public ::testing::WithParamInterface<bool> {};

// The whole road: seed, scrambled 0x80, plain 0xA8, 0xA0, the relay, the game login
// enciphered, then compressed and masked packets split across writes and polls.
TEST_P(LoginFlow, ReachesTheWorldThroughTheRelay) {
    const bool newConnection = GetParam();
    GetLoginLink().accountName = "tester";
    GetLoginLink().accountPassword = "secret";
    Bytes burst;
    for (std::uint32_t i = 0; i < 3000; ++i) {
        const Bytes remove = {0x1D, 0x40, 0, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)};
        burst.insert(burst.end(), remove.begin(), remove.end());
    }
    m_shard.Run([&, newConnection](testshard::TestShard& shard) -> velmor::Status {
        testshard::LoginScript script;
        script.relayToGameAddress = newConnection;
        auto game = TRY(testshard::RunLoginScript(shard, script));
        TRY(game->Expect(0x5D, kTimeoutMs));
        Bytes world = testshard::LoginConfirmPacket(0x00001234);
        world.push_back(0x55);
        world.insert(world.end(), {0x5B, 12, 30, 0});
        // One chunk, written in pieces, so codes are split across the client's reads.
        TRY(game->SendSplit(world, {1, 2, 7, 20}, 5));
        TRY(game->Send(burst));
        if (!game->WaitClosed(kTimeoutMs)) return velmor::MakeError("the client did not close");
        return {};
    });

    auto client = ConnectClient();
    ASSERT_TRUE(client);
    client->Send(AccountLogin("tester", "secret"));
    const bool arrived = PollUntil([&] { return CountId(0x1D) == 3000 || m_shard.Finished(); });
    EXPECT_TRUE(arrived);
    // Every packet reached the dispatcher, in order.
    ASSERT_EQ(CountId(0xA8), 1u);
    ASSERT_EQ(CountId(0xA9), 1u);
    ASSERT_EQ(CountId(0x1B), 1u);
    ASSERT_EQ(CountId(0x55), 1u);
    ASSERT_EQ(CountId(0x5B), 1u);
    ASSERT_EQ(CountId(0x1D), 3000u);
    std::vector<Bytes> removes;
    for (const Bytes& packet : g_handled)
        if (packet[0] == 0x1D) removes.push_back(packet);
    for (std::uint32_t i = 0; i < 3000; ++i)
        ASSERT_EQ(removes[i], Bytes(burst.begin() + 5 * i, burst.begin() + 5 * i + 5));

    auto& main = Connections::CurrentConnection();
    EXPECT_TRUE(main->GameMode());
    EXPECT_TRUE(main->StreamMode());
    EXPECT_EQ(main.get() != client.get(), newConnection);
    EXPECT_EQ(GetLoginLink().loginSeed, 0x0BADF00Du);
    ASSERT_EQ(Connections::List().size(), 1u);
    EXPECT_EQ(Connections::List().front()->connection, main);
    if (newConnection) {
        EXPECT_FALSE(client->IsOpen());  // retired, kept until the login confirmation
        EXPECT_EQ(Connections::RetiredConnection(), client);
    }
    main->Close();
    auto result = m_shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;
}

INSTANTIATE_TEST_SUITE_P(NewAndKeptConnection, LoginFlow, ::testing::Bool());

TEST_F(Connection, ServerCloseChangesNothingUntilASendFails) {
    GetLoginLink().loggedIn = true;
    GetLoginLink().inGame = true;  // in the game: the box, but no reconnect
    int boxes = 0;
    GetLoginLink().showConnectionLost = [&](const char*) { ++boxes; };
    auto client = ConnectClient();
    ASSERT_TRUE(client);
    auto peer = AcceptSeeded();
    ASSERT_TRUE(peer);
    // A refusal, then the close: the refusal must be read and nothing else must happen.
    ASSERT_TRUE(peer->SendRaw(Bytes{0x82, 0x03}).ok());
    peer->Close();
    ASSERT_TRUE(PollUntil([&] { return client->PeerClosed(); }));
    EXPECT_EQ(CountId(0x82), 1u);
    EXPECT_TRUE(client->IsOpen());
    EXPECT_NE(Connections::Find(client.get()), nullptr);
    EXPECT_EQ(boxes, 0);
    // The closed socket is no longer waited on: the main loop's wait can sleep.
    EXPECT_FALSE(client->WaitEntry().wantRead);
    EXPECT_FALSE(client->WaitEntry().wantWrite);
    EXPECT_EQ(client->WaitEntry().handle, -1);

    // Sends to the closed peer fail within a few tries: then the loss is reported once,
    // and the process is not killed by SIGPIPE on the way.
    for (int i = 0; i < 200 && Connections::Find(client.get()) != nullptr; ++i) {
        client->Send(Ping(0));
        PollConnectionList();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(Connections::Find(client.get()), nullptr);
    EXPECT_FALSE(client->IsOpen());
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(Connections::CurrentConnection(), client);  // in the game nothing reconnects
}

TEST_F(Connection, HangUpStillLetsTheLastDataBeRead) {
    auto client = ConnectClient();
    ASSERT_TRUE(client);
    auto peer = AcceptSeeded();
    ASSERT_TRUE(peer);
    // Both directions shut: the client's poll reports a hang-up with data still queued.
    client->Socket().shutdownSend();
    ASSERT_TRUE(peer->WaitClosed(kTimeoutMs));
    ASSERT_TRUE(peer->SendRaw(Bytes{0x1C, 0x00, 0x05, 'o', 'k', 0x55}).ok());
    peer->Close();
    plat::PollEntry entries[1] = {client->WaitEntry()};
    ASSERT_EQ(plat::poll(entries, kTimeoutMs), 1);
    ASSERT_TRUE(PollUntil([&] { return g_handled.size() == 2; }));
    EXPECT_EQ(g_handled[0][0], 0x1C);
    EXPECT_EQ(g_handled[1], Bytes{0x55});
    EXPECT_NE(Connections::Find(client.get()), nullptr);
}

TEST_F(Connection, FullSocketKeepsTheBytesAndTheKeystreamInStep) {
    auto client = ConnectClient();
    ASSERT_TRUE(client);
    auto peer = AcceptSeeded();
    ASSERT_TRUE(peer);
    client->SetGameMode(true);
    client->SetStreamMode(true);
    peer->BeginGameStream();

    // The shard reads nothing until the socket is full and a flush leaves bytes behind.
    std::uint32_t queued = 0;
    bool full = false;
    for (int round = 0; round < 100000 && !full; ++round) {
        while (client->SendLength() + 907 <= CClientSock::kBufferSize)
            client->Send(NumberedCommand(queued++));
        client->FlushSend();
        full = client->SendLength() > CClientSock::kBufferSize / 2;
    }
    ASSERT_TRUE(full);
    EXPECT_TRUE(client->IsOpen());
    EXPECT_NE(Connections::Find(client.get()), nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(client->FlushSend());  // still full: nothing lost, nothing sent

    std::atomic<std::uint32_t> checked{0};
    m_shard.Run([&](testshard::TestShard&) -> velmor::Status {
        for (std::uint32_t n = 0; n < queued; ++n) {
            Bytes got = TRY(peer->Expect(0x12, kTimeoutMs));
            if (got != WireBytes(NumberedCommand(n)))
                return velmor::MakeError("packet " + std::to_string(n) + " differs");
            ++checked;
        }
        return {};
    });
    EXPECT_TRUE(PollUntil([&] { return client->SendLength() == 0 || m_shard.Finished(); }, 20000));
    auto result = m_shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(checked, queued);
}

namespace {
std::atomic<int> g_alarms{0};
void OnAlarm(int) {
    ++g_alarms;
}
}  // namespace

TEST_F(Connection, InterruptedCallsAreRetried) {
    // A signal every millisecond without SA_RESTART: every wait and send is interrupted.
    struct sigaction action = {};
    action.sa_handler = OnAlarm;
    sigemptyset(&action.sa_mask);
    struct sigaction previous = {};
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    itimerval timer = {{0, 1000}, {0, 1000}};
    setitimer(ITIMER_REAL, &timer, nullptr);

    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        auto peer = TRY(shard.AcceptLogin(kTimeoutMs));
        TRY(peer->ReadSeed(kTimeoutMs));
        for (int n = 0; n < 60; ++n) {
            TRY(peer->Expect(0x12, kTimeoutMs));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return {};
    });
    auto client = ConnectClient();
    const bool connected = client != nullptr;
    if (connected) {
        client->SetBlocking();
        for (int n = 0; n < 60; ++n) {
            PacketWriter w(PacketId::TextCommand);
            w.zeros(997);
            client->Send(w.finish());
        }
        client->FlushAll();
    }
    auto result = m_shard.Join();
    timer = {};
    setitimer(ITIMER_REAL, &timer, nullptr);
    sigaction(SIGALRM, &previous, nullptr);

    ASSERT_TRUE(connected);
    EXPECT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(client->SendLength(), 0u);
    EXPECT_TRUE(client->IsOpen());
    EXPECT_GT(g_alarms.load(), 0);
}

TEST_F(Connection, FirstLossBeforeTheGameReconnectsAtOnce) {
    LoginLink& link = GetLoginLink();
    link.loggedIn = true;
    link.accountName = "tester";
    link.accountPassword = "secret";
    int boxes = 0, logins = 0;
    link.showConnectionLost = [&](const char* text) {
        EXPECT_STREQ(text, "Connection lost");
        ++boxes;
    };
    link.chooseServer = [&](int index) {
        EXPECT_EQ(index, 0);
        GetLoginLink().connectAddress = testshard::kLoginAddress;
        GetLoginLink().connectPort = m_shard.LoginPort();
    };
    link.verifyAccount = [&](const std::string& account, const std::string& password, std::uint8_t) {
        ++logins;
        Connections::CurrentConnection()->Send(AccountLogin(account, password));
    };
    auto client = ConnectClient();
    ASSERT_TRUE(client);
    auto first = m_shard.AcceptLogin(kTimeoutMs);
    ASSERT_TRUE(first.ok());
    // The server resets the connection: the next poll sees the error.
    (*first)->Close();
    for (int i = 0; i < 200 && logins == 0; ++i) {
        if (Connections::CurrentConnection() == client) client->Send(Ping(0));
        PollConnectionList();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(logins, 1);
    auto fresh = Connections::CurrentConnection();
    ASSERT_NE(fresh, client);
    // The new connection has a record, so its 0x80 is polled out and reaches the server.
    EXPECT_NE(Connections::Find(fresh.get()), nullptr);
    EXPECT_EQ(Connections::RetiredConnection(), client);
    auto second = m_shard.AcceptLogin(kTimeoutMs);
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE((*second)->ReadSeed(kTimeoutMs).ok());
    ASSERT_TRUE(PollUntil([&] { return fresh->SendLength() == 0; }));
    auto again = (*second)->Expect(0x80, kTimeoutMs);
    ASSERT_TRUE(again.ok()) << again.error().message;
    EXPECT_EQ(*again, WireBytes(AccountLogin("tester", "secret")));
}

// The testshard program as a person runs it: its login line names the port, a client logs in
// through the relay into the world, a ping comes back, and the program ends after its one client.
TEST_F(Connection, TestShardProgramTakesAClientIntoTheWorld) {
    // `timeout` bounds the program should the client never leave.
    const std::string command =
        "timeout 20 " + std::string(VELMOR_BINARY_DIR) +
        "/tests/testshard --clients 1 --keys 1357,2468,9BDF,ACE0,0F1E2D3C,4B5A6978,8796A5B4";
    std::unique_ptr<FILE, int (*)(FILE*)> program(popen(command.c_str(), "r"), pclose);
    ASSERT_NE(program, nullptr);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, program.get()), nullptr);
    unsigned port = 0;
    ASSERT_EQ(std::sscanf(line, "testshard: LoginServer=127.0.0.1,%u", &port), 1) << line;
    SetPacketHandler(PacketId::Ping, RecordPacket);
    GetLoginLink().accountName = "anyone";  // as the login screen keeps them for the game login
    GetLoginLink().accountPassword = "anything";

    auto client = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = client;
    ASSERT_TRUE(client->Connect(testshard::kLoginAddress, static_cast<std::uint16_t>(port)));
    Connections::Append(client);
    client->Send(AccountLogin("anyone", "anything"));
    ASSERT_TRUE(PollUntil([&] { return CountId(0x5B) == 1; }));
    EXPECT_EQ(CountId(0xA8), 1u);
    EXPECT_EQ(CountId(0xA9), 1u);
    EXPECT_EQ(CountId(0x1B), 1u);
    EXPECT_EQ(CountId(0x55), 1u);
    auto main = Connections::CurrentConnection();
    EXPECT_NE(main, client);  // relayed to the game address
    EXPECT_TRUE(main->GameMode());
    EXPECT_TRUE(main->StreamMode());

    main->Send(Ping(42));
    ASSERT_TRUE(PollUntil([&] { return CountId(0x73) == 1; }));
    EXPECT_EQ(g_handled.back(), (Bytes{0x73, 42}));

    main->Close();
    ASSERT_NE(std::fgets(line, sizeof line, program.get()), nullptr);
    EXPECT_STREQ(line, "testshard: entered the world: Tester\n");
    EXPECT_EQ(pclose(program.release()), 0);  // not ended by `timeout`
}
