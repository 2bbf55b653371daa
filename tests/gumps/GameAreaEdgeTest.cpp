// The strips around the play area: made only while the window may be larger than the play area,
// laid out by the geometry table, and dragged to move the area inside the window.
#include <gtest/gtest.h>

#include <memory>

#include "shared/base/gumps/GameAreaEdgeGump.h"
#include "shared/base/gumps/MapGump.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpManagerService.h"
#include "support/datagen/GumpArt.h"
#include "world/ObjectFixture.h"

namespace {

class GameAreaEdgeTest : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        datagen::WriteGumpArt(m_install, datagen::SampleGumpArtItems());
        CDHDCache::shutdown();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        CGumpManager::startup();
        GraphicManager::SetGamePlayWindowSize(640, 480);
        m_saved = DisplayWindow();
        DisplayWindow().clientWidth = 800;
        DisplayWindow().clientHeight = 600;
        DisplayWindow().viewX = DisplayWindow().viewY = 0;
        Config().allowWindowResize = true;
    }
    void TearDown() override {
        view.reset();
        DeleteGameAreaEdgeGumps();
        DisplayWindow() = m_saved;
        Config().allowWindowResize = true;
        CGumpManager::shutdown();
        ObjectFixture::TearDown();
    }
    // A press on the top strip at (100, 2) of the strip, a drag to (100 + dx, 2 + dy), a release.
    static void DragTop(std::int32_t dx, std::int32_t dy) {
        GameAreaEdgeGump& top = *TheGameAreaEdge(0);
        top.HandleLButtonDown(100, 2);
        top.HandleMouseDrag(100 + dx, 2 + dy);
        top.HandleLButtonUp(100 + dx, 2 + dy);
    }

    std::unique_ptr<CMapGump> view;
    DisplayWindowState m_saved;
};

TEST_F(GameAreaEdgeTest, NoStripsWithoutWindowResizing) {
    Config().allowWindowResize = false;
    view = std::make_unique<CMapGump>();
    for (std::int32_t which = 0; which < 4; ++which) EXPECT_EQ(TheGameAreaEdge(which), nullptr) << which;
}

TEST_F(GameAreaEdgeTest, TheWorldViewMakesFourStripsAroundThePlayArea) {
    view = std::make_unique<CMapGump>();
    std::int32_t aw = 0, ah = 0, bw = 0, bh = 0;
    ASSERT_TRUE(GetGumpArtSize(kEdgeArtAcross, aw, ah));
    ASSERT_TRUE(GetGumpArtSize(kEdgeArtDown, bw, bh));
    struct Case {
        std::int32_t x, y, width, height;
    };
    const Case cases[] = {
        {-bw, -ah, 640 + 2 * bw, ah},  // top
        {-bw, 480, 640 + 2 * bw, ah},  // bottom
        {-bw, 0, bw, 480},             // left
        {640, 0, bw, 480},             // right
    };
    for (std::int32_t which = 0; which < 4; ++which) {
        const GameAreaEdgeGump* edge = TheGameAreaEdge(which);
        ASSERT_NE(edge, nullptr) << which;
        const Case& c = cases[which];
        EXPECT_EQ(edge->m_x, c.x) << which;
        EXPECT_EQ(edge->m_y, c.y) << which;
        EXPECT_EQ(edge->m_width, c.width) << which;
        EXPECT_EQ(edge->m_height, c.height) << which;
        EXPECT_TRUE(edge->IsInGameView());
        EXPECT_TRUE(edge->IsGameAreaEdge());
        ASSERT_NE(edge->CurrentFrame(), nullptr);
    }
    // The art repeats along the strip, the last copy cut at its end: the strip's last column is
    // the art's column at (width - 1) mod aw.
    const PixelBlock& top = *TheGameAreaEdge(0)->CurrentFrame();
    for (const std::int32_t column : {0, aw - 1, aw, top.width - 1}) {
        const std::size_t at = static_cast<std::size_t>(2 * top.width + column);
        EXPECT_EQ(top.Pixels()[at], GetGumpArtPixel(kEdgeArtAcross, column % aw, 2)) << column;
    }
    // Hidden and shown with the world view.
    CGumpManagerService gumps;
    gumps.SetWorldViewVisible(false);
    for (std::int32_t which = 0; which < 4; ++which) EXPECT_EQ(TheGameAreaEdge(which)->m_visible, 0) << which;
    gumps.SetWorldViewVisible(true);
    for (std::int32_t which = 0; which < 4; ++which) EXPECT_EQ(TheGameAreaEdge(which)->m_visible, 1) << which;
    // Made again, the strips are four, not eight.
    RecreateGameAreaEdgeGumps();
    int strips = 0;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        strips += g->IsGameAreaEdge() ? 1 : 0;
    EXPECT_EQ(strips, 4);
}

TEST_F(GameAreaEdgeTest, DraggingAStripMovesThePlayAreaInsideTheWindow) {
    view = std::make_unique<CMapGump>();
    struct Case {
        const char* name;
        std::int32_t clientWidth, clientHeight, startX, startY, dx, dy, endX, endY;
    };
    const Case cases[] = {
        {"moves the area", 800, 600, 0, 0, 50, 30, 50, 30},
        {"past the left and top borders: at 0", 800, 600, 20, 10, -70, -40, 0, 0},
        {"past the right and bottom: edge meets the window", 800, 600, 100, 100, 200, 200, 160, 120},
        {"a window of the area's size: no move", 640, 480, 0, 0, 40, 25, 0, 0},
    };
    for (const Case& c : cases) {
        DisplayWindow().clientWidth = c.clientWidth;
        DisplayWindow().clientHeight = c.clientHeight;
        DisplayWindow().viewX = c.startX;
        DisplayWindow().viewY = c.startY;
        DragTop(c.dx, c.dy);
        EXPECT_EQ(DisplayWindow().viewX, c.endX) << c.name;
        EXPECT_EQ(DisplayWindow().viewY, c.endY) << c.name;
        EXPECT_FALSE(TheGameAreaEdge(0)->m_dragging) << c.name;
    }
}

TEST_F(GameAreaEdgeTest, TheGrabPointFollowsTheAreaSoARepeatedPointDoesNotMoveItAgain) {
    view = std::make_unique<CMapGump>();
    GameAreaEdgeGump& top = *TheGameAreaEdge(0);
    top.HandleLButtonDown(100, 2);
    top.HandleMouseDrag(130, 12);
    EXPECT_EQ(DisplayWindow().viewX, 30);
    EXPECT_EQ(DisplayWindow().viewY, 10);
    // The pointer stays put on the screen: in the moved strip's coordinates it is 30, 10 back.
    top.HandleMouseDrag(100, 2);
    EXPECT_EQ(DisplayWindow().viewX, 30);
    EXPECT_EQ(DisplayWindow().viewY, 10);
    top.HandleLButtonUp(100, 2);
    // Without a press a drag moves nothing.
    top.HandleMouseDrag(200, 50);
    EXPECT_EQ(DisplayWindow().viewX, 30);
}

}  // namespace
