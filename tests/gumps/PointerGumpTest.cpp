// The pointer arrow: its flash, its place inside the play area, the art of each direction and
// what a click tells the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "shared/base/gumps/MapGump.h"
#include "shared/base/gumps/PointerGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/world/DrawManager.h"
#include "support/datagen/GumpArt.h"
#include "world/ObjectFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test gets freshly written sample art, a restarted cache, a 640 x 480 drawing surface, an
// empty client socket as the current connection, and a player in the middle of the view. Arrows
// are built directly rather than through the gump manager, except in the last test, so nothing
// updates them but the Update calls in the tests.
class PointerGumpTest : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        datagen::WriteSampleGumpArt(m_install);
        // The art is already on disk at this point. The cache is taken down and started again so
        // that Init works on the files just written.
        CDHDCache::shutdown();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        CGumpManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        GraphicManager::SetGamePlayWindowSize(640, 480);
        Connections::shutdown();
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
        m_player = MakePlayer();
        // The view centred on the player.
        std::int32_t x = 0, y = 0;
        // The player's present screen position tells how far the view has to shift. At screen x
        // 500, for example, the view moves by 180 and the player ends at 320, half of 640; y goes
        // to 240 in the same way.
        TileToScreen(m_player->m_x, m_player->m_y, x, y);
        World().viewX += x - 320;
        World().viewY += y - 240;
    }
    void TearDown() override {
        m_view.reset();
        World().viewX = World().viewY = 0;
        Connections::shutdown();
        CGumpManager::shutdown();
        ObjectFixture::TearDown();
    }
    // The arrow aimed at the cell (dx, dy) away from the player.
    std::unique_ptr<CPointerGump> Aimed(std::int32_t dx, std::int32_t dy) {
        return std::make_unique<CPointerGump>(m_player->m_x + dx, m_player->m_y + dy, 0);
    }

    std::shared_ptr<CClientSock> m_client;
    CPlayerMobile* m_player = nullptr;
    // Built by the member initialiser, so it exists before SetUp runs; TearDown drops it before
    // the gump manager shuts down.
    std::unique_ptr<CMapGump> m_view = std::make_unique<CMapGump>();
};

// A full turn is 256 steps, so a quarter is 64. Screen y grows downwards, which is why (0, -10) is
// north.
TEST(AngleToPointTest, NorthIsZeroAndTheTurnIsClockwise) {
    EXPECT_EQ(AngleToPoint(0, 0, 0, -10), 0);
    EXPECT_EQ(AngleToPoint(0, 0, 10, 0), 64);
    EXPECT_EQ(AngleToPoint(0, 0, 0, 10), 128);
    EXPECT_EQ(AngleToPoint(0, 0, -10, 0), 192);
    EXPECT_EQ(AngleToPoint(5, 5, 5, 5), 64);  // no direction: atan2(0, 0) is east
}

// North is angle 0 and shows 4501, and each further 32 steps show the next art. From 224 up the
// number falls back to 4500. The cell (-1, -10) is only a little west of north, at about 252 of
// 256, and still shows 4500, so the angle is not rounded to the nearest direction.
TEST_F(PointerGumpTest, EachDirectionShowsItsOwnArtAndTheLastEighthTheBase) {
    struct Case {
        std::int32_t dx, dy, art;
    };
    for (const Case c :
         {Case{0, -10, 4501}, Case{10, -10, 4502}, Case{10, 0, 4503}, Case{10, 10, 4504}, Case{0, 10, 4505},
          Case{-10, 10, 4506}, Case{-10, 0, 4507}, Case{-10, -10, 4500}, Case{-1, -10, 4500}}) {
        auto arrow = Aimed(c.dx, c.dy);
        arrow->Update();
        EXPECT_EQ(arrow->ShownArt(), c.art) << c.dx << "," << c.dy;
        // The frame holds that arrow's colour.
        const auto& px = arrow->m_frames[0]->pixels;
        EXPECT_NE(std::find(px.begin(), px.end(), datagen::PointerArrowColour(c.art - 4500)), px.end())
            << c.art;
    }
}

// Flashed() is read straight after each Update, so a flash is noted under the number of the update
// that made it.
TEST_F(PointerGumpTest, TheArrowFlashesOnceEveryElevenUpdates) {
    auto arrow = Aimed(3, 3);
    EXPECT_EQ(arrow->m_width, 24);
    std::vector<int> flashes;
    for (int i = 1; i <= 33; ++i) {
        arrow->Update();
        if (arrow->Flashed()) flashes.push_back(i);
    }
    EXPECT_EQ(flashes, (std::vector<int>{11, 22, 33}));
}

// The clamp counts the arrow's own size: the right limit is 640 less its width, which keeps the
// whole picture inside. The near target goes through the same clamp, so the check holds wherever
// that cell falls on screen.
TEST_F(PointerGumpTest, ATargetOffScreenKeepsTheArrowAtThePlayAreasEdge) {
    // Far to the east on screen (x up, y down), then far to the west.
    auto east = Aimed(200, -200);
    east->Update();
    EXPECT_EQ(east->m_x, 640 - east->m_width);
    EXPECT_GE(east->m_y, 0);
    auto west = Aimed(-200, 200);
    west->Update();
    EXPECT_EQ(west->m_x, 0);
    auto near = Aimed(1, 1);
    near->Update();
    std::int32_t x = 0, y = 0;
    TileToScreen(m_player->m_x + 1, m_player->m_y + 1, x, y);
    EXPECT_EQ(near->m_x, std::clamp(x, 0, 640 - near->m_width));
    EXPECT_EQ(near->m_y, std::clamp(y, 0, 480 - near->m_height));
}

// Both packets stay in the send buffer one after the other. Each is six bytes, as its length field
// 00 06 says, and they differ in the last byte: 0 for the left button, 1 for the right.
TEST_F(PointerGumpTest, ClicksTellTheServerWhichButton) {
    auto arrow = Aimed(3, 0);
    arrow->HandleLButtonUp(1, 1);
    arrow->HandleRButtonUp(1, 1);
    EXPECT_EQ(Bytes(m_client->SendBuffer().begin(), m_client->SendBuffer().end()),
              (Bytes{0xBF, 0x00, 0x06, 0x00, 0x07, 0x00, 0xBF, 0x00, 0x06, 0x00, 0x07, 0x01}));
}

TEST_F(PointerGumpTest, TheGumpManagerMakesOnePointerAndAimsIt) {
    RegisterPointerGump();
    CGump* shown = CGumpManager::ShowPointerGump(40, 50, true);
    auto* arrow = dynamic_cast<CPointerGump*>(shown);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->m_targetX, 40);
    // A second call while the arrow exists returns the same object with a new target.
    EXPECT_EQ(CGumpManager::ShowPointerGump(41, 52, true), shown);
    EXPECT_EQ(arrow->m_targetY, 52);
    // Hiding keeps the object, so its fields can still be read afterwards.
    CGumpManager::ShowPointerGump(0, 0, false);
    EXPECT_EQ(arrow->m_visible, 0);
    // The factory table is shared between tests, so the entries for the pointer are emptied again.
    GumpFactoryTable().pointer = nullptr;
    GumpFactoryTable().aimPointer = nullptr;
}

}  // namespace
