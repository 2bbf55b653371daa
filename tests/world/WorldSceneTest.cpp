// The first rendered world: the generated scene drawn headless through the draw list, compared
// pixel for pixel with the golden picture, and the same scene walked across the wrap seam.
//
// To rewrite the golden picture after a deliberate change of the drawing or of the scene:
//   VELMOR_UPDATE_GOLDEN=1 ./build/tests/velmor_tests_world --gtest_filter='WorldScene.*'
// then look at tests/world/golden/world_scene.png before committing it.
#include <cstdlib>

#include "MapFixture.h"
#include "support/harness/Png.h"

namespace {

using namespace datagen::world;

const std::string kGolden = std::string(VELMOR_SOURCE_DIR) + "/tests/world/golden/world_scene.png";

class WorldScene : public MapFixture {
protected:
    // Walks the player from (x, y) by `steps` confirmed steps east, the view following.
    void WalkEast(std::int32_t x, std::int32_t y, std::int32_t steps) {
        CPlayerMobile& player = PlacePlayer(x, y);
        for (std::int32_t i = 0; i < steps; ++i) {
            player.MoveTo(player.m_x + 1, player.m_y, 0);
            MapManager::MoveCenter(1, 0, 0);
            CenterView();
        }
    }
    void StartAfresh() {
        ClearWorld();
        ReleaseLand();
    }
};

TEST_F(WorldScene, IsDrawnAsTheGoldenPicture) {
    // The ridge, the hill's foot, the bushes, the hued column, trees and the mesa's edge.
    PlacePlayer(SceneX(16), kSceneY + 27);
    DrawFrame();
    const plat::Surface16 frame = m_session.display().lastFrame();
    ASSERT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("world_scene"), frame));
    const velmor::harness::RgbImage drawn = velmor::harness::toRgbImage(frame);
    if (std::getenv("VELMOR_UPDATE_GOLDEN") != nullptr) {
        ASSERT_TRUE(velmor::harness::writePng(kGolden, drawn));
        GTEST_SKIP() << "golden picture rewritten: " << kGolden;
    }
    auto golden = velmor::harness::readPng(kGolden);
    ASSERT_TRUE(golden.ok()) << "no golden picture at " << kGolden << " (see the top of this file)";
    ASSERT_EQ(golden.value().width, drawn.width);
    ASSERT_EQ(golden.value().height, drawn.height);
    std::size_t differing = 0;
    std::int32_t firstX = -1, firstY = -1;
    for (std::int32_t y = 0; y < drawn.height; ++y)
        for (std::int32_t x = 0; x < drawn.width; ++x) {
            const auto a = drawn.at(x, y), b = golden.value().at(x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b) {
                if (differing++ == 0) firstX = x, firstY = y;
            }
        }
    EXPECT_EQ(differing, 0u) << "first differing pixel at " << firstX << "," << firstY
                             << "; the frame is left as world_scene.png";
    // Stretched land, flat land and statics all took part.
    std::int32_t stretched = 0, flat = 0;
    for (std::int32_t y = 0; y < kDrawMapSize; ++y)
        for (std::int32_t x = 0; x < kDrawMapSize; ++x)
            for (CDrawItem* item = DrawMapThingie::table[y][x]; item != nullptr; item = item->nextDraw)
                if (item->IsLand()) (item->IsStretchedLand() ? stretched : flat)++;
    EXPECT_GT(stretched, 100);
    EXPECT_GT(flat, 100);
    EXPECT_GT(StaticObjectPool().Live(), 20);
}

TEST_F(WorldScene, WalkingAcrossTheSeamLooksLikeArrivingThere) {
    // From u 17 (x 5117) three steps east: 5118, 5119, then 0.
    WalkEast(SeamX(17), kSeamSceneY + 20, 3);
    ASSERT_EQ(MapManager::State().centerX, 0);
    ASSERT_EQ(m_player->m_x, 0);
    const std::vector<std::uint16_t> walked = DrawFrame();
    const auto walkedStatics = PlacedStatics();
    for (const auto& s : walkedStatics) EXPECT_EQ(walkedStatics.count(s), 1u);

    StartAfresh();
    PlacePlayer(0, kSeamSceneY + 20);
    const std::vector<std::uint16_t> direct = DrawFrame();
    EXPECT_EQ(walked, direct);
    EXPECT_EQ(walkedStatics, PlacedStatics());
    // The statics on both sides of the seam are there, once each.
    const auto statics = PlacedStatics();
    EXPECT_EQ(statics.count({SeamX(19) - 5120, kSeamSceneY + 2, datagen::sample::kTree}), 1u);  // 5119
    EXPECT_EQ(statics.count({SeamX(20), kSeamSceneY + 18, kBush}), 1u);                         // 0
    EXPECT_EQ(statics.count({SeamX(24), kSeamSceneY + 14, kWallAlongX}), 1u);
}

TEST_F(WorldScene, AStepOverTheSeamShiftsEverythingAndKeepsThePicture) {
    WalkEast(SeamX(18), kSeamSceneY + 20, 1);  // at x 5119
    auto* mobile = new CMobile(0x77, 400, 0);
    mobile->PlaceAt(5119, kSeamSceneY + 21, 0);
    mobile->m_steps[0].x = 5120;
    mobile->m_stepStartX = 5119;
    const std::vector<std::uint16_t> before = DrawFrame();
    const std::int32_t viewX = World().viewX;
    m_player->MoveTo(5120, m_player->m_y, 0);
    MapManager::MoveCenter(1, 0, 0);
    EXPECT_EQ(MapManager::State().centerX, 0);
    // The view moves with everything, by 5120 columns: the step itself is the walk code's.
    EXPECT_EQ(World().viewX, viewX - 22 * 5120);
    EXPECT_EQ(mobile->m_x, 5119 - 5120);
    EXPECT_EQ(mobile->m_steps[0].x, 0);
    EXPECT_EQ(mobile->m_stepStartX, -1);
    EXPECT_EQ(DrawFrame(), before);
    delete mobile;
}

}  // namespace
