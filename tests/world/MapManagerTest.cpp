// The map manager: map sizes, heights and tiles (also from a short map file), distances, line
// of sight, the block check, land tiles and statics around the centre, the wrap seam, the cave
// test and clearing the world.
#include "MapFixture.h"
#include "shared/base/world/MapManagerService.h"

namespace {

using namespace datagen::world;

// Checks the map manager against a generated world whose cell values are known beforehand. Some
// tests only read heights, tiles or distances, which needs no player; others place the player,
// which sets the centre and makes land and statics around it. Results are read back from the
// manager's shared state, the object pools, the list of placed objects and the recording services.
// That state and the call counters carry over from one step of a test to the next, so the order of
// calls matters, and a test that rewrites a data file restarts the cache before reading it.
class MapManagerTest : public MapFixture {};

TEST_F(MapManagerTest, StartsOnTheDefaultMapAndSetMapChoosesBySizeTable) {
    const MapState& s = MapManager::State();
    EXPECT_EQ(s.mapWidth, 6144);
    EXPECT_EQ(s.blocksDown, 512);
    EXPECT_EQ(s.staticsWindowX, kNoStaticsWindow);
    EXPECT_EQ(s.boundsId, -1);
    // A slot of -1 holds no block; with no centre set yet, nothing has been loaded.
    EXPECT_TRUE(std::all_of(s.loadedBlocks.begin(), s.loadedBlocks.end(), [](auto b) { return b == -1; }));
    struct Case {
        std::int32_t number, width, height, wrapWidth, stored, walkResets;
    };
    // The cases run in order on one manager and walkResets is the running total, so they can't be
    // reordered. The second 2 leaves the total at 1 because the map is already current. The
    // unknown number 7 falls back to map 0, a real change from 2 that raises it to 2, and the
    // final 0 changes nothing.
    const Case cases[] = {
        {1, 6144, 4096, 5120, 0, 0},  // 1 counts as 0: nothing happens
        {2, 2304, 1600, 2304, 2, 1}, {2, 2304, 1600, 2304, 2, 1},
        {7, 6144, 4096, 5120, 0, 2}, {0, 6144, 4096, 5120, 0, 2},
    };
    // s refers to the live state, so it shows the new sizes after the call without being fetched
    // again. World() keeps its own copy of the width, which must follow.
    for (const Case& c : cases) {
        MapManager::SetMap(c.number);
        EXPECT_EQ(s.mapWidth, c.width) << c.number;
        EXPECT_EQ(s.mapHeight, c.height) << c.number;
        EXPECT_EQ(s.wrapWidth, c.wrapWidth) << c.number;
        EXPECT_EQ(s.mapNumber, c.stored) << c.number;
        EXPECT_EQ(s.blocksAcross, c.width / 8) << c.number;
        EXPECT_EQ(World().mapWidth, c.width) << c.number;
        EXPECT_EQ(mapServices.walkResets, c.walkResets) << c.number;
    }
}

TEST_F(MapManagerTest, HeightsWrapModuloTheMapAndAShortMapFileReadsAsOutside) {
    const std::int32_t x = SceneX(10), y = kSceneY + 10;  // the hill's peak
    ASSERT_EQ(MapManager::GetLandZ(x, y), 20);
    // Heights wrap in both directions, negative coordinates included: the peak is found again
    // whole maps away. Tiles don't wrap, as the reads at 6144 and -1 below show.
    for (std::int32_t k : {-2, -1, 1, 2, 3})
        EXPECT_EQ(MapManager::GetLandZ(x + k * 6144, y + k * 4096), 20) << k;
    // The cell's own height comes first and its right neighbour's second: one cell west of the
    // peak that gives 16, then 20.
    EXPECT_EQ(MapManager::GetCornerZ(x - 1, y), (std::array<std::int8_t, 4>{16, 20, 16, 12}));
    EXPECT_EQ(MapManager::GetCornerZ(-1, 5), (std::array<std::int8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(MapManager::GetLandTile(x, y), kGrass);
    EXPECT_EQ(MapManager::GetLandTile(6144, 0), kOutsideMapTile);
    EXPECT_EQ(MapManager::GetLandTile(-1, 0), kOutsideMapTile);
    // The season swaps the tile when it is read, with no change to the map file. It stays set
    // until changed, hence the return to 1 before the next part.
    SetSeason(3);
    EXPECT_EQ(MapManager::GetLandTile(SceneX(3), kSceneY + 36), kSnow);
    SetSeason(1);

    // A map file of 8 blocks: everything past them is z 0 and the outside tile.
    ReleaseLand();
    // Blocks are numbered down the columns, so these 8 cover only x 0..7 and y 0..63, far from the
    // scene.
    m_install.writeFile("map0.mul", datagen::BuildRecords(196, 8));
    RestartCache();
    EXPECT_EQ(MapManager::GetLandZ(x, y), 0);
    EXPECT_EQ(MapManager::GetLandTile(x, y), kOutsideMapTile);
    PlacePlayer(x, y);
    CDrawItem* land = LandAt(x, y);
    ASSERT_NE(land, nullptr);
    // Land is still made for a cell without data, and the land object then carries tile 1.
    EXPECT_EQ(static_cast<CLandTile*>(land)->m_tile, 1);
}

TEST_F(MapManagerTest, TileDistanceGoesTheShortWayRoundInsideTheWrapArea) {
    struct Case {
        MapPoint a, b;
        std::int32_t distance;
    };
    // The distance is the larger of the two axis distances. Inside the 5120 wrap width the short
    // way round counts: 10 to 5100 is 5090 direct, but 5120 - 5090 = 30. Likewise y 10 to 4090 is
    // 4096 - 4080 = 16. With one point on either side of x 5120 there is no distance, and with
    // both beyond it y goes direct: 4000 - 7 = 3993.
    const Case cases[] = {
        {{10, 7}, {5100, 7}, 30},        {{10, 7}, {5130, 7}, kNoDistance}, {{5130, 7}, {5140, 9}, 10},
        {{5130, 7}, {5130, 4000}, 3993}, {{0, 10}, {0, 4090}, 16},          {{-5, 3}, {4, 3}, 9},
        {{100, 100}, {103, 96}, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetTileDistance(c.a, c.b), c.distance)
            << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
        EXPECT_EQ(GetTileDistanceTo(c.a, c.b.x, c.b.y), c.distance);
    }
}

TEST_F(MapManagerTest, LinesAreBlockedOnlyByObjectsOfTheMaskBetweenTheEnds) {
    PlacePlayer(SceneX(27), kSceneY + 10);
    // The wall along x stands on cells (24..30, 114), 20 high, impassable.
    const std::int32_t wy = kSceneY + 14;
    struct Case {
        std::int32_t sx, sy, sz, ex, ey, ez;
        std::uint32_t mask;
        bool clear;
    };
    // Most lines cross the wall's row from three cells north to three cells south. At z 5 they
    // meet the wall, at z 25 they pass above its top at 20. The line from column 21 to 23 stays
    // west of its first cell at 24. The last one ends at z 0 on the hill's peak, below the ground
    // there, and is still clear.
    const Case cases[] = {
        {SceneX(27), wy - 3, 5, SceneX(27), wy + 3, 5, 0x40, false},
        {SceneX(27), wy - 3, 5, SceneX(27), wy + 3, 5, 0x200, true},   // other bits only
        {SceneX(27), wy - 3, 25, SceneX(27), wy + 3, 25, 0x40, true},  // over the wall
        {SceneX(27), wy, 5, SceneX(27), wy + 1, 5, 0x40, true},        // no cell between
        {SceneX(27), wy, 5, SceneX(27), wy, 5, 0x40, true},
        {SceneX(27), wy, 0, SceneX(27), wy, 40, 0x40, true},                    // same cell
        {SceneX(21), wy - 3, 5, SceneX(23), wy + 3, 5, 0x40, true},             // beside it
        {SceneX(20), kSceneY + 5, 0, SceneX(10), kSceneY + 10, 0, 0x40, true},  // land never blocks
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLineClear(c.sx, c.sy, c.sz, c.ex, c.ey, c.ez, c.mask), c.clear)
            << c.sx << "," << c.sy << "," << c.sz << " -> " << c.ex << "," << c.ey << "," << c.ez;
}

TEST_F(MapManagerTest, TheBlockCheckReportsADifferingBlockOnceWithItsBytes) {
    const std::int32_t x = SceneX(2), y = kSceneY + 2;
    // A block is 8 by 8 cells, and a column of the map holds 512 of them, so a step of one column
    // adds 512 and a step down adds 1.
    const std::int32_t differing = (x / 8) * 512 + y / 8;
    const std::int32_t matching = differing + 1;  // the next block down
    const auto bytesOf = [](std::int32_t b) {
        const auto s = MapManager::GetMapBlock(b);
        return std::vector<std::uint8_t>(s.begin(), s.end());
    };
    // Copied while the check is still off, so that these reads neither report a block nor mark it
    // as checked.
    const std::vector<std::uint8_t> differingBytes = bytesOf(differing), matchingBytes = bytesOf(matching);
    ASSERT_EQ(differingBytes.size(), 196u);
    std::vector<std::uint8_t> table(kExpectedDigestBytes, 0);
    // Two blocks share a byte of the table: the even one has the high four bits, the odd one the
    // low four. The other half must be kept, since neighbouring blocks may fall in the same byte.
    auto setNibble = [&](std::int32_t b, std::uint8_t v) {
        std::uint8_t& byte = table[static_cast<std::size_t>(b / 2)];
        byte = (b & 1) ? static_cast<std::uint8_t>((byte & 0xF0) | v)
                       : static_cast<std::uint8_t>((byte & 0x0F) | v << 4);
    };
    // Adding 1 modulo 16 gives a value that differs from the real digest whatever that is; 15
    // becomes 0.
    setNibble(differing, static_cast<std::uint8_t>((DigestNibble(differing, differingBytes) + 1) & 0xF));
    setNibble(matching, DigestNibble(matching, matchingBytes));
    ASSERT_TRUE(SetExpectedDigestTable(table));
    // A table of the wrong size is refused and the one set before stays in force, as the matching
    // block below still passes.
    EXPECT_FALSE(SetExpectedDigestTable(std::vector<std::uint8_t>(10)));

    MapManager::GetLandZ(x, y);  // not yet switched on
    EXPECT_TRUE(mapServices.reports.empty());
    MapManager::EnableBlockCheck();
    MapManager::GetLandZ(x, y);
    MapManager::GetLandZ(x + 1, y);  // the second read of a block checks nothing
    // Eight cells down lies in the next block, whose digest matches: it is checked but not
    // reported. That is why two blocks count as checked with only one report.
    MapManager::GetLandZ(x, y + 8);
    MapManager::GetLandZ(x, y + 9);
    ASSERT_EQ(mapServices.reports.size(), 1u);
    EXPECT_EQ(mapServices.reports[0].block, static_cast<std::uint32_t>(differing));
    EXPECT_EQ(mapServices.reports[0].bytes, differingBytes);
    EXPECT_EQ(MapManager::State().checkedBlocks.size(), 2u);
}

TEST_F(MapManagerTest, AStepMakesOnlyTheNewRowOrColumnOfLandAndLoadsOnlyNewBlocks) {
    // At x 121 the statics window starts at block 12; one step east moves it to block 13.
    CPlayerMobile& player = PlacePlayer(SceneX(21), kSceneY + 15);
    // The land reaches 18 cells to either side of the centre: 18 + 1 + 18 = 37.
    EXPECT_EQ(LiveLand(), 37 * 37);
    struct Step {
        std::int32_t dx, dy, newLand, newBlocks;
    };
    // Back west the column is still there but for its new bottom cell.
    for (const Step& s : {Step{1, 0, 37, 6}, Step{0, 1, 37, 0}, Step{1, 1, 73, 0}, Step{-1, 0, 1, 0}}) {
        const std::int32_t live = LiveLand();
        // A copy, because the list in the state changes with the step.
        const auto before = MapManager::State().loadedBlocks;
        player.MoveTo(player.m_x + s.dx, player.m_y + s.dy, 0);
        MapManager::MoveCenter(s.dx, s.dy, 0);
        EXPECT_EQ(LiveLand() - live, s.newLand) << s.dx << "," << s.dy;
        const auto after = MapManager::State().loadedBlocks;
        // Sets give the sorted order that set_difference needs and leave out the slots' own order,
        // so a block that only moved to another slot isn't counted as new.
        std::set<std::int32_t> was(before.begin(), before.end()), now(after.begin(), after.end());
        std::vector<std::int32_t> added;
        std::set_difference(now.begin(), now.end(), was.begin(), was.end(), std::back_inserter(added));
        EXPECT_EQ(added.size(), static_cast<std::size_t>(s.newBlocks)) << s.dx << "," << s.dy;
    }
    // Blocks were loaded again around the moving centre; a static placed twice would show a count
    // of 2 here.
    const auto statics = PlacedStatics();
    for (const auto& s : statics) EXPECT_EQ(statics.count(s), 1u);
}

TEST_F(MapManagerTest, ANeighbourTwoCellsAwayStretchesALevelCell) {
    datagen::MapDescription map;
    for (std::int32_t y = 40; y < 60; ++y)
        for (std::int32_t x = 40; x < 60; ++x) map.SetCell(x, y, kGrass, 0);
    map.SetCell(52, 50, kGrass, 3);
    map.SetCell(40, 45, 1, 9);  // sand has no texture: flat whatever its neighbours
    WriteWorld(map);
    PlacePlayer(50, 50);
    // The 16 cells run from one before the cell to two after it on both axes. For x 50 that is
    // 49..52 and takes in the raised cell; for x 49 it ends at 51.
    EXPECT_TRUE(LandAt(50, 50)->IsStretchedLand());   // (52, 50) lies in its 16 cells
    EXPECT_FALSE(LandAt(49, 50)->IsStretchedLand());  // it does not
    EXPECT_TRUE(LandAt(51, 50)->IsStretchedLand());   // its right corner is 3
    EXPECT_FALSE(LandAt(40, 45)->IsStretchedLand());
    EXPECT_EQ(LandAt(51, 50)->m_z, 0);  // (0 + 3 + 0 + 0) / 4
}

TEST_F(MapManagerTest, BeyondTheWrapTheOtherSideIsFilledWithTile580) {
    datagen::MapDescription map;
    map.SetCell(5125, 60, kDirt, 0);
    WriteWorld(map);
    // The land around x 5125 reaches back past the seam at 5120, so it includes 5119, which gets
    // the fill tile instead of its tile from the map file.
    PlacePlayer(5125, 60);
    EXPECT_EQ(static_cast<CLandTile*>(LandAt(5125, 60))->m_tile, kDirt);
    EXPECT_EQ(static_cast<CLandTile*>(LandAt(5119, 60))->m_tile, kOutsideWrapFillTile);
    EXPECT_EQ(GetTileDistance({5125, 60}, {5119, 60}), kNoDistance);
}

TEST_F(MapManagerTest, StandingUnderTheMesaIsCaveMode) {
    PlacePlayer(SceneX(30), kSceneY + 30, 0);
    EXPECT_TRUE(World().caveMode);
    // The cut lies 16 above the player's z, so raising the player to 10 below moves it to 26.
    EXPECT_EQ(World().caveCutZ, 16);
    m_player->MoveTo(m_player->m_x, m_player->m_y, 10);
    // A move by no cells still works out the cave again for the new height.
    MapManager::MoveCenter(0, 0, 10);
    EXPECT_EQ(World().caveCutZ, 26);
    PlacePlayer(SceneX(20), kSceneY + 20, 0);
    EXPECT_FALSE(World().caveMode);
}

TEST_F(MapManagerTest, SetCenterAndClearWorld) {
    // The centre and the bounds id are stored even so, but no land is made and no effects are
    // deleted until a player exists.
    MapManager::SetCenter(SceneX(5), kSceneY + 5, 0, 3);  // no player: no refresh
    EXPECT_EQ(LiveLand(), 0);
    EXPECT_EQ(MapManager::State().boundsId, 3);
    EXPECT_EQ(mapServices.effectDeletions, 0);
    PlacePlayer(SceneX(5), kSceneY + 5);
    EXPECT_EQ(mapServices.effectDeletions, 1);
    // A negative x is refused: the centre stays where the player was placed.
    MapManager::SetCenter(-1, 0, 0, 4);
    EXPECT_EQ(MapManager::State().centerX, SceneX(5));
    MapManager::SetServerMapNumber(2);
    SetSeason(4);
    // Clearing resets the season, the server's map number, the statics window and the bounds id,
    // and empties the land and statics pools. The player object outlives it, as the fixture owns
    // it.
    ClearWorld();
    EXPECT_EQ(CurrentSeason(), 1);
    EXPECT_EQ(MapManager::State().serverMapNumber, 0);
    EXPECT_EQ(mapServices.lightClears, 1);
    EXPECT_EQ(mapServices.walkResets, 1);
    EXPECT_EQ(LiveLand(), 0);
    EXPECT_EQ(StaticObjectPool().Live(), 0);
    EXPECT_EQ(MapManager::State().staticsWindowX, kNoStaticsWindow);
    EXPECT_EQ(MapManager::State().boundsId, -1);
}

TEST_F(MapManagerTest, StaticsTakeTheirHueLightAndSeason) {
    // Set before the player is placed, because placing makes the statics and they take their
    // seasonal graphic then: the bush appears as 6946.
    SetSeason(2);
    PlacePlayer(SceneX(20), kSceneY + 20);
    const auto statics = PlacedStatics();
    EXPECT_EQ(statics.count({SceneX(15), kSceneY + 22, 6946}), 1u);
    EXPECT_EQ(statics.count({SceneX(15), kSceneY + 22, kBush}), 0u);
    for (CObj* o = WorldLists().placed.Front(); o != nullptr; o = o->m_placedLinks.next) {
        if (o->m_x == SceneX(22) && o->m_y == kSceneY + 24) {
            EXPECT_EQ(o->m_hue, kStaticHue);
        }
        if (o->m_graphic == datagen::sample::kLantern) {
            EXPECT_EQ(o->m_direction, 1);  // the quality byte
        }
    }
}

TEST_F(MapManagerTest, HostileStaticsItemsPlaceNothingWrong) {
    // Block (12, 12): cells 96..103.
    const std::int32_t block = 12 * 512 + 12;
    // One whole record followed by three stray bytes: the record is placed and the remainder
    // logged.
    std::vector<std::uint8_t> ragged = datagen::EncodeStaticRecord(datagen::world::kBush, 1, 2, 0, 0);
    for (std::uint8_t b : {1, 2, 3}) ragged.push_back(b);
    // Cells inside a block run from 0 to 7, so x 8 is dropped. The second record is placed, but
    // with graphic 1 in place of 0x4005, which makes the one static expected.
    std::vector<std::uint8_t> outside = datagen::EncodeStaticRecord(datagen::world::kBush, 8, 1, 0, 0);
    const auto big = datagen::EncodeStaticRecord(0x4005, 3, 3, 0, 0);
    outside.insert(outside.end(), big.begin(), big.end());
    struct Case {
        std::vector<std::uint8_t> item;
        std::size_t placed;
        bool logged;
    };
    const Case cases[] = {
        {ragged, 1, true},
        {outside, 1, true},
        {{}, 0, false},
        {{1, 2, 3, 4, 5, 6}, 0, true},
    };
    for (const Case& c : cases) {
        // Land and statics of the previous case go first, and the log is emptied so that it holds
        // only this case's message. Only after the file is written are the cache and then the
        // manager started again, or the old data would be read.
        ReleaseLand();
        ClearWorld();
        m_log.clear();
        datagen::WriteStaticsItems(m_install, 768 * 512, {{block, c.item}});
        RestartCache();
        MapManager::shutdown();
        MapManager::startup();
        PlacePlayer(100, 100);
        std::size_t inBlock = 0;
        for (const auto& [x, y, g] : PlacedStatics()) {
            EXPECT_TRUE(x >= 96 && x < 104 && y >= 96 && y < 104) << x << "," << y;
            // The graphic must not simply be cut to its low bits, which would turn 0x4005 into 5.
            EXPECT_NE(g, 0x4005 & 0x3FFF);
            ++inBlock;
        }
        EXPECT_EQ(inBlock, c.placed);
        EXPECT_EQ(Logged("statics block " + std::to_string(block)), c.logged);
    }
    // A graphic of 0x4000 or more became graphic 1.
    EXPECT_EQ(PlacedStatics().count({99, 99, 1}), 0u);
}

TEST_F(MapManagerTest, TheSetMapCommandKeepsItsNumberAndChangesTheMap) {
    TheMapManagerService().SetMap(2);
    // CurrentMap gives the number the command sent, not the map in use. The two part below: after
    // clearing they are 0 and 2, and a command of 1 is kept as 1 although the manager treats it as
    // map 0.
    EXPECT_EQ(TheMapManagerService().CurrentMap(), 2);
    EXPECT_EQ(MapManager::State().mapWidth, 2304);
    ClearWorld();  // clears the server's number, keeps the map
    EXPECT_EQ(TheMapManagerService().CurrentMap(), 0);
    EXPECT_EQ(MapManager::State().mapNumber, 2);
    TheMapManagerService().SetMap(1);
    EXPECT_EQ(TheMapManagerService().CurrentMap(), 1);
    EXPECT_EQ(MapManager::State().mapWidth, 6144);
}

}  // namespace
