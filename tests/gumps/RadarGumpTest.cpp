// The radar window: land around the player turned into the frame, statics by height, the wrap
// and the dungeon part, the objects of the world, light, the dot, the 500 ms update and the
// renders the world asks for, the drag, closing, the colour file missing, the desktop record.
#include "shared/base/gumps/RadarGump.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Clock.h"
#include "resources/LogCapture.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/DesktopFile.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/Lighting.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/RadarColors.h"
#include "support/harness/Png.h"
#include "world/MapFixture.h"

namespace {

// The frame art is 64 pixels square and the view is half of that, 32 cells each way.
constexpr std::int32_t kSide = 64, kView = kSide / 2;
constexpr std::int32_t kPlayerX = 200, kPlayerY = 200;
// The world cell at the view's top left with the player in the middle: 200 - 16 = 184, so the view
// covers 184 to 215 on both axes.
constexpr std::int32_t kX0 = kPlayerX - kView / 2, kY0 = kPlayerY - kView / 2;

// Each test writes its own map, stands the player on it and opens the radar. It then reads the
// result in two places: the view, which holds one pixel per world cell, and the window's frame,
// into which the view is turned. Expected colours come from the same sample table that was written
// to the colour file.
class RadarGumpTest : public MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        datagen::WriteSampleRadarColours(m_install);
        // This also restarts the cache, so it follows the writing of the colour file.
        WriteArt(kSide);
        plat::installClock(&m_ticks);
        HueManager::startup();
        CGumpManager::startup();
        RegisterItemWindows();
        MouseManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        m_colours = datagen::SampleRadarColours();
    }
    void TearDown() override {
        CGumpManager::shutdown();
        MouseManager::shutdown();
        HueManager::shutdown();
        // The light levels are global, so a darkened view must not carry over into the next test.
        TheLightLevels() = LightLevels{};
        plat::installClock(nullptr);
        MapFixture::TearDown();
    }
    // Writes both forms of the window with the same side. The restart is needed because art may
    // already have been loaded in another size, as when a test goes from 64 to 256.
    void WriteArt(std::int32_t side) {
        datagen::WriteGumpArt(
            m_install,
            std::vector<datagen::Item>{datagen::GumpArtItem(5010, datagen::RadarFrameShape(side, 0x4210)),
                                       datagen::GumpArtItem(5011, datagen::RadarFrameShape(side, 0x4210))});
        RestartCache();
    }
    // The player on a cell, the map centred there (its statics loaded as objects, which the
    // radar leaves to its own statics pass).
    CPlayerMobile& Stand(std::int32_t x, std::int32_t y, std::uint16_t body = 400) {
        CPlayerMobile& player = PlacePlayer(x, y);
        player.m_graphic = body;
        return player;
    }
    // The cast gives null when no radar was made, so the tests check the result before they use
    // it.
    CRadarGump* Open(std::int32_t kind = 5010) {
        return dynamic_cast<CRadarGump*>(CGumpManager::OpenGump(nullptr, kind, nullptr, false, false));
    }
    // Rows of the view follow one another, so cell (190, 195) is at 11 * 32 + 6 = 358. The default
    // corner fits only a player at (200, 200); a test that stands elsewhere passes its own.
    // Nothing checks the range, so the cell must lie inside the view.
    static std::uint16_t ViewAt(const CRadarGump& radar, std::int32_t worldX, std::int32_t worldY,
                                std::int32_t x0 = kX0, std::int32_t y0 = kY0) {
        return radar.View()[static_cast<std::size_t>((worldY - y0) * radar.ViewWidth() + (worldX - x0))];
    }
    // Goes through the radar's own pixel function, so the expected value follows both the light
    // and the surface's 555 or 565 format.
    std::uint16_t Expected(std::uint16_t colour, std::int32_t light = 0) const {
        return RadarPixel(colour, light, GraphicManager::SurfaceIs565());
    }
    // The graphic is first remapped to the one displayed, then coloured with its hue.
    std::uint16_t ItemExpected(std::uint16_t graphic, std::uint16_t hue = 0) const {
        return Expected(RadarItemColour(m_colours, RemapDisplayGraphic(graphic), hue, std::span(g_hueTable)));
    }
    // Takes window coordinates, not world cells.
    static std::uint16_t Turned(const CRadarGump& radar, std::int32_t x, std::int32_t y) {
        return radar.m_frames[0]->pixels[static_cast<std::size_t>(y * radar.m_width + x)];
    }

    plat::ManualClock m_ticks{10000};
    std::vector<std::uint16_t> m_colours;
};

TEST_F(RadarGumpTest, OpensAsTheRememberedRadarSizedByItsFrameAndTurnsTheLandIntoIt) {
    datagen::MapDescription map;
    // Land 7 at height 5, on otherwise plain land; the neighbouring cell 191 shows colour 0 for
    // comparison.
    map.SetCell(190, 195, 7, 5);
    WriteWorld(map);
    Stand(kPlayerX, kPlayerY);
    CRadarGump* radar = Open();
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(PlayerRadar(), radar);
    EXPECT_EQ(CGumpManager::radarGump, radar);
    EXPECT_STREQ(radar->m_debugName, "radar gump");
    EXPECT_EQ(
        (std::vector<std::int32_t>{radar->m_width, radar->m_height, radar->ViewWidth(), radar->ViewHeight()}),
        (std::vector<std::int32_t>{kSide, kSide, kView, kView}));
    EXPECT_TRUE(radar->IsTransparent() && radar->IsClosable() && radar->IsRadarGump());
    EXPECT_EQ(radar->m_frames[1]->width, 40);
    EXPECT_EQ(radar->m_frames[1]->pixels[0], 0x1414);

    EXPECT_EQ(ViewAt(*radar, 190, 195), Expected(m_colours[7]));
    EXPECT_EQ(ViewAt(*radar, 191, 195), Expected(m_colours[0]));
    // Heights are kept with 128 added, so 5 reads as 133 here.
    EXPECT_EQ(radar->Heights()[static_cast<std::size_t>((195 - kY0) * kView + (190 - kX0))], 5 + 128);
    // View cell (k, b) lands on (W/2 - 1 - b + k, b + k) and the pixel below it.
    const std::int32_t k = 190 - kX0, b = 195 - kY0;
    EXPECT_EQ(Turned(*radar, kSide / 2 - 1 - b + k, b + k), ViewAt(*radar, 190, 195));
    EXPECT_EQ(Turned(*radar, kSide / 2 - 1 - b + k, b + k + 1), ViewAt(*radar, 190, 195));
    // The ring of the frame is not the map window: it keeps its colour; the corners stay empty.
    const std::uint16_t ring = Turned(*radar, kSide / 2, 1);
    // View cell (1, 0) would land on (32, 1), the very pixel read as the ring, so a map drawn over
    // the frame would show up here.
    EXPECT_NE(ring, ViewAt(*radar, kX0 + 1, kY0));
    EXPECT_EQ(Turned(*radar, 0, 0), 0);
    EXPECT_FALSE(radar->HitTest(0, 0));
    EXPECT_TRUE(radar->HitTest(kSide / 2, kSide / 2));

    // Both ways of reaching the radar must be cleared along with it, or they would point to a
    // deleted window.
    DeleteGump(radar);
    EXPECT_EQ(PlayerRadar(), nullptr);
    EXPECT_EQ(CGumpManager::radarGump, nullptr);
}

TEST_F(RadarGumpTest, StaticsAndObjectsShowWhereTheyStandNoLowerThanWhatIsDrawn) {
    datagen::MapDescription map;
    // A strip of land 1 at height 5. The statics and objects placed on it stand below, level with
    // or above that height.
    for (std::int32_t x = 190; x < 200; ++x) map.SetCell(x, 190, 1, 5);
    map.AddStatic({192, 190, 3, 50, 0});  // below the land: hidden
    map.AddStatic({193, 190, 5, 51, 0});  // level with it: shown
    map.AddStatic({194, 190, 9, 52, 33});
    map.AddStatic({195, 190, 9, 53, 2000});  // a hue past 1024 is none
    WriteWorld(map);
    Stand(kPlayerX, kPlayerY);
    // The last argument is the height: 20 is above the land at 5 and shows, while 0 on the next
    // cell is hidden. The mobile also stands at 0, but off the strip, where the land is no higher.
    Move(0x40000100, 0x0EED, 196, 190, 20);
    Move(0x40000101, 0x0EEE, 197, 190, 0);  // below the land
    Move(0x00000200, 0x0190, 205, 206, 0);  // a mobile
    CRadarGump* radar = Open();
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(ViewAt(*radar, 192, 190), Expected(m_colours[1]));
    EXPECT_EQ(ViewAt(*radar, 193, 190), ItemExpected(51));
    EXPECT_EQ(ViewAt(*radar, 194, 190), ItemExpected(52, 33));
    // Makes sure that hue 33 really changes the colour; otherwise the check before it would also
    // pass with the hue ignored.
    EXPECT_NE(ItemExpected(52, 33), ItemExpected(52));
    // Compared with the colour without a hue, since 2000 is out of range.
    EXPECT_EQ(ViewAt(*radar, 195, 190), ItemExpected(53));
    EXPECT_EQ(ViewAt(*radar, 196, 190), ItemExpected(0x0EED));
    EXPECT_EQ(ViewAt(*radar, 197, 190), Expected(m_colours[1]));
    EXPECT_EQ(ViewAt(*radar, 205, 206), ItemExpected(0x0190));
}

// The main part is 5120 cells wide. Land west of x = 0 is taken from its eastern end, while the
// dungeon part beyond 5120 shows a grey placeholder where the view reaches back over the border.
TEST_F(RadarGumpTest, TheMainPartWrapsItsLandButNotItsStaticsAndTheDungeonPartIsGreyWestOfIt) {
    datagen::MapDescription map;
    map.SetCell(5107, 200, 9, 0);
    map.AddStatic({5107, 201, 0, 60, 0});
    map.AddStatic({2, 201, 0, 61, 0});
    map.SetCell(5125, 200, 11, 0);
    WriteWorld(map);
    Stand(3, kPlayerY);
    CRadarGump* radar = Open();
    ASSERT_NE(radar, nullptr);
    // The player at 3 puts the left edge at 3 - 16 = -13, which wraps to 5120 - 13 = 5107, the
    // cell given land 9 above.
    const std::int32_t x0 = 3 - kView / 2;
    EXPECT_EQ(ViewAt(*radar, -13, 200, x0), Expected(m_colours[9]));
    EXPECT_EQ(ViewAt(*radar, -13, 201, x0), Expected(m_colours[0])) << "statics do not wrap";
    EXPECT_EQ(ViewAt(*radar, 2, 201, x0), ItemExpected(61));

    Stand(5130, kPlayerY);
    // The player has moved without the clock advancing, so the new picture is asked for directly.
    radar->Render();
    // The left edge is now 5130 - 16 = 5114. Columns 5114 to 5119 lie west of the border and are
    // grey, and 5125 shows its own land.
    const std::int32_t dx0 = 5130 - kView / 2;
    EXPECT_EQ(ViewAt(*radar, 5119, 200, dx0), Expected(kRadarPlaceholder555));
    EXPECT_EQ(ViewAt(*radar, 5125, 200, dx0), Expected(m_colours[11]));
}

TEST_F(RadarGumpTest, TheLightDarkensTheViewUnlessThePersonalLightMatchesItOrThePlayerIsAGhost) {
    WriteWorld(datagen::MapDescription{});
    struct Case {
        std::int32_t global, personal;
        std::uint16_t body;
        std::int32_t light;
    };
    // The last number is the light expected. Global 10 with no personal light darkens by 10, and
    // 40 is capped at 31. A personal light that equals the global one (6 and 6) or exceeds it (9
    // over 3) leaves the view undarkened, and so does body 402, the ghost.
    for (const Case& c : {Case{10, 0, 400, 10}, Case{6, 6, 400, 0}, Case{12, 0, 402, 0}, Case{40, 0, 400, 31},
                          Case{3, 9, 400, 0}}) {
        Stand(kPlayerX, kPlayerY, c.body);
        TheLightLevels() = LightLevels{c.global, c.personal};
        // The first case opens the radar and the later ones reuse it, so each must render again to
        // pick up its light.
        CRadarGump* radar = PlayerRadar() != nullptr ? PlayerRadar() : Open();
        ASSERT_NE(radar, nullptr);
        radar->Render();
        EXPECT_EQ(ViewAt(*radar, 190, 190), Expected(m_colours[0], c.light))
            << c.global << " " << c.personal << " " << c.body;
    }
}

// Twelve frames cover one full cycle of ten and the start of the next. The dot is a single pixel
// at the middle of the window, and it changes without a new render.
TEST_F(RadarGumpTest, TheDotShowsWhiteForFiveFramesAndTheMapForFive) {
    WriteWorld(datagen::MapDescription{});
    Stand(kPlayerX, kPlayerY);
    CRadarGump* radar = Open();
    ASSERT_NE(radar, nullptr);
    const std::uint16_t white = GraphicManager::SurfaceIs565() ? 0xFFFF : 0x7FFF;
    // The map's colour under the dot, kept so that it can be put back. It must not be 0, which
    // would mean that nothing had been drawn there.
    const std::uint16_t map = radar->m_dot.savedPixel;
    EXPECT_NE(map, 0);
    std::vector<bool> shown;
    for (int frame = 0; frame < 12; ++frame) {
        CGumpManager::Update();  // the radar's update (no render yet) and the dot
        shown.push_back(Turned(*radar, kSide / 2, kSide / 2) == white);
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true, false, false, false, false, false, true, true,
                                        true}));
    // The clock has not moved, so the render made on opening is still the only one.
    EXPECT_EQ(radar->RenderCount(), 1u);
}

TEST_F(RadarGumpTest, ItRendersEvery500MsAndOnceForAllTheRendersAskedInAFrame) {
    WriteWorld(datagen::MapDescription{});
    Stand(kPlayerX, kPlayerY);
    CRadarGump* radar = Open();
    ASSERT_NE(radar, nullptr);
    // One millisecond short of the interval must not render; the next one completes 500 and does.
    m_ticks.advance(499);
    radar->Update();
    EXPECT_EQ(radar->RenderCount(), 1u);
    m_ticks.advance(1);
    radar->Update();
    EXPECT_EQ(radar->RenderCount(), 2u);

    // Light, blocks and placements within one frame: one render before it is drawn.
    ItemWindowWorldServices services;
    // Each request only marks the radar, so 200 of them still cost a single render at the next
    // update.
    for (int i = 0; i < 200; ++i) services.RedrawRadar();
    EXPECT_EQ(radar->RenderCount(), 2u);
    EXPECT_TRUE(radar->RenderPending());
    CGumpManager::Update();
    EXPECT_EQ(radar->RenderCount(), 3u);
    EXPECT_FALSE(radar->RenderPending());
    // Asked for after the update: the frame's drawing makes it.
    services.RedrawRadar();
    // A pending request is met on drawing too, so a change made after the update is not shown a
    // frame late. The second Draw finds nothing pending and renders nothing.
    radar->Draw({0, 0, 640, 480});
    EXPECT_EQ(radar->RenderCount(), 4u);
    radar->Draw({0, 0, 640, 480});
    EXPECT_EQ(radar->RenderCount(), 4u);

    DeleteGump(radar);
    services.RedrawRadar();  // no radar: nothing to ask
}

TEST_F(RadarGumpTest, ADragMovesItWithin160PixelsOfTheEdgesAndARightClickClosesIt) {
    // A window of 256 is larger than the 160 pixels that must stay on screen, so it can pass
    // beyond the left and top edges.
    WriteArt(256);
    WriteWorld(datagen::MapDescription{});
    Stand(kPlayerX, kPlayerY);
    CRadarGump* radar = Open();
    ASSERT_NE(radar, nullptr);
    radar->HandleLButtonDown(100, 100);
    // The window already follows the mouse by these 2 pixels, but m_held is set only once the
    // movement goes beyond 4.
    radar->HandleMouseDrag(102, 101);  // within 4 pixels: still a press
    EXPECT_FALSE(radar->m_held);
    EXPECT_EQ(radar->m_x, 2);
    radar->HandleMouseDrag(100 - 1000, 100 - 1000);
    EXPECT_TRUE(radar->m_held);
    // At the far left and top 160 of the 256 pixels stay visible, so the position is -96 on both
    // axes. At the other end the limits are 640 - 160 = 480 and 480 - 160 = 320.
    EXPECT_EQ((std::pair{radar->m_x, radar->m_y}), (std::pair{160 - 256, 160 - 256}));
    radar->HandleMouseDrag(100 + 2000, 100 + 2000);
    EXPECT_EQ((std::pair{radar->m_x, radar->m_y}), (std::pair{640 - 160, 480 - 160}));
    radar->HandleLButtonUp(0, 0);
    EXPECT_FALSE(radar->m_held);
    EXPECT_EQ(radar->m_clickState, 0);

    // A double click does nothing; a press held past the double-click time starts the drag.
    radar->HandleLButtonDown(10, 10);
    radar->HandleLButtonUp(10, 10);
    // The clock has not moved since the first press, so this one counts as the second of a double
    // click.
    radar->HandleLButtonDown(10, 10);
    EXPECT_EQ(radar->m_clickState, 2);
    radar->HandleLButtonUp(10, 10);
    EXPECT_EQ(radar->m_clickState, 0);
    radar->HandleLButtonDown(10, 10);
    // The mouse stays still here; the time alone, checked by the tick, turns the press into a
    // hold.
    m_ticks.advance(MouseManager::GetDoubleClickTime() + 1);
    radar->HandleMouseTick();
    EXPECT_TRUE(radar->m_held);
    radar->HandleLButtonUp(10, 10);

    radar->HandleRButtonUp(10, 10);
    EXPECT_EQ(PlayerRadar(), nullptr);
    // The radar was the only window, so the manager's list must now be empty.
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
}

TEST_F(RadarGumpTest, WithoutItsColourFileItWarnsAndDrawsTheGreyAndObjectsOfColourZero) {
    std::filesystem::remove(m_install.path("radarcol.mul"));
    WriteWorld(datagen::MapDescription{});
    Stand(kPlayerX, kPlayerY);
    Move(0x40000100, 0x0EED, 196, 190, 20);
    // Started before the radar opens, because the warning comes from its constructor.
    LogCapture log;
    CRadarGump* radar = Open();
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(log.count("CRadarGump::CRadarGump: cannot open file", LogCapture::Kind::Warning), 1);
    // Without the file the colours are all 0, so the land renders as colour 0.
    EXPECT_EQ(ViewAt(*radar, 190, 190), Expected(0));
    EXPECT_EQ(ViewAt(*radar, 196, 190), 1);  // colour 0 with bit 0 set

    // A short file keeps what it holds.
    std::vector<std::uint8_t> part = datagen::EncodeRadarColours(m_colours);
    // A hundred bytes hold 50 colours of two bytes each: entry 0 is kept, while entry 60 lies past
    // the end and must read as 0.
    part.resize(100);
    m_install.writeFile("radarcol.mul", part);
    RestartCache();
    log.clear();
    // Form 5010 is asked for again while a radar of that form is open, and 5011 comes up. The
    // earlier pointer is overwritten because its window is gone.
    radar = Open();  // the second form replaces the first
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(radar->m_artId, 5011);
    EXPECT_EQ(log.warnings(), 1);
    EXPECT_EQ(radar->m_colors[0], m_colours[0]);
    EXPECT_EQ(radar->m_colors[60], 0);
}

TEST_F(RadarGumpTest, TheDesktopRecordKeepsItsPlaceAndForm) {
    WriteWorld(datagen::MapDescription{});
    Stand(kPlayerX, kPlayerY);
    for (const std::int32_t kind : {5010, 5011}) {
        // With a radar still open, Open would switch to the other form instead of giving the one
        // asked for.
        CGumpManager::CloseAllGumps();
        CRadarGump* radar = Open(kind);
        ASSERT_NE(radar, nullptr);
        radar->Move(120, 40, false);
        const DesktopFile file = CollectDesktop();
        const DesktopRecord* rec = nullptr;
        for (const DesktopRecord& r : file.records)
            if (r.type == DesktopType::Radar) rec = &r;
        ASSERT_NE(rec, nullptr);
        // The record's value tells the forms apart: 1 for 5010 and 0 for 5011.
        EXPECT_EQ((std::vector<std::int32_t>{rec->x, rec->y, rec->value}),
                  (std::vector<std::int32_t>{120, 40, kind == 5010 ? 1 : 0}));
    }
}

TEST_F(RadarGumpTest, TheSavedDesktopOpensTheSameFormAtTheSamePlace) {
    WriteWorld(datagen::MapDescription{});
    Stand(kPlayerX, kPlayerY);
    // Saving and restoring are run as for a character in the game, so a player serial, a character
    // slot and the in-game flag are set first.
    Connections::Append(nullptr).playerSerial = 1;
    const auto slot = LoginState().characterSlot;
    LoginState().characterSlot = 1;
    GetLoginLink().inGame = true;
    for (const std::int32_t kind : {5011, 5010}) {
        CGumpManager::CloseAllGumps();
        CRadarGump* radar = Open(kind);
        ASSERT_NE(radar, nullptr);
        radar->Move(200, 90, false);
        ASSERT_TRUE(SaveDesktopFile());
        // Closed after saving, so that a radar found later can only have come from the restore.
        CGumpManager::CloseAllGumps();
        ASSERT_EQ(PlayerRadar(), nullptr);
        RestoreDesktopFile();
        ASSERT_NE(PlayerRadar(), nullptr) << kind;
        EXPECT_EQ((std::vector<std::int32_t>{PlayerRadar()->m_artId, PlayerRadar()->m_x, PlayerRadar()->m_y}),
                  (std::vector<std::int32_t>{kind, 200, 90}));
    }
    // The restore, the login link and the character slot are shared with other tests, so they are
    // put back before leaving.
    TheDesktopRestore().Load({}, false, 0, false, 0);
    GetLoginLink().inGame = false;
    LoginState().characterSlot = slot;
    Connections::shutdown();
}

TEST_F(RadarGumpTest, LeavesAPictureOfTheSampleWorld) {
    // Replaces the 64 pixel frame of SetUp with the sample art, whose view is 128 cells wide. The
    // cache restart has to follow both the art and the map.
    datagen::WriteSampleGumpArt(m_install);
    datagen::WriteMap(m_install, datagen::SceneMap());
    RestartCache();
    Stand(datagen::world::SceneX(20), datagen::world::kSceneY + 20);
    Move(0x40000100, 0x0EED, datagen::world::SceneX(12), datagen::world::kSceneY + 14, 30);
    Move(0x00000200, 0x0190, datagen::world::SceneX(26), datagen::world::kSceneY + 22, 30);
    CRadarGump* radar = Open();
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(radar->ViewWidth(), 128);
    PixelBlock& frame = *radar->m_frames[0];
    // The picture must be written in the surface's own format, or its colour bits would be split
    // in the wrong places.
    const plat::PixelFormat format =
        GraphicManager::SurfaceIs565() ? plat::PixelFormat::RGB565 : plat::PixelFormat::RGB555;
    EXPECT_TRUE(velmor::harness::writePng(
                    velmor::harness::frameDumpPath("radar_window"),
                    plat::Surface16{frame.width, frame.height, frame.width, frame.pixels}, format)
                    .ok());
}

}  // namespace
