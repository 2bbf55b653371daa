// The whole way in over the test shard, headless on the sample install: the account and the
// password typed into the account login, Enter, the shard clicked on the map and the character
// double-clicked, all as window events through the main window; the shard then sends its sample
// world, which stands in the client's lists with the world view over the whole play area. The
// first frame the world step presents is left as world_first_frame_shard.png, a click on the
// pile of leaves drawn there reaches the shard as its 0x09, and under Xvfb the same frame
// presented into an SDL window is read back from the X server.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "LoginScreensFixture.h"
#include "shared/base/app/AppWorldServices.h"
#include "shared/base/app/CApp.h"
#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/app/MainWindow.h"
#include "shared/base/app/WalkingStart.h"
#include "shared/base/gumps/MapGump.h"
#include "shared/base/net/ClientSendService.h"
#include "shared/base/render/hue.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/ui/GumpManagerService.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/MapManager.h"
#include "shared/base/world/MapManagerService.h"
#include "shared/base/world/obj_mem.h"
#include "shared/base/world/Walking.h"
#include "support/LoginAnswers.h"
#include "support/SampleWorldFrame.h"
#include "support/ShardSteps.h"
#include "support/harness/Input.h"
#include "support/harness/PixelProbe.h"
#include "support/harness/Png.h"
#include "support/testshard/TestShard.h"
#include "support/testshard/WorldScript.h"

#ifdef VELMOR_TESTS_ON_XVFB
#include "ShownFrame.h"
#endif

namespace {
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;

// The single click on `serial` (0x09) in hex, as the shard reads it.
std::string NameAsk(std::uint32_t serial) {
    char hex[11];
    std::snprintf(hex, sizeof hex, "09%08X", serial);
    return hex;
}

class WorldFirstFrameOverShard : public LoginScreensFixture {
protected:
    void SetUp() override {
        LoginScreensFixture::SetUp();
        // The application as the program starts it: its settings, and the frame's gump pass
        // over the world.
        StartApp();
        GetLoginLink().accountName.clear();
        GetLoginLink().accountPassword.clear();
        ASSERT_TRUE(PointAtShard(m_shard, kTimeoutMs).ok());

        // The world's side: its handlers' services (the map's among them: the player's place
        // loads the land around it), tile data, the map, walking as the program starts it (it
        // keeps the view on the player) and the world view.
        ServiceHub().objects = &ObjectManagerService();
        ServiceHub().sends = &m_sends;
        ServiceHub().app = &m_app;
        ServiceHub().world = &m_world;
        ServiceHub().gumps = &m_gumps;
        ServiceHub().mouse = &m_mouse;
        ServiceHub().walking = &ThePlayerWalkService();
        ServiceHub().maps = &TheMapManagerService();
        HueManager::startup();
        TextManager::startup();
        CObjectManager::LoadTileData();
        MapManager::startup();
        DrawManager::startup();  // the frame draws the world
        StartWalking();
        GraphicManager::SetGamePlayWindowSize(640, 480);
        CreateWorldViewGump();
        m_input = std::make_unique<velmor::harness::Input>(OpenWindow());
    }
    void TearDown() override {
        m_shard.Stop();
        (void)m_shard.Join();
        StopWalking();
        // The land around the player goes back to its pools for the tests after this one.
        MapManager::ResetBlocks();
        EXPECT_EQ(LandTileObjectPool().Live(), 0);
        EXPECT_EQ(StretchedLandTileObjectPool().Live(), 0);
        MapManager::shutdown();
        ServiceHub().sends = nullptr;
        ServiceHub().app = nullptr;
        ServiceHub().world = nullptr;
        ServiceHub().gumps = nullptr;
        ServiceHub().mouse = nullptr;
        ServiceHub().walking = nullptr;
        ServiceHub().maps = nullptr;
        CObjectManager::shutdown();
        DrawManager::shutdown();
        TextManager::shutdown();
        HueManager::shutdown();
        LoginScreensFixture::TearDown();
    }
    // The shard logs the client in, sends the sample world, tells the client's side (stage 1),
    // waits until it has looked at its world (stage 2), then runs `then`.
    void RunShard(std::function<velmor::Status(testshard::ShardPeer&)> then) {
        m_shard.Run([this, then = std::move(then)](testshard::TestShard& shard) -> velmor::Status {
            testshard::LoginScript script;
            script.timeoutMs = kTimeoutMs;
            auto game = TRY(testshard::RunLoginScript(shard, script));
            TRY(game->Expect(0x5D, kTimeoutMs));
            TRY(testshard::PlayWorld(*game, {testshard::SampleWorld("Tester")}, false, kTimeoutMs));
            m_stage = 1;
            TRY(testsupport::WaitFor(m_stage, 2, kTimeoutMs));
            return then ? then(*game) : velmor::Status{};
        });
    }
    // The account and password typed, Enter, the shard clicked and the character double-clicked
    // as window events, until the sample world stands in the client's lists.
    void LogInThroughTheScreens() {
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

        ASSERT_TRUE(PumpUntil([] { return LoginScreens().shardMap != nullptr; }))
            << testsupport::ShardError(m_shard);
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

        ASSERT_TRUE(PumpUntil([&] {
            return m_stage >= 1 && GetLoginLink().inGame &&
                   CObjectManager::FindObj(testshard::kSampleWanderer) != nullptr;
        })) << "stage " << m_stage << " in game " << GetLoginLink().inGame << ": " << testsupport::ShardError(m_shard);
    }
    // The main loop's frame ticks, a frame apart, until the world step has presented a frame
    // (every other tick or so); that frame.
    plat::Surface16 PresentFrame() {
        plat::HeadlessDisplay& display = plat::headlessMainWindow()->headlessDisplay();
        const std::uint32_t before = display.presentCount();
        for (int tick = 0; tick < 4 && display.presentCount() == before; ++tick) {
            clock.advance(CApp::state().frameInterval);
            CApp::Update(false);
        }
        EXPECT_GT(display.presentCount(), before) << "no frame presented";
        return display.lastFrame();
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
    std::atomic<int> m_stage{0};
    ClientSendService m_sends;
    HandlerAppLink m_app;
    AppWorldServices m_world;
    CGumpManagerService m_gumps;
    MouseManagerService m_mouse;
    std::unique_ptr<velmor::harness::Input> m_input;
};

}  // namespace

TEST_F(WorldFirstFrameOverShard, TypedAndClickedLoginReachesTheSampleWorld) {
    // The client asks the names of the two mobiles as they arrive, then the click on the
    // leaves asks for theirs.
    RunShard([](testshard::ShardPeer& game) -> velmor::Status {
        for (const std::uint32_t serial :
             {testshard::kSampleGuard, testshard::kSampleWanderer, testshard::kSampleLeaves})
            TRY(testsupport::ExpectExactly(game, NameAsk(serial), kTimeoutMs));
        return {};
    });
    LogInThroughTheScreens();
    ASSERT_FALSE(HasFatalFailure());

    // The world view is hit over the whole play area.
    CMapGump* view = TheMapGump();
    ASSERT_NE(view, nullptr);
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

    // The first frame shows the land around the player, not a blank play area.
    const plat::Surface16 frame = PresentFrame();
    ASSERT_EQ(frame.width, 640);
    ASSERT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("world_first_frame_shard"), frame,
                                          plat::headlessMainWindow()->headlessDisplay().lastFrameFormat()));
    std::set<std::uint16_t> colours;
    std::size_t black = 0;
    for (std::int32_t y = 0; y < 480; ++y)
        for (std::int32_t x = 0; x < 640; ++x) {
            const std::uint16_t p = frame.pixels[static_cast<std::size_t>(y * frame.pitch + x)];
            colours.insert(p);
            black += p == 0;
        }
    EXPECT_GE(colours.size(), 16u);
    EXPECT_LT(black, std::size_t{640} * 480 / 4);

    // The player, both mobiles and the corpses stand in it, and a click on the leaves drawn
    // there, with a frame after the double-click time, sends their 0x09.
    testsupport::ExpectSampleWorldDrawn(frame);
    const auto [x, y] = testsupport::SampleLeavesOnScreen();
    ASSERT_FALSE(HasFailure());
    m_input->mouseMove(x, y);
    m_input->click(x, y);
    Pump();
    clock.advance(MouseManager::GetDoubleClickTime());
    PresentFrame();
    m_stage = 2;
    EXPECT_TRUE(PumpUntil([&] { return m_shard.Finished(); })) << testsupport::ShardError(m_shard);
    EXPECT_TRUE(m_shard.Join().ok()) << testsupport::ShardError(m_shard);
}

#ifdef VELMOR_TESTS_ON_XVFB
// The first world frame of the same login presented into an SDL window on a private X server
// and read back from the server: the window shows exactly the headless picture.
TEST_F(WorldFirstFrameOverShard, TheSdlWindowShowsTheSameFirstFrame) {
    if (!velmor::test::XvfbServer::available())
        GTEST_SKIP() << "Xvfb was not found (package xvfb, which tools/lib.sh installs): the first world "
                        "frame is not read back from an SDL window";
    RunShard({});
    LogInThroughTheScreens();
    ASSERT_FALSE(HasFatalFailure());
    const velmor::harness::RgbImage expected = velmor::harness::toRgbImage(
        PresentFrame(), plat::headlessMainWindow()->headlessDisplay().lastFrameFormat());
    m_stage = 2;
    velmor::test::ExpectSdlWindowShows(expected, [] {
        ForceDirtyFullScreen();
        GraphicManager::DrawFrame();
    });
    EXPECT_TRUE(m_shard.Join().ok()) << testsupport::ShardError(m_shard);
}
#endif
