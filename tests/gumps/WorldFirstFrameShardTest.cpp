// The whole way in over the test shard, headless on the sample install: the account and the
// password typed into the account login, Enter, the shard clicked on the map and the character
// double-clicked, all as window events through the main window; the shard then sends its sample
// world, which stands in the client's lists with the world view over the whole play area.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LoginScreensFixture.h"
#include "shared/base/app/AppWorldServices.h"
#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/app/MainWindow.h"
#include "shared/base/gumps/MapGump.h"
#include "shared/base/net/ClientSendService.h"
#include "shared/base/render/hue.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/ui/GumpManagerService.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/MapManager.h"
#include "support/LoginAnswers.h"
#include "support/ShardSteps.h"
#include "support/harness/Input.h"
#include "support/testshard/TestShard.h"
#include "support/testshard/WorldScript.h"

namespace {
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;

class WorldFirstFrameOverShard : public LoginScreensFixture {
protected:
    void SetUp() override {
        LoginScreensFixture::SetUp();
        Connections::shutdown();
        client.reset();
        Connections::CurrentConnection() = std::make_shared<CClientSock>();
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = testsupport::kShardKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        GetLoginLink().accountName.clear();
        GetLoginLink().accountPassword.clear();
        ASSERT_TRUE(m_shard.Start().ok());
        LoginServerEntry entry;
        entry.address = testshard::kLoginAddress;
        entry.port = m_shard.LoginPort();
        LoginState().loginServers = {entry};

        // The world's side: its handlers' services, tile data, the map and the world view.
        ServiceHub().objects = &ObjectManagerService();
        ServiceHub().sends = &m_sends;
        ServiceHub().app = &m_app;
        ServiceHub().world = &m_world;
        ServiceHub().gumps = &m_gumps;
        ServiceHub().mouse = &m_mouse;
        HueManager::startup();
        TextManager::startup();
        CObjectManager::LoadTileData();
        MapManager::startup();
        DrawManager::startup();  // the frame draws the world
        GraphicManager::SetGamePlayWindowSize(640, 480);
        CreateWorldViewGump();
        m_input = std::make_unique<velmor::harness::Input>(OpenWindow());
    }
    void TearDown() override {
        m_shard.Stop();
        (void)m_shard.Join();
        MapManager::shutdown();
        ServiceHub().sends = nullptr;
        ServiceHub().app = nullptr;
        ServiceHub().world = nullptr;
        ServiceHub().gumps = nullptr;
        ServiceHub().mouse = nullptr;
        CObjectManager::shutdown();
        DrawManager::shutdown();
        TextManager::shutdown();
        HueManager::shutdown();
        LoginScreensFixture::TearDown();
    }
    // The queued window events handled as the main loop handles them, then the connections
    // polled, until `done` holds.
    bool PumpUntil(const std::function<bool()>& done) {
        return testsupport::PollUntil(
            m_shard,
            [&] {
                Pump();
                return done();
            },
            kTimeoutMs);
    }
    // The pointer follows the system cursor as the cursor timer has it follow.
    static void Pump() {
        plat::Event event;
        while (plat::headlessMainWindow()->pollEvent(event)) {
            MouseManager::TrackSystemCursor();
            MainWindowProc(event);
        }
    }
    // The screen point of (x, y) inside `gump`.
    static std::pair<std::int32_t, std::int32_t> OnScreen(const CGump& gump, std::int32_t x, std::int32_t y) {
        gump.GumpToScreenCoords(x, y);
        return {x, y};
    }

    testshard::TestShard m_shard{testsupport::kShardKeys};
    ClientSendService m_sends;
    HandlerAppLink m_app;
    AppWorldServices m_world;
    CGumpManagerService m_gumps;
    MouseManagerService m_mouse;
    std::unique_ptr<velmor::harness::Input> m_input;
};

}  // namespace

TEST_F(WorldFirstFrameOverShard, TypedAndClickedLoginReachesTheSampleWorld) {
    std::atomic<int> stage{0};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        testshard::LoginScript script;
        script.timeoutMs = kTimeoutMs;
        auto game = TRY(testshard::RunLoginScript(shard, script));
        TRY(game->Expect(0x5D, kTimeoutMs));
        TRY(testshard::PlayWorld(*game, {testshard::SampleWorld("Tester")}, false, kTimeoutMs));
        stage = 1;
        // Open until the client has looked at its world.
        return testsupport::WaitFor(stage, 2, kTimeoutMs);
    });

    ShowNewMainMenu();
    ASSERT_NE(LoginScreens().accountLogin, nullptr);
    velmor::harness::Input& input = *m_input;
    CAcctLoginGump& login = *LoginScreens().accountLogin;
    // As the system sends them: Tab and Enter as their characters too.
    input.keyPress(plat::vk::Tab);
    input.type(u"\t");
    Pump();
    ASSERT_EQ(CGumpManager::focusGump, login.m_account);
    input.type(u"tester");
    input.keyPress(plat::vk::Tab);
    input.type(u"\tsecret");
    Pump();
    EXPECT_EQ(login.m_account->m_text, "tester");
    EXPECT_EQ(login.m_password->m_text, "secret");
    input.keyPress(plat::vk::Return);
    input.type(u"\r");
    Pump();

    ASSERT_TRUE(PumpUntil([] { return LoginScreens().shardMap != nullptr; })) << testsupport::ShardError(m_shard);
    CScrollChoiceGump& list = *LoginScreens().shardMap->m_shardList;
    ASSERT_EQ(list.m_count, 1);
    // The list chooses the row under a press on the next frame's mouse tick.
    const auto [sx, sy] = OnScreen(list, 80, 10 + 1);
    input.mouseMove(sx, sy);
    input.mouseDown(plat::MouseButton::Left, sx, sy);
    Pump();
    for (int frame = 0; frame < 2 && LoginScreens().shardMap != nullptr; ++frame) MouseManager::Update();
    input.mouseUp(plat::MouseButton::Left, sx, sy);
    Pump();
    ASSERT_TRUE(PumpUntil([] { return LoginScreens().selection && LoginScreens().selection->m_count >= 1; }))
        << testsupport::ShardError(m_shard);
    CLoginGump& selection = *LoginScreens().selection;
    const auto [cx, cy] = OnScreen(*selection.m_rows[0], 5, 5);
    // The main window takes a double click as two presses, as its window class asks for.
    input.click(cx, cy);
    input.click(cx, cy);
    Pump();

    CMapGump* view = TheMapGump();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        return stage >= 1 && GetLoginLink().inGame && CObjectManager::FindObj(testshard::kSampleWanderer) != nullptr;
    })) << "stage " << stage << " in game " << GetLoginLink().inGame << ": " << testsupport::ShardError(m_shard);

    // The world view is hit over the whole play area.
    for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}})
        EXPECT_EQ(CGumpManager::GetGumpAt(x, y, nullptr, false), view) << x << "," << y;

    // The sample world's ground objects stand where the shard put them.
    for (const testshard::ExpectedObject& o : testshard::SampleWorld("Tester").objects) {
        if (o.wearer != 0) continue;
        const CObj* object = CObjectManager::FindObj(o.serial);
        ASSERT_NE(object, nullptr) << std::hex << o.serial;
        EXPECT_EQ(object->m_x, o.x) << std::hex << o.serial;
        EXPECT_EQ(object->m_y, o.y) << std::hex << o.serial;
    }
    stage = 2;
    EXPECT_TRUE(m_shard.Join().ok()) << testsupport::ShardError(m_shard);
}
