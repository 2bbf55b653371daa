// Painting the world one rectangle at a time: a picture painted in many small rectangles is
// the picture painted whole, while items are filed, moved, reshaped and taken out.
#include <algorithm>

#include "support/DisplayFixture.h"
#include "support/SceneItems.h"

namespace {

// Checks that DrawRegion yields the same pixels whether the window is painted in one call or cut
// into rectangles. SetUp builds a scene and aims the span target at m_pixels, which PaintWhole and
// PaintTiles clear, paint and return as a copy. The tests file, move and remove items through the
// draw list, then compare pictures or count draws in m_draws. Item bounds are world-screen
// coordinates while DrawRegion takes window coordinates, so World_ adds the view position between
// them.
constexpr std::int32_t kWidth = 640, kHeight = 480;

class RegionPaint : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        MakeBuffer(kWidth, kHeight);
        m_scene = scene::Build(40, 40, 12, 3);
        m_pixels.assign(static_cast<std::size_t>(kWidth * kHeight), 0);
        // The surface refers to m_pixels, so the vector gets its full size first and is later only
        // refilled, never resized.
        SetSpanTarget(plat::Surface16{kWidth, kHeight, kWidth, m_pixels});
    }
    void TearDown() override {
        // The items go while the display still stands, the reverse of the order in SetUp.
        m_items.clear();
        m_scene.items.clear();
        DisplayFixture::TearDown();
    }
    std::vector<std::uint16_t> PaintWhole() {
        // Clearing first makes a pixel that no rectangle paints show up as 0 instead of keeping
        // its colour from the picture before.
        std::fill(m_pixels.begin(), m_pixels.end(), std::uint16_t{0});
        DrawRegion({0, 0, kWidth, kHeight});
        return m_pixels;
    }
    std::vector<std::uint16_t> PaintTiles(std::int32_t w, std::int32_t h) {
        std::fill(m_pixels.begin(), m_pixels.end(), std::uint16_t{0});
        // Right and bottom edges are exclusive and cut to the window: with w = 7 the last column
        // runs from 637 to 640, three pixels wide.
        for (std::int32_t y = 0; y < kHeight; y += h)
            for (std::int32_t x = 0; x < kWidth; x += w)
                DrawRegion({x, y, std::min(x + w, kWidth), std::min(y + h, kHeight)});
        return m_pixels;
    }
    void ExpectTilesMatchWhole() {
        const std::vector<std::uint16_t> whole = PaintWhole();
        // More than half of the pixels must be painted, or two nearly blank pictures would pass as
        // equal.
        ASSERT_GT(std::count_if(whole.begin(), whole.end(), [](std::uint16_t p) { return p != 0; }),
                  kWidth * kHeight / 2);
        struct Tile {
            std::int32_t w, h;
        };
        // The sizes include one that divides the window evenly (16 x 16), ones that leave a
        // narrower rest, and single rows and columns.
        for (const Tile t : {Tile{7, 5}, Tile{16, 16}, Tile{44, 22}, Tile{kWidth, 1}, Tile{1, kHeight}}) {
            SCOPED_TRACE(::testing::Message() << t.w << " x " << t.h);
            EXPECT_TRUE(PaintTiles(t.w, t.h) == whole);
        }
    }
    // A window rectangle as world-screen bounds.
    static ClipRect World_(ClipRect window) {
        return {window.left + World().viewX, window.top + World().viewY, window.right + World().viewX,
                window.bottom + World().viewY};
    }

    scene::Scene m_scene;
    std::vector<std::uint16_t> m_pixels;
};

TEST_F(RegionPaint, SmallRectanglesGiveTheWholePicture) {
    ExpectTilesMatchWhole();
}

TEST_F(RegionPaint, ACellSummarisesExactlyTheBoundsOfItsItems) {
    // A cell the scene leaves empty.
    const auto bounds = [] { return DrawCellBounds(60, 60); };
    // A left edge beyond the right one stands for empty bounds.
    EXPECT_GT(bounds().left, bounds().right);
    TestItem& a = Add(60, 60, 0, {100, 200, 150, 240}, 1, {});
    TestItem& b = Add(60, 60, 1, {120, 180, 130, 260}, 2, {});
    a.AddToDrawList();
    const auto same = [](ClipRect x, ClipRect y) {
        return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
    };
    // Item b exists by now but is not yet filed, so it must not count.
    EXPECT_TRUE(same(bounds(), {100, 200, 150, 240}));
    b.AddToDrawList();
    // The union takes its left and right edges from a (100, 150) and its top and bottom from b
    // (180, 260).
    EXPECT_TRUE(same(bounds(), {100, 180, 150, 260}));
    a.RemoveFromDrawList();
    // Bounds have to shrink again when an item leaves, so a summary that only grows would fail
    // here.
    EXPECT_TRUE(same(bounds(), {120, 180, 130, 260}));
    b.RemoveFromDrawList();
    EXPECT_GT(bounds().left, bounds().right);
}

TEST_F(RegionPaint, ItemsAreFollowedThroughFilingMovesReshapingAndRemoval) {
    // Filed far from the cell its bounds lie over, on top of its cell.
    TestItem& far = Add(30, 30, 100, World_({300, 200, 330, 260}), 0x7C00, {});
    TestItem& moved = Add(40, 40, 100, World_({100, 100, 120, 120}), 0x03E0, {});
    TestItem& reshaped = Add(44, 36, 100, World_({500, 50, 510, 60}), 0x001F, {});
    TestItem& gone = Add(38, 42, 100, World_({200, 300, 260, 340}), 0x7FFF, {});
    for (TestItem* item : {&far, &moved, &reshaped, &gone}) item->AddToDrawList();

    moved.m_box = World_({400, 350, 440, 380});
    moved.m_x = 47;
    // Filing an item that is already filed has to move it: the probe at its old place (110, 110)
    // below expects no draw.
    moved.AddToDrawList();
    // Bounds changed in place, as a redraw of the item announces them.
    reshaped.m_left -= 300, reshaped.m_bottom += 200;
    // The bounds are now {200, 50, 510, 260} in window terms, and this call must follow the change
    // so that the probe at (250, 200) finds the item.
    DirtyDrawItem(&reshaped);
    gone.RemoveFromDrawList();
    ExpectTilesMatchWhole();

    struct Probe {
        TestItem* item;
        ClipRect window;
        int draws;
    };
    for (const Probe& p : {Probe{&far, {310, 210, 312, 212}, 1}, Probe{&moved, {420, 360, 421, 361}, 1},
                           Probe{&moved, {110, 110, 111, 111}, 0}, Probe{&reshaped, {250, 200, 251, 201}, 1},
                           Probe{&gone, {230, 320, 231, 321}, 0}}) {
        // The count starts from 0 for each probe, since the paintings above have already drawn the
        // items.
        p.item->m_draws = 0;
        DrawRegion(p.window);
        EXPECT_EQ(p.item->m_draws, p.draws) << p.window.left << "," << p.window.top;
    }

    // Following the centre purges land of the columns and rows that re-enter the window.
    World().centerX += 3;
    World().centerY -= 2;
    ScrollDrawMap();
    // Both pictures are painted after the scroll, so this compares them with each other and not
    // with the view before it.
    ExpectTilesMatchWhole();
}

}  // namespace
