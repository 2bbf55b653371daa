// The world draw list: draw order, sorted filing, removal, following the centre, roofs, painting
// and picking.
#include <algorithm>

#include "shared/base/foundation/MemoryManager.h"
#include "support/DisplayFixture.h"

namespace {

using Kind = TestItem::Kind;
constexpr Kind kLand{.land = true};
constexpr Kind kObject{.object = true};
constexpr Kind kStatic{.object = true, .dynamic = false};

class DrawList : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        MakeBuffer(640, 480);
        // Window corner at map cell (0, 0): window cell (wx, wy) is map cell (wx, wy).
        World().centerX = World().centerY = 32;
        ScrollDrawMap();
    }
    std::vector<const CDrawItem*> Cell(std::int32_t x, std::int32_t y) {
        std::vector<const CDrawItem*> items;
        for (const CDrawItem* q = DrawMapCell(x, y); q != nullptr; q = q->nextDraw) items.push_back(q);
        return items;
    }
};

TEST(TileToScreen, IsTheIsometricTransformOfTheView) {
    World() = DrawWorld{};
    World().mapWidth = 100;
    World().viewX = 2000;
    World().viewY = 300;
    std::int32_t x = 0, y = 0;
    TileToScreen(10, 4, x, y);
    EXPECT_EQ(x, (100 + 10 - 4) * 22 - 2000);
    EXPECT_EQ(y, 14 * 22 - 300 + 20);
    World() = DrawWorld{};
}

TEST(DrawOrder, IsTheDiamondAroundTheCentreBackToFront) {
    const auto& order = DrawOrder();
    ASSERT_EQ(order.size(), 1977u);
    EXPECT_EQ(order.front().wx, 1);
    EXPECT_EQ(order.front().wy, 30);
    EXPECT_EQ(order.back().wx, 63);
    EXPECT_EQ(order.back().wy, 34);
    bool centre = false;
    for (std::size_t i = 1; i < order.size(); ++i) {
        const int a = order[i - 1].wx + order[i - 1].wy, b = order[i].wx + order[i].wy;
        ASSERT_TRUE(a < b || (a == b && order[i - 1].wx < order[i].wx)) << "at " << i;
        if (order[i].wx == 32 && order[i].wy == 32) centre = b == 64;
    }
    EXPECT_TRUE(centre);
}

TEST_F(DrawList, FilingKeepsKeysAscendingLandFirstAndNewcomersBehind) {
    struct Filed {
        Kind kind;
        std::int16_t z;   // land files with key z - 1
        bool at = false;  // filed through AddToDrawListAt (no land rule)
    };
    struct Case {
        const char* name;
        std::vector<Filed> filed;
        std::vector<int> expected;  // indexes of `filed`, head first
    };
    const Case cases[] = {
        {"land before an object of equal key, even filed later", {{kObject, 5}, {kLand, 6}}, {1, 0}},
        {"equal objects keep their filing order", {{kObject, 5}, {kObject, 5}, {kObject, 5}}, {0, 1, 2}},
        {"keys ascend", {{kObject, 9}, {kLand, 4}, {kObject, 1}}, {2, 1, 0}},
        {"a mobile of equal key goes behind land and objects",
         {{kLand, 6}, {kObject, 5}, {kObject, 5, true}},
         {0, 1, 2}},
        {"a mobile goes before higher keys", {{kObject, 7}, {kObject, 5, true}}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_items.clear();
        std::vector<TestItem*> items;
        for (const Filed& f : c.filed) {
            TestItem& item = Add(30, 30, f.z, {0, 0, 1, 1}, 1, f.kind);
            items.push_back(&item);
            if (f.at) {
                item.m_sortKey = item.m_z;
                std::int32_t cx = 30, cy = 30;
                AddToDrawListAt(&item, cx, cy);
            } else {
                item.AddToDrawList();
            }
        }
        std::vector<const CDrawItem*> expected;
        for (int i : c.expected) expected.push_back(items[static_cast<std::size_t>(i)]);
        EXPECT_EQ(Cell(30, 30), expected);
    }
}

TEST_F(DrawList, RemovalRelinksAndRepairsAWrongHead) {
    TestItem& a = Add(3, 4, 1, {0, 0, 1, 1}, 1);
    TestItem& b = Add(3, 4, 2, {0, 0, 1, 1}, 1);
    TestItem& c = Add(3, 4, 3, {0, 0, 1, 1}, 1);
    for (TestItem* item : {&a, &b, &c}) item->AddToDrawList();
    b.RemoveFromDrawList();
    EXPECT_EQ(Cell(3, 4), (std::vector<const CDrawItem*>{&a, &c}));
    EXPECT_FALSE(b.m_linked);
    a.RemoveFromDrawList();
    EXPECT_EQ(Cell(3, 4), (std::vector<const CDrawItem*>{&c}));
    EXPECT_TRUE(m_log.empty());

    // Moved without refiling: the head it is looked for in is the wrong one.
    c.m_x = 9;
    c.RemoveFromDrawList();
    EXPECT_TRUE(
        Logged("CDrawItem::RemoveFromDrawList(): code would have asserted because "
               "'DrawMapThingie::table[locY][locX] == this' evaluates to 0."));
    EXPECT_TRUE(Cell(3, 4).empty());
    EXPECT_FALSE(c.m_linked);

    // An unlinked item: the same warning, and the table stays as it is.
    m_log.clear();
    a.AddToDrawList();
    b.RemoveFromDrawList();
    EXPECT_TRUE(Logged("code would have asserted"));
    EXPECT_EQ(Cell(3, 4), (std::vector<const CDrawItem*>{&a}));
}

TEST_F(DrawList, DestroyingALinkedItemTakesItOutAndDirtiesIt) {
    auto item = std::make_unique<TestItem>(5, 5, 0, ClipRect{100, 100, 120, 110}, 1, Kind{});
    item->AddToDrawList();
    RenderDirtyRects();
    item.reset();
    EXPECT_TRUE(Cell(5, 5).empty());
    ASSERT_EQ(Render().dirtyList.size(), 1u);
    EXPECT_EQ(Render().dirtyList[0].left, 100);
    EXPECT_EQ(Render().dirtyList[0].bottom, 110);
}

TEST_F(DrawList, FollowingTheCentrePurgesTheColumnsThatReEnter) {
    TestItem& west = Add(0, 7, 0, {0, 0, 1, 1}, 1);            // ring column 0: re-enters east
    TestItem& fixed = Add(0, 8, 0, {0, 0, 1, 1}, 1, kStatic);  // statics stay
    TestItem& stay = Add(1, 7, 0, {0, 0, 1, 1}, 1);
    TestItem& player = Add(0, 9, 0, {0, 0, 1, 1}, 1, Kind{.mobile = true, .player = true});
    for (TestItem* item : {&west, &fixed, &stay, &player}) item->AddToDrawList();
    World().player = &player;
    RenderDirtyRects();

    World().centerX = 33;
    ScrollDrawMap();
    EXPECT_EQ(DrawMapThingie::windowX, 1);
    EXPECT_EQ(DrawMapThingie::columnOffset, 1);
    EXPECT_TRUE(west.m_released);
    EXPECT_FALSE(west.m_linked);
    EXPECT_FALSE(stay.m_released);
    EXPECT_TRUE(stay.m_linked);
    EXPECT_TRUE(fixed.m_linked);
    // The player is filed again and the whole window is repainted.
    EXPECT_FALSE(player.m_released);
    EXPECT_TRUE(player.m_linked);
    EXPECT_TRUE(Render().whollyDirty);

    // 64 cells or more: everything dynamic goes.
    World().centerX = 33 + 64;
    ScrollDrawMap();
    EXPECT_TRUE(stay.m_released);
    EXPECT_TRUE(fixed.m_linked);
}

TEST_F(DrawList, MidStepCellsFollowTheDirection) {
    std::int32_t x = 10, y = 20;
    MidStepCell(7, false, x, y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 21);
    x = 10, y = 20;
    MidStepCell(3, true, x, y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 21);
    x = 10, y = 20;
    MidStepCell(2, false, x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
}

TEST_F(DrawList, RoofsAreHiddenOnlyUnderARoof) {
    TestItem& player = Add(20, 20, 0, {0, 0, 1, 1}, 1, Kind{.mobile = true, .player = true});
    player.AddToDrawList();
    World().player = &player;
    TestItem& roofTile = Add(40, 40, 60, {0, 0, 1, 1}, 1, Kind{.object = true, .tileFlags = TileFlag::Roof});
    TestItem& high = Add(41, 40, 100, {0, 0, 1, 1}, 1, kObject);
    roofTile.AddToDrawList();
    high.AddToDrawList();

    // No roof: 127 both, and nothing is hidden.
    UpdateRoofZ();
    EXPECT_EQ(World().roofCutZ, kNoRoofZ);
    EXPECT_EQ(World().rawRoofZ, kNoRoofZ);
    EXPECT_FALSE(roofTile.IsCulled());
    EXPECT_FALSE(high.IsCulled());

    // High up with nothing above: still no roof cut, roofs in view stay.
    player.m_z = 120;
    UpdateRoofZ();
    EXPECT_EQ(World().roofCutZ, kNoRoofZ);
    EXPECT_FALSE(roofTile.IsCulled());

    // A roof 20 above the diagonal neighbour: cut at its z; roofs and everything at or above go.
    player.m_z = 0;
    TestItem& over = Add(21, 21, 20, {0, 0, 1, 1}, 1, Kind{.object = true, .tileFlags = TileFlag::Roof});
    over.AddToDrawList();
    TestItem& low = Add(42, 40, 10, {0, 0, 1, 1}, 1, kObject);
    low.AddToDrawList();
    RenderDirtyRects();
    UpdateRoofZ();
    EXPECT_EQ(World().roofCutZ, 20);
    EXPECT_TRUE(roofTile.IsCulled());
    EXPECT_TRUE(high.IsCulled());
    EXPECT_FALSE(low.IsCulled());
    EXPECT_TRUE(Render().whollyDirty);

    // A roof just 15 above: the cut is never below player z + 16.
    over.m_z = 15;
    over.AddToDrawList();
    UpdateRoofZ();
    EXPECT_EQ(World().rawRoofZ, 15);
    EXPECT_EQ(World().roofCutZ, 16);
}

TEST_F(DrawList, FloodFollowsAConnectedRoof) {
    const Kind roof{.object = true, .tileFlags = TileFlag::Roof};
    TestItem& player = Add(20, 20, 0, {0, 0, 1, 1}, 1, Kind{.mobile = true, .player = true});
    player.AddToDrawList();
    World().player = &player;
    // A roof over (21..23, 21) stepping down by 5 each cell; a far part too steep to follow.
    Add(21, 21, 30, {0, 0, 1, 1}, 1, roof).AddToDrawList();
    Add(22, 21, 25, {0, 0, 1, 1}, 1, roof).AddToDrawList();
    Add(23, 21, 20, {0, 0, 1, 1}, 1, roof).AddToDrawList();
    Add(24, 21, 10, {0, 0, 1, 1}, 1, roof).AddToDrawList();
    UpdateRoofZ();
    EXPECT_EQ(World().rawRoofZ, 20);
    EXPECT_EQ(World().roofCutZ, 20);
}

TEST_F(DrawList, FoliageHidesThePlayerOnlyInFront) {
    const Kind foliage{.object = true, .tileFlags = TileFlag::Foliage};
    TestItem& player = Add(20, 20, 0, {100, 100, 140, 180}, 1, Kind{.mobile = true, .player = true});
    player.AddToDrawList();
    World().player = &player;
    // A bush of one tile: hidden when it overlaps the player and stands in front.
    TestItem& front = Add(21, 20, 0, {110, 120, 150, 160}, 1, foliage);
    TestItem& behind = Add(19, 20, 0, {110, 120, 150, 160}, 1, foliage);
    TestItem& apart = Add(22, 20, 0, {300, 300, 340, 340}, 1, foliage);
    for (TestItem* item : {&front, &behind, &apart}) {
        item->m_graphic = 3200;
        item->AddToDrawList();
    }
    EXPECT_TRUE(FoliageHiddenRule(front));
    EXPECT_FALSE(FoliageHiddenRule(behind));
    EXPECT_FALSE(FoliageHiddenRule(apart));

    // A tree of several tiles: a part is hidden when a part of the same tree on its diagonal,
    // as far from it as their graphics differ, covers the player from in front.
    TestItem& trunk = Add(23, 20, 0, {400, 400, 440, 440}, 1, foliage);
    TestItem& crown = Add(21, 22, 0, {100, 100, 140, 140}, 1, foliage);
    TestItem& otherTree = Add(22, 21, 0, {100, 100, 140, 140}, 1, foliage);
    trunk.m_graphic = 3400;
    crown.m_graphic = 3402;      // 2 cells away, same diagonal 43
    otherTree.m_graphic = 3428;  // another tree's range
    std::vector<TestItem*> foliageList{&trunk, &crown, &otherTree};
    for (TestItem* item : foliageList) item->AddToDrawList();
    DrawHooks().forEachFoliage = [&](const std::function<void(CDrawItem&)>& visit) {
        for (TestItem* item : foliageList) visit(*item);
    };
    EXPECT_TRUE(FoliageHiddenRule(trunk));
    crown.m_graphic = 3403;  // the distance no longer matches
    EXPECT_FALSE(FoliageHiddenRule(trunk));
}

TEST_F(DrawList, PaintingFollowsTheDrawOrder) {
    // Three overlapping items: two in one cell (key order) and one on a later diagonal.
    TestItem& back = Add(30, 30, 0, {100, 100, 140, 140}, 0x001F, kObject);
    TestItem& front = Add(30, 30, 5, {110, 110, 150, 150}, 0x03E0, kObject);
    TestItem& later = Add(31, 30, 0, {130, 130, 170, 170}, 0x7C00, kObject);
    TestItem& hidden = Add(32, 30, 0, {100, 100, 200, 200}, 0x7FFF, kObject);
    for (TestItem* item : {&later, &front, &back, &hidden}) item->AddToDrawList();
    TestItem& player = Add(32, 32, 0, {0, 0, 0, 0}, 1, Kind{.mobile = true, .player = true});
    player.AddToDrawList();
    World().player = &player;
    World().roofCutZ = World().rawRoofZ = kNoRoofZ;
    hidden.m_z = 127;  // at the roof cut: hidden
    DirtyRect(ClipRect{0, 0, 640, 480});
    RenderDirtyRects();
    const SpanTarget target = GamePlayTarget();
    EXPECT_EQ(target.PixelAt(105, 105), 0x001F);
    EXPECT_EQ(target.PixelAt(125, 125), 0x03E0);
    EXPECT_EQ(target.PixelAt(135, 135), 0x7C00);
    EXPECT_EQ(target.PixelAt(165, 165), 0x7C00);
    EXPECT_EQ(target.PixelAt(190, 190), 0);
    EXPECT_EQ(hidden.m_draws, 0);
}

TEST_F(DrawList, PickingFindsTheFrontMostItem) {
    TestItem& land = Add(30, 30, 1, {200, 200, 244, 244}, 1, kLand);
    TestItem& onLand = Add(30, 30, 0, {215, 215, 230, 230}, 2, kObject);
    TestItem& later = Add(31, 30, 0, {225, 225, 240, 240}, 3, kObject);
    TestItem& bareLand = Add(34, 30, 1, {300, 300, 344, 344}, 1, kLand);
    TestItem& player = Add(32, 32, 0, {0, 0, 0, 0}, 1, Kind{.mobile = true, .player = true});
    for (TestItem* item : {&land, &onLand, &later, &bareLand, &player}) item->AddToDrawList();
    World().player = &player;
    World().roofCutZ = kNoRoofZ;
    World().viewX = 100;
    World().viewY = 50;
    const auto at = [](std::int32_t vx, std::int32_t vy, bool skipLand) {
        return GetDrawItemAtScreenLoc(vx - 100, vy - 50, skipLand);
    };
    struct Case {
        std::int32_t vx, vy;
        bool skipLand;
        const CDrawItem* expected;
    };
    const Case cases[] = {
        {218, 218, false, &onLand},    // the item over the land
        {228, 228, false, &later},     // the later cell over the earlier one
        {235, 222, false, &land},      // inside the diamond, no item
        {201, 201, false, nullptr},    // in the land's box but outside its diamond
        {322, 322, false, &bareLand},  // bare land
        {322, 322, true, nullptr},     // bare land, land skipped
        {500, 500, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.vx << "," << c.vy << " skip " << c.skipLand);
        EXPECT_EQ(at(c.vx, c.vy, c.skipLand), c.expected);
    }
    EXPECT_EQ(GetLandTileAtScreenLoc(235 - 100, 222 - 50), &land);
    EXPECT_EQ(GetTopDrawItemAt(30, 30), &onLand);
}

TEST_F(DrawList, ADamagedItemIsReportedAndNotFollowed) {
    TestItem& good = Add(30, 30, 0, {100, 100, 110, 110}, 0x001F, kObject);
    TestItem& bad = Add(30, 30, 1, {100, 100, 110, 110}, 0x7C00, kObject);
    TestItem& player = Add(32, 32, 0, {0, 0, 0, 0}, 1, Kind{.mobile = true, .player = true});
    for (TestItem* item : {&good, &bad, &player}) item->AddToDrawList();
    World().player = &player;
    World().roofCutZ = kNoRoofZ;
    bad.m_validationCode = 0;
    DirtyRect(ClipRect{0, 0, 640, 480});
    RenderDirtyRects();
    EXPECT_EQ(good.m_draws, 1);
    EXPECT_EQ(bad.m_draws, 0);
    EXPECT_TRUE(
        Logged("DrawRegion: either pointer 'item' is not valid, or the data it points to is not valid."));
    bad.m_validationCode = MemoryManager::VALID_OBJECT_BIT_PATTERN;
}

TEST(RectsOverlap, EdgesAreExclusive) {
    EXPECT_TRUE(RectsOverlap({0, 0, 10, 10}, {9, 9, 20, 20}));
    EXPECT_FALSE(RectsOverlap({0, 0, 10, 10}, {10, 0, 20, 10}));
    EXPECT_FALSE(RectsOverlap({0, 0, 10, 10}, {0, 10, 10, 20}));
    EXPECT_FALSE(IsLiveDrawItem(nullptr));
    EXPECT_FALSE(IsLiveDrawItem(reinterpret_cast<const CDrawItem*>(std::uintptr_t{0xdddddddd})));
}

}  // namespace
