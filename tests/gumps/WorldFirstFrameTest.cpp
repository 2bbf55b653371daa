// The sample world as the test shard sends it, drawn headless on the generated scene with the
// sample's animations: the first frame is left as world_first_frame.png, the player, the mobiles
// and the corpses stand in it, the world view covers the whole play area once shown, and a click
// on the pile of leaves drawn there asks the server for its name (0x09). Under Xvfb the same
// frame presented into an SDL window is read back from the X server.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "shared/base/gumps/MapGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpManagerService.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/Walking.h"
#include "support/SampleWorldFrame.h"
#include "support/datagen/Animations.h"
#include "support/harness/PixelProbe.h"
#include "support/harness/Png.h"
#include "support/testshard/WorldScript.h"
#include "world/MapFixture.h"

#ifdef VELMOR_TESTS_ON_XVFB
#include "ShownFrame.h"
#endif

namespace {

class WorldFirstFrame : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        datagen::WriteSampleAnimations(m_install);
        RestartCache();
        CGumpManager::startup();
        // The sample world's objects on the ground, as its world packets place them (a corpse's
        // amount is its body), and the player at rest as the frame's walk step leaves it.
        const testshard::WorldStep world = testshard::SampleWorld("Tester");
        PlacePlayer(world.playerX, world.playerY);
        for (const testshard::ExpectedObject& o : world.objects)
            if (o.wearer == 0)
                Move(o.serial, o.graphic, o.x, o.y, static_cast<std::int8_t>(o.z), 0, o.amount);
        UpdateWalking();
        ResetWalkState();
    }
    void TearDown() override {
        if (view) DeleteGump(view);
        CGumpManager::shutdown();
        MapFixture::TearDown();
    }
    std::vector<std::uint8_t> Sent() const {
        const auto& buffer = Connections::CurrentConnection()->SendBuffer();
        return {buffer.begin(), buffer.end()};
    }

    CGumpManagerService gumps;
    CMapGump* view = nullptr;
};

TEST_F(WorldFirstFrame, ShowsTheSampleWorldAndAClickOnAnItemAsksForItsName) {
    // Made hidden before the main menu, shown by the world's entry.
    CreateWorldViewGump();
    view = TheMapGump();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(CGumpManager::GetGumpAt(320, 240, nullptr, false), nullptr);
    gumps.SetWorldViewVisible(true);
    for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 240}})
        EXPECT_EQ(CGumpManager::GetGumpAt(x, y, nullptr, false), view) << x << "," << y;

    const std::vector<std::uint16_t> first = DrawFrame();
    ASSERT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("world_first_frame"),
                                          m_session.display().lastFrame()));
    for (int frame = 0; frame < 3; ++frame) DrawFrame();
    EXPECT_EQ(DrawFrame(), first) << "a still world draws the same frame again";

    // The player, both mobiles and the corpses stand in the picture, and the leaves are drawn
    // where the picking finds them.
    testsupport::ExpectSampleWorldDrawn(m_session.display().lastFrame());
    const auto [x, y] = testsupport::SampleLeavesOnScreen();
    const std::size_t before = Sent().size();
    view->HandleLButtonDown(x, y);
    view->HandleLButtonUp(x, y);
    m_session.clock().advance(MouseManager::GetDoubleClickTime() + 1);
    view->HandleMouseTick();
    const std::vector<std::uint8_t> sent = Sent();
    const std::uint32_t s = testshard::kSampleLeaves;
    const std::vector<std::uint8_t> click{0x09, std::uint8_t(s >> 24), std::uint8_t(s >> 16),
                                          std::uint8_t(s >> 8), std::uint8_t(s)};
    EXPECT_EQ(std::vector<std::uint8_t>(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()),
              click);
}

#ifdef VELMOR_TESTS_ON_XVFB
// The first frame presented into an SDL window on a private X server and read back from the
// server: the window shows exactly the headless picture.
TEST_F(WorldFirstFrame, TheSdlWindowShowsTheSameFirstFrame) {
    if (!velmor::test::XvfbServer::available())
        GTEST_SKIP() << "Xvfb was not found (package xvfb, which tools/lib.sh installs): the first world "
                        "frame is not read back from an SDL window";
    CreateWorldViewGump();
    view = TheMapGump();
    gumps.SetWorldViewVisible(true);
    DrawFrame();
    velmor::test::ExpectSdlWindowShows(velmor::harness::toRgbImage(m_session.display().lastFrame()),
                                       [this] { DrawFrame(); });
}
#endif

}  // namespace
