// Over the test shard: the client logs in, is placed on the generated map and walks with the
// walk service. The shard checks every walk request byte for byte and answers from its table:
// confirms move the player and the centre, a deny puts the player back with an empty queue and
// the sequence starting again at 0, an ordered step and a position update move the player;
// the fast-walk keys of 0xBF ride on the requests, and a resync holds walking until 0x20.
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "MapFixture.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/MapManagerService.h"
#include "shared/base/world/Walking.h"
#include "support/LoginAnswers.h"
#include "support/testshard/WalkScript.h"

namespace {
using Clock = std::chrono::steady_clock;
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
constexpr std::uint32_t kPlayer = 0x00000100;
const LoginScrambleKeys kKeys = testsupport::kShardKeys;

testshard::Bytes Chunk(std::initializer_list<testshard::Bytes> packets) {
    testshard::Bytes chunk;
    for (const auto& p : packets) chunk.insert(chunk.end(), p.begin(), p.end());
    return chunk;
}

class WalkOverShard : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        Connections::CurrentConnection().reset();
        ASSERT_TRUE(m_shard.Start().ok());
        RegisterHandlers();
        SetPacketHandler(PacketId::ServerList, testsupport::AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, testsupport::AnswerCharacterList);
        ServiceHub().walking = &ThePlayerWalkService();
        ServiceHub().maps = &TheMapManagerService();
        ServiceHub().objects = &ObjectManagerService();  // the walk keys reach the player
        InstallWalkingHooks();
        ResetWalkState();
        Config().alwaysRun = false;
        GetLoginLink().accountName = "tester";
        GetLoginLink().accountPassword = "secret";
    }
    void TearDown() override {
        m_clientDone = true;
        m_shard.Stop();
        (void)m_shard.Join();
        Connections::shutdown();
        RemoveWalkingHooks();
        ServiceHub().walking = nullptr;
        ServiceHub().maps = nullptr;
        ServiceHub().objects = nullptr;
        m_player = ThePlayer();  // made by the login confirmation; the fixture lets it go
        MapFixture::TearDown();
        GetNetSettings() = NetSettings{};
    }

    // Polls the connection and animates the walk until `done` holds; false after the time-out.
    static bool Drive(const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(2 * kTimeoutMs);
        while (Clock::now() < deadline) {
            PollConnectionList();
            if (done()) return true;
            if (ThePlayer() != nullptr) UpdateWalking();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    static bool At(int x, int y) {
        const CPlayerMobile* p = ThePlayer();
        return p != nullptr && p->m_x == x && p->m_y == y && TheWalkState().length == 0;
    }

    // What the shard's script ended with, once it has: the first wrong request, when there was one.
    std::string ShardSays() {
        if (!m_shard.Finished()) return "the shard is still waiting";
        const velmor::Status result = m_shard.Join();
        return result ? "the shard finished" : result.error().message;
    }

    testshard::TestShard m_shard{kKeys};
    std::atomic<bool> m_clientDone{false};
};
}  // namespace

TEST_F(WalkOverShard, ConfirmsDenyAndCorrections) {
    using testshard::WalkRequest;
    const std::vector<testshard::WalkTurn> turns = {
        {WalkRequest(2, 0), testshard::MoveAckPacket(0, 1)},
        {WalkRequest(2, 1), testshard::MoveAckPacket(1, 1)},
        {WalkRequest(2, 2), testshard::MoveRejectPacket(2, {101, 100, 0, 2})},
        {WalkRequest(2, 0), testshard::MoveAckPacket(0, 1)},  // the deny started the sequence again
        {WalkRequest(2, 1), Chunk({testshard::MoveAckPacket(1, 1), testshard::MovePlayerPacket(2)})},
        {WalkRequest(0x82, 3),  // the ordered step took sequence 2
         testshard::PlayerUpdatePacket({.serial = kPlayer, .body = 400, .place = {110, 105, 0, 4}}, 0)},
    };
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        testshard::LoginScript script;
        script.timeoutMs = kTimeoutMs;
        auto game = TRY(testshard::RunLoginScript(shard, script));
        TRY(game->Expect(0x5D, kTimeoutMs));
        testshard::LoginConfirm confirm;
        confirm.serial = kPlayer;
        confirm.place = {100, 100, 0, 2};
        TRY(game->Send(Chunk({testshard::LoginConfirmPacket(confirm), {0x55}})));
        TRY(testshard::PlayWalk(*game, turns, kTimeoutMs));
        // The connection stays open until the client has checked where it stands.
        const auto deadline = Clock::now() + std::chrono::milliseconds(4 * kTimeoutMs);
        while (!m_clientDone && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return {};
    });

    auto login = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = login;
    ASSERT_TRUE(login->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
    Connections::Append(login);
    login->Send(BuildAccountLoginPacket("tester", "secret", 0));
    ASSERT_TRUE(Drive([] { return At(100, 100) && ThePlayer()->m_serial == kPlayer; }))
        << "never entered: " << ShardSays();
    ASSERT_EQ(ThePlayer()->m_direction, 2);

    Walking().WalkFromKey(2);
    ASSERT_TRUE(Drive([] { return At(101, 100); })) << ShardSays();
    Walking().WalkFromKey(2);
    ASSERT_TRUE(Drive([] { return At(102, 100); })) << ShardSays();
    EXPECT_EQ(MapManager::State().centerX, 102);

    Walking().WalkFromKey(2);  // denied: back to 101 whether or not the step was drawn
    ASSERT_TRUE(Drive([] { return At(101, 100) && TheWalkState().nextSequence == 0; })) << ShardSays();
    EXPECT_EQ(MapManager::State().centerX, 101);
    EXPECT_FALSE(TheWalkState().blocked);

    Walking().WalkFromKey(2);
    ASSERT_TRUE(Drive([] { return At(102, 100); })) << ShardSays();
    Walking().WalkFromKey(2);  // confirmed, then the shard orders one step more
    ASSERT_TRUE(Drive([] { return At(104, 100); })) << ShardSays();
    EXPECT_EQ(MapManager::State().centerX, 104);

    Walking().WalkFromKeyWithControl(2, true);  // running; the shard answers with a new place
    ASSERT_TRUE(Drive([] { return At(110, 105); })) << ShardSays();
    EXPECT_EQ(ThePlayer()->m_direction, 4);
    EXPECT_EQ(MapManager::State().centerX, 110);
    EXPECT_EQ(MapManager::State().centerY, 105);
    EXPECT_EQ(TheWalkState().nextSequence, 0);

    m_clientDone = true;
    const velmor::Status result = m_shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;
}

// Five steps carry the shard's fast-walk keys in their slots' order; a confirm of a sequence
// never sent gets exactly one resync, no walk request goes out until the shard's 0x20, and
// walking then starts again at sequence 0 with the keys left.
TEST_F(WalkOverShard, WalkKeysAndOneResyncUntilThePositionUpdate) {
    using testshard::WalkRequest;
    const std::array<std::uint32_t, 5> keys = {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555};
    const std::vector<testshard::WalkTurn> before = {
        {WalkRequest(2, 0, keys[0]), testshard::MoveAckPacket(0, 1)},
        {WalkRequest(2, 1, keys[1]), testshard::MoveAckPacket(1, 1)},
        {WalkRequest(2, 2, keys[2]), testshard::MoveAckPacket(2, 1)},
        {WalkRequest(2, 3, keys[3]), testshard::MoveAckPacket(3, 1)},
        {WalkRequest(2, 4, keys[4]), Chunk({testshard::MoveAckPacket(4, 1), testshard::AddWalkKeyPacket(0x66)})},
        {WalkRequest(4, 5, 0x66), testshard::MoveAckPacket(77, 1)},  // a sequence never sent
        {testshard::MoveResyncRequest(), {}},
    };
    const std::vector<testshard::WalkTurn> after = {
        {WalkRequest(4, 0, 0), testshard::MoveAckPacket(0, 1)},  // no keys left
    };
    std::atomic<bool> triedDuringResync{false};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        testshard::LoginScript script;
        script.timeoutMs = kTimeoutMs;
        auto game = TRY(testshard::RunLoginScript(shard, script));
        TRY(game->Expect(0x5D, kTimeoutMs));
        testshard::LoginConfirm confirm;
        confirm.serial = kPlayer;
        confirm.place = {100, 100, 0, 2};
        TRY(game->Send(Chunk({testshard::LoginConfirmPacket(confirm), testshard::WalkKeysPacket(keys), {0x55}})));
        TRY(testshard::PlayWalk(*game, before, kTimeoutMs));
        // The client tries to walk while its resync is out; only then does the update come.
        const auto deadline = Clock::now() + std::chrono::milliseconds(4 * kTimeoutMs);
        while (!triedDuringResync && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        TRY(game->Send(
            testshard::PlayerUpdatePacket({.serial = kPlayer, .body = 400, .place = {120, 120, 0, 4}}, 0)));
        TRY(testshard::PlayWalk(*game, after, kTimeoutMs));
        while (!m_clientDone && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return {};
    });

    auto login = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = login;
    ASSERT_TRUE(login->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
    Connections::Append(login);
    login->Send(BuildAccountLoginPacket("tester", "secret", 0));
    ASSERT_TRUE(Drive([] { return At(100, 100) && ThePlayer()->m_serial == kPlayer; }))
        << "never entered: " << ShardSays();

    RenderDirtyRects();  // the picture is whole: steps scroll it instead of redrawing it all
    const std::uint32_t offsetBefore = GraphicManager::Buffer().ringOffset;
    for (int step = 1; step <= 5; ++step) {
        Walking().WalkFromKey(2);
        ASSERT_TRUE(Drive([step] { return At(100 + step, 100); })) << "step " << step << ": " << ShardSays();
    }
    EXPECT_EQ(MapManager::State().centerX, 105);
    EXPECT_NE(GraphicManager::Buffer().ringOffset, offsetBefore);

    Walking().WalkFromKey(4);  // confirmed with a sequence never sent
    ASSERT_TRUE(Drive([] { return TheWalkState().resyncSent; })) << ShardSays();
    for (int attempt = 0; attempt < 3; ++attempt) {
        Walking().WalkFromKey(4);  // refused while the resync is out: nothing is queued or sent
        EXPECT_EQ(TheWalkState().length, 0);
        PollConnectionList();
    }
    triedDuringResync = true;
    ASSERT_TRUE(Drive([] { return At(120, 120) && !TheWalkState().resyncSent; })) << ShardSays();
    EXPECT_EQ(TheWalkState().nextSequence, 0);

    Walking().WalkFromKey(4);
    ASSERT_TRUE(Drive([] { return At(120, 121); })) << ShardSays();

    m_clientDone = true;
    const velmor::Status result = m_shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;
}
