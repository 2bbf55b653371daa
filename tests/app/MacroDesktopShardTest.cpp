// Over the test shard, in the world with a worn backpack holding a bag: a macro's actions reach
// the shard as their packets, in order, windows asked of the server among them; and the saved
// desktop's containers are asked for parent first, one per three seconds of the manual clock,
// the next once the first window has opened at its saved place.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "shared/base/app/AppMacroWorld.h"
#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/ClientSendService.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/resources/SettingsFile.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/DesktopFile.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/GumpManagerService.h"
#include "shared/base/ui/MacroRunner.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "support/ClientFixture.h"
#include "support/LoginAnswers.h"
#include "support/ShardSteps.h"
#include "support/testshard/WorldPackets.h"

namespace {
using testsupport::HexBytes;
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
// Both ends take the same keys: the fixture builds the shard with them and SetUp copies them into
// the client's settings. If they differed, the two sides could not read each other's login.
const LoginScrambleKeys kKeys = testsupport::kShardKeys;
constexpr std::uint32_t kPlayer = testshard::kWorldPlayer;
// The shard's packets, the saved desktop and the expected requests share these serials; the bag's
// packet names the backpack as its container.
constexpr std::uint32_t kBackpack = 0x40000100, kBag = 0x40000101;
// The client sends it when the test has let the clock run to a point, so that the shard
// knows what came before.
constexpr std::uint32_t kMarkSerial = 0x0000ABCD;

// A packet that could not be built becomes a text that no received packet's hex can equal, so the
// comparison fails with a readable reason.
std::string Hex(const velmor::Result<Packet>& packet) {
    return packet.ok() ? HexBytes(packet.value().bytes()) : "(not built)";
}

// The world the shard gives: the player, its backpack and a bag inside it; then world entry.
velmor::Result<std::unique_ptr<testshard::ShardPeer>> EnterWorld(testshard::TestShard& shard) {
    // TRY returns from this function at the first failed step, and the error travels through the
    // script's own TRY to the status that Join gives the test.
    testshard::LoginScript script;
    script.timeoutMs = kTimeoutMs;
    auto game = TRY(testshard::RunLoginScript(shard, script));
    TRY(game->Expect(0x5D, kTimeoutMs));
    testshard::LoginConfirm confirm;
    confirm.serial = kPlayer;
    confirm.place = {testshard::kWorldX, testshard::kWorldY, 0, 2};
    // The packets are gathered into one buffer and sent at once, holders first: the player, then
    // the backpack it wears, then the bag that names the backpack as its container.
    testshard::Bytes world = testshard::LoginConfirmPacket(confirm);
    const testshard::Bytes pack = testshard::WornItemPacket({kBackpack, 0x0E75, 21, 0}, kPlayer);
    world.insert(world.end(), pack.begin(), pack.end());
    // 0x25: the bag put into the backpack.
    const testshard::Bytes bag = testshard::Wire(0x25, false)
                                     .u32(kBag)
                                     .u16(0x0E76)
                                     .u8(0)
                                     .u16(1)
                                     .u16(50)
                                     .u16(60)
                                     .u32(kBackpack)
                                     .u16(0)
                                     .done();
    world.insert(world.end(), bag.begin(), bag.end());
    // The one-byte 0x55 goes last, after the items.
    world.push_back(0x55);
    TRY(game->Send(world));
    return game;
}

// The client's packets before its mark.
velmor::Result<std::vector<testshard::Bytes>> PacketsBeforeMark(testshard::ShardPeer& game) {
    std::vector<testshard::Bytes> before;
    // The count is a second bound beside the timeout: a client that keeps sending other packets
    // but no mark ends in an error after 64 reads instead of looping.
    for (int read = 0; read < 64; ++read) {
        testshard::Bytes got = TRY(game.ExpectPacket(kTimeoutMs));
        // The mark is known by the id of a single click alone; its serial is not compared. It is
        // consumed here and left out of the result, so the next read starts with what the client
        // sent after it.
        if (!got.empty() && got[0] == 0x09) return before;
        before.push_back(std::move(got));
    }
    return velmor::MakeError("no mark among the client's packets");
}

// None of the client's packets before its mark asks for a container.
velmor::Status ExpectNoOpenBeforeMark(testshard::ShardPeer& game) {
    const std::vector<testshard::Bytes> before = TRY(PacketsBeforeMark(game));
    for (const testshard::Bytes& packet : before)
        if (!packet.empty() && packet[0] == 0x06)
            return velmor::MakeError("asked for a container early: " + HexBytes(packet));
    return {};
}

// Runs the client against a shard whose script works alongside the test body. A test starts the
// script with Run, then connects, drives the client through PollUntil, and takes the script's
// outcome from Join.
class MacroDesktopOverShard : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        // The shard must be up before a test calls Connect, which asks it for its login port. A
        // failure here ends SetUp and the test body is not run.
        ASSERT_TRUE(m_shard.Start().ok());
        StartApp();
        RegisterHandlers();
        // The two lists are answered by test handlers instead of a player at the login screens.
        // They are set after RegisterHandlers so that its registrations cannot replace them.
        SetPacketHandler(PacketId::ServerList, testsupport::AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, testsupport::AnswerCharacterList);
        ServiceHub().objects = &ObjectManagerService();
        // The hub keeps plain pointers to members of this fixture, so TearDown has to clear them
        // before the members are destroyed.
        ServiceHub().sends = &m_sends;
        ServiceHub().app = &m_app;
        ServiceHub().gumps = &m_gumps;
        CObjectManager::LoadTileData();
        CGumpManager::startup();
        InstallDesktopHooks();
        InstallAppMacroWorld();
        GetLoginLink().accountName = "tester";
        GetLoginLink().accountPassword = "secret";
        LoginState().characterSlot = 0;
    }
    void TearDown() override {
        // The script's thread of work is ended before the client state is dismantled. The status
        // is dropped because a test that ran to its end has already checked it.
        m_shard.Stop();
        (void)m_shard.Join();
        // The macro world, the desktop hooks and the restore queue are global; left set, they
        // would carry over into the next test.
        SetMacroWorld(nullptr);
        DesktopHooks() = {};
        TheDesktopRestore().ClearRestoreQueue();
        CGumpManager::shutdown();
        GetLoginLink().inGame = false;
        ServiceHub().objects = nullptr;
        ServiceHub().sends = nullptr;
        ServiceHub().app = nullptr;
        ServiceHub().gumps = nullptr;
        CObjectManager::shutdown();
        DrawManager::shutdown();
        ClientFixture::TearDown();
        GetNetSettings() = NetSettings{};
    }
    void Connect() {
        // The socket becomes the current connection before it connects, and joins the list once
        // connected. A failed assertion here returns from this helper only; the calling test goes
        // on and fails at its wait for the world.
        auto login = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = login;
        ASSERT_TRUE(login->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
        Connections::Append(login);
        login->Send(BuildAccountLoginPacket("tester", "secret", 0));
    }
    bool InWorldWithTheBag() {
        return testsupport::PollUntil(
            m_shard,
            [] {
                // Being in game is not enough: the tests also need the bag to have arrived and to
                // hang in a container, as its request depends on its parent.
                const CObj* bag = CObjectManager::FindObj(kBag);
                return GetLoginLink().inGame && bag != nullptr && bag->Parent() != nullptr;
            },
            kTimeoutMs);
    }
    // The click goes through the same connection as the client's other packets, so whatever was
    // sent earlier reaches the shard ahead of it.
    static void Mark() { Connections::CurrentConnection()->Send(BuildSingleClickPacket(kMarkSerial)); }

    testshard::TestShard m_shard{kKeys};
    ClientSendService m_sends;
    HandlerAppLink m_app;
    CGumpManagerService m_gumps;
};

}  // namespace

TEST_F(MacroDesktopOverShard, AMacrosActionsReachTheShardAsTheirPacketsInOrder) {
    // The list is made with the client's own packet builders, so the test checks which packets are
    // sent and in what order, not their byte layout. The first six belong to the first macro, the
    // last four to the second.
    const std::vector<std::string> expected{
        Hex(BuildTextCommandPacket(0x24, "2 0")),
        Hex(BuildTextCommandPacket(0x56, "1")),
        Hex(BuildTextCommandPacket(0x58, "")),
        Hex(BuildTextCommandPacket(0xC7, "bow")),
        Hex(BuildTextCommandPacket(0xC7, "salute")),
        Hex(BuildTextCommandPacket(0x43, "")),
        Hex(BuildDoubleClickPacket(kPlayer | 0x80000000u)),
        Hex(BuildStatusRequestPacket(StatusRequestType::Status, kPlayer)),
        Hex(BuildStatusRequestPacket(StatusRequestType::Skills, kPlayer)),
        Hex(BuildDoubleClickPacket(kBackpack)),
    };
    // The script fills this while the test body runs; the body reads it after Join, when the
    // script can no longer write to it.
    std::vector<std::string> got;
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        auto game = TRY(EnterWorld(shard));
        // What world entry sent is not the macros'.
        (void)TRY(PacketsBeforeMark(*game));
        // Packets with other ids are passed over, so traffic unrelated to the macros does not
        // disturb the order. A missing action shows as a timeout in ExpectPacket.
        const std::vector<std::uint8_t> ids{0x12, 0x06, 0x34};
        while (got.size() < expected.size()) {
            const testshard::Bytes packet = TRY(game->ExpectPacket(kTimeoutMs));
            if (!packet.empty() && std::find(ids.begin(), ids.end(), packet[0]) != ids.end())
                got.push_back(HexBytes(packet));
        }
        return {};
    });
    Connect();
    ASSERT_TRUE(InWorldWithTheBag()) << testsupport::ShardError(m_shard);
    Mark();

    // An Open action carries its window as a plain number, hence the cast.
    const auto window = [](MacroWindow w) { return static_cast<std::int32_t>(w); };
    Macro macro;
    // Skill 2 is expected as the text "2 0" and Clumsy, given with number 0, as "1".
    macro.actions = {{MacroKind::UseSkill, 2, "Animal Lore"},
                     {MacroKind::CastSpell, 0, "Clumsy"},
                     {MacroKind::OpenDoor, 0, {}},
                     {MacroKind::Bow, 0, {}},
                     {MacroKind::Salute, 0, {}},
                     {MacroKind::Open, window(MacroWindow::Spellbook), {}}};
    MacroRunner runner;
    runner.StartMacro(macro);
    // Twenty steps are more than six actions need; a runner that never finishes fails the next
    // check instead of hanging the test.
    for (int step = 0; step < 20 && runner.running(); ++step) runner.UpdateMacro();
    EXPECT_FALSE(runner.running());
    // A macro holds ten actions at most: the windows come in a second one.
    macro.actions = {{MacroKind::Open, window(MacroWindow::Paperdoll), {}},
                     {MacroKind::Open, window(MacroWindow::Status), {}},
                     {MacroKind::Open, window(MacroWindow::Skills), {}},
                     {MacroKind::Open, window(MacroWindow::Backpack), {}}};
    runner.StartMacro(macro);
    for (int step = 0; step < 20 && runner.running(); ++step) runner.UpdateMacro();
    EXPECT_FALSE(runner.running());

    // The test polls before it joins so that the client keeps being served while the script still
    // waits for packets.
    ASSERT_TRUE(testsupport::PollUntil(
        m_shard, [this] { return m_shard.Finished(); }, kTimeoutMs))
        << testsupport::ShardError(m_shard);
    const velmor::Status result = m_shard.Join();
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(got, expected);
}

TEST_F(MacroDesktopOverShard, SavedContainersAreAskedParentFirstOnePerThreeSeconds) {
    DesktopFile saved;
    saved.player = kPlayer;
    DesktopRecord pack;
    pack.type = DesktopType::Container;
    pack.serial = kBackpack;
    pack.x = 300;
    pack.y = 200;
    // The bag keeps the backpack's type and place; the serial alone tells the two records apart.
    DesktopRecord bag = pack;
    bag.serial = kBag;
    saved.records = {pack, bag};
    const std::vector<std::uint8_t> bytes = WriteDesktopFile(saved);
    // The file must exist before Connect, since entering the world is what reads it and queues the
    // containers.
    install.writeText("desktop.qz1", std::string(bytes.begin(), bytes.end()));

    // The script raises this as it passes each checkpoint: 1 and 3 after a quiet span up to a
    // mark, 2 and 4 after the request for the backpack and the bag. It is atomic because the test
    // body polls it meanwhile.
    std::atomic<int> stage{0};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        auto game = TRY(EnterWorld(shard));
        // 2.5 s: nothing asked yet.
        TRY(ExpectNoOpenBeforeMark(*game));
        stage = 1;
        TRY(testsupport::ExpectExactly(*game, Hex(BuildDoubleClickPacket(kBackpack)), kTimeoutMs));
        stage = 2;
        // Until the backpack's window opens, it is asked again; then the bag.
        TRY(ExpectNoOpenBeforeMark(*game));
        stage = 3;
        TRY(testsupport::ExpectExactly(*game, Hex(BuildDoubleClickPacket(kBag)), kTimeoutMs));
        stage = 4;
        return {};
    });
    Connect();
    ASSERT_TRUE(InWorldWithTheBag()) << testsupport::ShardError(m_shard);
    ASSERT_FALSE(m_gumps.DesktopRestored()) << "the slot's file queued its containers";

    // Time passes in steps of 500 ms with one update after each, so 2500 gives five updates and
    // 500 gives one. Spans should be multiples of 500, as a remainder is rounded up to a whole
    // step.
    const auto runFor = [this](int ms) {
        for (int t = 0; t < ms; t += 500) {
            clock.advance(500);
            CApp::Update(false);
        }
    };
    runFor(2500);
    Mark();
    ASSERT_TRUE(testsupport::PollUntil(
        m_shard, [&] { return stage >= 1; }, kTimeoutMs))
        << testsupport::ShardError(m_shard);
    // This step brings the clock from 2.5 s to 3.0 s, where the backpack is due.
    runFor(500);
    ASSERT_TRUE(testsupport::PollUntil(
        m_shard, [&] { return stage >= 2; }, kTimeoutMs))
        << testsupport::ShardError(m_shard);

    // The server opens the backpack: its window takes the saved place, as the container
    // handler places it.
    CGump* window = CreateGump<CGump>(nullptr, 0, 0, nullptr, nullptr, 0, 60, 40);
    EXPECT_TRUE(PlaceRestoredGump(kBackpack, window));
    EXPECT_EQ(window->m_x, 300);
    EXPECT_EQ(window->m_y, 200);
    // The second quiet span runs from 3.0 s to 5.5 s; the step after the mark reaches 6.0 s, when
    // the bag is due.
    runFor(2500);
    Mark();
    ASSERT_TRUE(testsupport::PollUntil(
        m_shard, [&] { return stage >= 3; }, kTimeoutMs))
        << testsupport::ShardError(m_shard);
    runFor(500);
    ASSERT_TRUE(testsupport::PollUntil(
        m_shard, [&] { return stage >= 4; }, kTimeoutMs))
        << testsupport::ShardError(m_shard);
    // No window is needed to settle the last container: the call still reports a match for the
    // bag, and with nothing left to wait for the desktop counts as restored.
    EXPECT_TRUE(PlaceRestoredGump(kBag, nullptr));
    EXPECT_TRUE(m_gumps.DesktopRestored());
    const velmor::Status result = m_shard.Join();
    ASSERT_TRUE(result.ok()) << result.error().message;
}
