// The ground's draw items: set-up (facing away, shading, triangles, highest corners), bounds,
// hiding in cave mode and drawing (the remap, tile 2, textures, the L + 23 rule).
#include "MapFixture.h"
#include "shared/base/resources/DefManager.h"
#include "support/datagen/RemapFiles.h"

namespace {

using Corners = std::array<std::int8_t, 4>;

// Draws tiles into the real back buffer, cleared beforehand, so that pixels other than zero count
// as drawn. The view is moved to each tile, as the tiles stand at map cells far from the window's
// origin.
class LandTiles : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        // Level ground at z 0 all around (50, 50): the sparse map reads as zeros.
        World().viewX = 0;
        World().viewY = 0;
        std::fill(GraphicManager::Buffer().pixels.begin(), GraphicManager::Buffer().pixels.end(), 0);
        SetSpanTarget(GamePlayTarget());
    }
    // A stretched tile filed so that its box lies near the window's top-left corner.
    CStretchedLandTile* Stretched(Corners corners, std::int32_t tile = datagen::world::kGrass) {
        CStretchedLandTile* t = NewStretchedLandTile(tile, 50, 50, 0, corners);
        // Filing the tile comes first, because PlaceViewOn() reads the box and the row that the
        // filed tile has. The caller owns the tile and releases it.
        t->AddToDrawList();
        PlaceViewOn(*t);
        return t;
    }
    static void PlaceViewOn(const CDrawItem& item) {
        // Puts the left side of the box at window x = 100 and the tile's row, at 22 pixels a row,
        // at y = 200. That leaves room around it for raised and lowered corners.
        World().viewX = item.m_left - 100;
        World().viewY = 22 * item.m_isoRow - 200;
    }
    static std::size_t Drawn() {
        const auto& p = GraphicManager::Buffer().pixels;
        return static_cast<std::size_t>(std::count_if(p.begin(), p.end(), [](auto v) { return v != 0; }));
    }
    const ClipRect kWindow{0, 0, 640, 480};
};

// A normal pointing straight up, scaled to 256, has darkness 5. Ground that is level all around
// must give the same at all four corners.
TEST_F(LandTiles, LevelGroundShadesEveryCornerFive) {
    EXPECT_EQ(CornerDarkness(0, 0, 256), 5);
    CStretchedLandTile* t = NewStretchedLandTile(3, 50, 50, 0, {0, 0, 0, 0});
    EXPECT_EQ(t->m_darkness, (std::array<std::int32_t, 4>{5, 5, 5, 5}));
    t->Release();
}

TEST_F(LandTiles, SlopesShadeByTheirNeighbours) {
    // The slope covers cells 45 to 55, well beyond the tile at (50, 50), because corner shading
    // also depends on the neighbouring cells. Height is 3 * (x - 45), so x = 50 gives 15 and x =
    // 51 gives 18. The corners run top, right, bottom, left.
    datagen::MapDescription map;
    // Rising toward +x: the surfaces face the west, away from the light's x.
    for (std::int32_t y = 45; y < 56; ++y)
        for (std::int32_t x = 45; x < 56; ++x) map.SetCell(x, y, 3, static_cast<std::int8_t>(3 * (x - 45)));
    WriteWorld(map);
    const Corners c = MapManager::GetCornerZ(50, 50);
    EXPECT_EQ(c, (Corners{15, 18, 18, 15}));
    CStretchedLandTile* t = NewStretchedLandTile(3, 50, 50, 16, c);
    // Cell normal (88 * (15 - 18), 0, 968) everywhere: n = (-69, 0, 246) scaled to 256.
    EXPECT_EQ(t->m_darkness[0], CornerDarkness(-69, 0, 246));
    // Darkness 0 is full brightness, so this slope is lighter than the 5 of level ground.
    EXPECT_EQ(t->m_darkness[0], 0);
    t->Release();
}

TEST_F(LandTiles, TrianglesAndHighestCornersFollowTheFlatterDiagonal) {
    struct Case {
        Corners a;
        std::array<std::array<std::int32_t, 3>, 2> triangles;
        std::array<std::int32_t, 2> highest;
    };
    // Corners 6, 0, 5, -2 differ by 1 from top to bottom and by 2 from side to side, so the split
    // runs from top to bottom and corner 0 is the highest in both triangles. On a tie these cases
    // expect corner 0 for the first triangle and corner 2 for the second: 10, 0, 0, 0 gives 2 for
    // triangle {1, 2, 3}, though corner 1 is listed before it.
    const Case cases[] = {
        {{0, 0, 0, 0}, {{{0, 1, 2}, {2, 3, 0}}}, {0, 2}},
        {{0, 10, 0, -10}, {{{0, 1, 2}, {2, 3, 0}}}, {1, 2}},
        {{6, 0, 5, -2}, {{{0, 1, 2}, {2, 3, 0}}}, {0, 0}},
        {{0, 0, 20, 0}, {{{0, 1, 3}, {1, 2, 3}}}, {0, 2}},
        {{0, 5, 20, 9}, {{{0, 1, 3}, {1, 2, 3}}}, {3, 2}},
        {{10, 0, 0, 0}, {{{0, 1, 3}, {1, 2, 3}}}, {0, 2}},
        {{0, 3, 5, 4}, {{{0, 1, 3}, {1, 2, 3}}}, {3, 2}},
        {{0, 1, 9, 3}, {{{0, 1, 3}, {1, 2, 3}}}, {3, 2}},
    };
    for (const Case& c : cases) {
        CStretchedLandTile* t = NewStretchedLandTile(3, 50, 50, 0, c.a);
        EXPECT_EQ(t->m_triangles, c.triangles) << int(c.a[0]) << int(c.a[1]) << int(c.a[2]) << int(c.a[3]);
        EXPECT_EQ(t->m_highest, c.highest) << int(c.a[0]) << int(c.a[1]) << int(c.a[2]) << int(c.a[3]);
        t->Release();
    }
}

TEST_F(LandTiles, ATileFacingAwayIsNeverDrawn) {
    // At 4 pixels a unit, a bottom corner 11 above the top one rises 44 pixels, the full height of
    // a flat tile, and meets it. With 10 there are still 4 pixels between them, so that tile is
    // shown.
    CStretchedLandTile* away = Stretched({0, 5, 11, 5});
    EXPECT_EQ(away->m_facingAway, 1);
    away->DrawClip(kWindow);
    EXPECT_EQ(Drawn(), 0u);
    away->Release();
    CStretchedLandTile* shown = Stretched({0, 5, 10, 5});
    EXPECT_EQ(shown->m_facingAway, 0);
    shown->DrawClip(kWindow);
    EXPECT_GT(Drawn(), 100u);
    shown->Release();
}

TEST_F(LandTiles, StretchedBoundsOfALevelTileAreTheFlatOnes) {
    CStretchedLandTile* s = NewStretchedLandTile(3, 50, 50, 7, {7, 7, 7, 7});
    CLandTile* f = NewLandTile(3, 50, 50, 7);
    s->AddToDrawList();
    f->AddToDrawList();
    EXPECT_EQ(s->m_left, f->m_left);
    EXPECT_EQ(s->m_right, f->m_right);
    EXPECT_EQ(s->m_top, f->m_top);
    EXPECT_EQ(s->m_bottom, f->m_bottom);
    // The right corner lies 22 pixels below the top one and is raised by 10 * 4 = 40, which sets
    // the top of the box. The left corner is lowered by 40 and sets the bottom, below the bottom
    // corner itself.
    CStretchedLandTile* tall = NewStretchedLandTile(3, 51, 50, 0, {0, 10, 0, -10});
    tall->AddToDrawList();
    EXPECT_EQ(tall->m_top, 22 * tall->m_isoRow - 40 + 22);
    EXPECT_EQ(tall->m_bottom, 22 * tall->m_isoRow + 40 + 22);
    s->Release();
    f->Release();
    tall->Release();
}

TEST_F(LandTiles, ACellRaisedAtItsLeftCornerMovesTheSecondTopVertex) {
    struct Case {
        Corners a;
        std::int32_t secondTopX;
    };
    // The two cases lie on either side of the limit: a left corner of 21 shifts the vertex to 23,
    // and 20 leaves it at 22. Both triangles contain the top corner, but the shift is applied just
    // to the second one, so the first must still start at 122.
    for (const Case& c : {Case{{0, 0, 0, 21}, 23}, Case{{0, 0, 0, 20}, 22}}) {
        CStretchedLandTile* t = NewStretchedLandTile(3, 50, 50, 5, c.a);
        const auto tri = t->Triangles(100, 200);
        ASSERT_EQ(t->m_triangles[1], (std::array<std::int32_t, 3>{2, 3, 0}));
        EXPECT_EQ(tri[0][0].x, 122);  // triangle 1 starts at the top corner
        EXPECT_EQ(tri[1][2].x, 100 + c.secondTopX);
        EXPECT_EQ(tri[1][2].y, 200 - 1);
        EXPECT_EQ(tri[0][1].x, 146);
        EXPECT_EQ(tri[0][2].y, 200 + 45);
        t->Release();
    }
}

TEST_F(LandTiles, CaveModeLeavesOutATriangleWhoseHighestCornerIsAboveTheCut) {
    CStretchedLandTile* t = Stretched({0, 30, 0, 0});  // triangle 1 holds the raised corner
    ASSERT_EQ(t->m_highest, (std::array<std::int32_t, 2>{1, 2}));
    // The cut at 16 lies below the raised corner, 30, and above the highest corner of the second
    // triangle, 0. So one triangle goes and the other stays.
    World().caveMode = true;
    World().caveCutZ = 16;
    EXPECT_EQ(t->ShownTriangles(), (std::array<bool, 2>{false, true}));
    t->DrawClip(kWindow);
    const std::size_t one = Drawn();
    EXPECT_GT(one, 0u);
    // The buffer is not cleared between the two draws. The full tile covers what the single
    // triangle drew, so the count can grow only by the pixels of the triangle that was hidden.
    World().caveMode = false;
    t->DrawClip(kWindow);
    EXPECT_GT(Drawn(), one);
    // Culled only when both corners of its diagonal are above the cut.
    World().caveMode = true;
    // The diagonal joins corners 0 and 2, both at height 0. A cut of 16 is above them, so the tile
    // stays even with corner 1 at 30. A cut of -1 is below both, and the tile is culled.
    EXPECT_FALSE(t->IsCulled());
    World().caveCutZ = -1;
    EXPECT_TRUE(t->IsCulled());
    World().caveMode = false;
    t->Release();
}

TEST_F(LandTiles, TileTwoAfterTheRemapDrawsNothingFlatOrStretched) {
    datagen::WriteSampleDefs(m_install);
    datagen::WriteDef(m_install, "art.def", std::string("3 {2} 0\n"));
    // The files are reopened before the definitions are loaded, so that the new art.def, which
    // turns tile 3 into 2, is the one that gets read.
    ReopenFiles();
    ASSERT_TRUE(DefManager::startup());
    EXPECT_EQ(RemapLandTile(3), 2);
    CStretchedLandTile* s = Stretched({0, 5, 10, 5}, 3);
    s->DrawClip(kWindow);
    CLandTile* f = NewLandTile(3, 52, 50, 0);
    f->AddToDrawList();
    f->DrawClip(kWindow);
    EXPECT_EQ(Drawn(), 0u);
    // The flat tile was made while the remap was active and draws once the remap is gone. The
    // remap is therefore looked up at drawing time and not stored in the tile.
    DefManager::shutdown();
    f->DrawClip(kWindow);
    EXPECT_GT(Drawn(), 0u);
    s->Release();
    f->Release();
}

TEST_F(LandTiles, BrokenTexturesDrawNothingAndAreReportedOnce) {
    // Texture 1 shorter than 64 x 64, texture 2 marked 128 but holding 64 x 64, tile 6 naming
    // texture 5000.
    datagen::WriteTextureItems(m_install, {{1, std::vector<std::uint8_t>(100, 0x33), 0},
                                           {2, std::vector<std::uint8_t>(64 * 64 * 2, 0x33), 1}});
    extraStatics.clear();
    auto land = datagen::SampleLandTiles();
    for (const auto& r : datagen::SceneLandTiles()) land.push_back(r);
    land.push_back({6, 0, 5000, "odd"});
    datagen::WriteTileData(m_install, land, datagen::SampleStaticTiles());
    CObjectManager::LoadTileData();
    RestartCache();
    // Corners 0, 5, 10, 5 do not face away, so an empty buffer is due to the textures and not to
    // the slope. Each tile is drawn twice, and the counts of 1 below show that the second draw
    // adds no message.
    for (std::uint16_t tile : {std::uint16_t{3}, std::uint16_t{4}, std::uint16_t{6}}) {
        CStretchedLandTile* t = Stretched({0, 5, 10, 5}, tile);
        t->DrawClip(kWindow);
        t->DrawClip(kWindow);
        t->Release();
    }
    EXPECT_EQ(Drawn(), 0u);
    auto count = [&](const char* part) {
        return std::count_if(m_log.begin(), m_log.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count("texture 1 holds 100 bytes"), 1);
    EXPECT_EQ(count("texture 2 holds 8192 bytes for size code 1"), 1);
    EXPECT_EQ(count("land tile 6 names texture 5000"), 1);
}

TEST_F(LandTiles, AGhostSeesTheGroundInGrey) {
    CLandTile* f = NewLandTile(3, 50, 50, 0);
    f->AddToDrawList();
    PlaceViewOn(*f);
    // The player becomes a ghost, graphic 402, after the tile was made and filed, so grey must be
    // chosen when the tile is drawn.
    m_player = new CPlayerMobile(1, 402, 0);
    f->DrawClip(kWindow);
    const auto& p = GraphicManager::Buffer().pixels;
    std::size_t grey = 0;
    for (auto v : p) grey += v != 0 && IsGreyPixel(v);
    // Every drawn pixel has to be grey. The lower limit of 900, against the 968 pixels of a flat
    // tile, keeps an empty or badly clipped picture from passing.
    EXPECT_EQ(grey, Drawn());
    EXPECT_GT(grey, 900u);
    f->Release();
}

}  // namespace
