// The generated house on the generated land, and beside it the same house as the translucent
// placement preview under a chosen cell; the frame is left as multi_preview.png.
#include "MapFixture.h"
#include "shared/base/world/MultiPreview.h"
#include "support/datagen/Multi.h"
#include "support/harness/Png.h"

namespace {

using namespace datagen::world;
namespace dm = datagen::multi;

class MultiScene : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        std::vector<datagen::Item> art = datagen::SampleArtItems();
        for (auto& item : datagen::SceneArtItems()) art.push_back(item);
        for (auto& item : datagen::MultiArtItems()) art.push_back(item);
        datagen::WriteArt(m_install, art);
        datagen::WriteSampleMultis(m_install);
        RestartCache();
    }
    void TearDown() override {
        DeleteMultiPreview();
        TheMultiPreviewHooks() = {};
        MapFixture::TearDown();
    }
    void WriteTileData() override {
        for (const auto& r : datagen::MultiStaticTiles()) extraStatics.push_back(r);
        MapFixture::WriteTileData();
    }
};

TEST_F(MultiScene, TheHouseAndItsPreviewAreDrawn) {
    const std::int32_t px = SceneX(10), py = kSceneY + 8;
    PlacePlayer(px, py);
    CObj* house = Move(0x40000300, 0x4000 + dm::kHouse, static_cast<std::int16_t>(px - 4),
                       static_cast<std::int16_t>(py + 1));
    ASSERT_NE(house, nullptr);
    const std::vector<std::uint16_t> withoutPreview = DrawFrame();

    CreateMultiPreview();
    TheMultiPreview()->LoadMulti(dm::kHouse, 0, 0, 0);
    std::int32_t shown = 0;
    TheMultiPreviewHooks().cellUnderMouse = [&](std::int32_t& x, std::int32_t& y) {
        x = px + 3;
        y = py - 2;
        ++shown;
        return true;
    };
    const std::vector<std::uint16_t> withPreview = DrawFrame();
    ASSERT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("multi_preview"),
                                          m_session.display().lastFrame()));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(TheMultiPreview()->Pieces().empty());  // filed for the one frame only
    EXPECT_NE(withPreview, withoutPreview);
    // Without the list the next frame is the plain one again.
    TheMultiPreview()->Cancel();
    EXPECT_EQ(DrawFrame(), withoutPreview);
}

}  // namespace
