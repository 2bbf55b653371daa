// Over the test shard: the skills list opens the asked-for skills window, a skill is dragged
// into a new group that is then renamed, a lock is set and a skill used; a map item's window
// opened by 0x90 asks to edit, is granted, takes two points and has a pin dragged; the radar
// opened by the server shows the world it sent and darkens at once with the server's light. The
// shard checks the client's bytes exactly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/Clock.h"
#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/gumps/CourseGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/RadarGump.h"
#include "shared/base/gumps/SkillGump.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/ClientSendService.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/resources/SkillData.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/StandInGumps.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/Lighting.h"
#include "shared/base/world/objects.h"
#include "support/ClientFixture.h"
#include "support/LoginAnswers.h"
#include "support/PacketRecorder.h"
#include "support/ShardSteps.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Multimap.h"
#include "support/datagen/RadarColors.h"
#include "support/datagen/Skills.h"
#include "support/datagen/TileData.h"
#include "support/testshard/TestShard.h"
#include "support/testshard/WorldPackets.h"

namespace {
using Clock = std::chrono::steady_clock;
using testshard::Wire;
using Bytes = std::vector<std::uint8_t>;
// A bound on waits that end as soon as their condition holds: long enough for a loaded
// machine under the sanitizers.
constexpr int kTimeoutMs = 30000;
const LoginScrambleKeys kKeys = testsupport::kShardKeys;
constexpr std::uint32_t kMap = 0x40000030, kBox = 0x40000031, kMobile = 0x200;

class SkillsAndMapsOverShard : public ClientFixture {
protected:
    // The order matters: the data files are written before the cache and the managers start and
    // read them, and the shard is listening before a test calls Connect. A failed shard start ends
    // the setup there.
    void SetUp() override {
        ClientFixture::SetUp();
        datagen::WriteSampleFonts(install);
        datagen::WriteSkills(install, {{1, "Alchemy"}, {0, "Anatomy"}, {3, "Camping"}, {0, "Zither"}});
        datagen::WriteSampleMultimap(install);
        datagen::WriteSampleRadarColours(install);
        std::vector<datagen::Item> arts = datagen::CourseMapArtItems();
        // Art 5010 is the picture that the radar test's 0x24 packet names.
        arts.push_back(datagen::GumpArtItem(5010, datagen::RadarFrameShape(64, datagen::kRadarFrameColour)));
        datagen::WriteGumpArt(install, arts);
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        ASSERT_TRUE(m_shard.Start().ok());
        StartApp();
        CDHDCache::shutdown();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        FontManager::startup();
        RegisterHandlers();
        // These two are set after RegisterHandlers so that the test's own answers are the ones in
        // place. They carry the login from the server list to the character without a user.
        SetPacketHandler(PacketId::ServerList, testsupport::AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, testsupport::AnswerCharacterList);
        ServiceHub().objects = &ObjectManagerService();
        // This pointer and the three after it lead to members of the fixture, so TearDown clears
        // them before those members are destroyed.
        ServiceHub().sends = &m_sends;
        ServiceHub().app = &m_app;
        ServiceHub().world = &m_world;
        ServiceHub().gameWindows = &m_windows;
        CObjectManager::LoadTileData();
        CGumpManager::startup();
        RegisterItemWindows();
        RegisterStandInGumps();
        MouseManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        ResetSkillTables();
        SkillGroups() = DefaultSkillGroups();
        GetLoginLink().accountName = "tester";
        GetLoginLink().accountPassword = "secret";
    }
    // The shard is stopped and joined first, so that its thread no longer runs while the services
    // and tables below are taken down.
    void TearDown() override {
        m_shard.Stop();
        (void)m_shard.Join();
        CGumpManager::shutdown();
        MouseManager::shutdown();
        FontManager::shutdown();
        ResetSkillTables();
        SkillGroups() = DefaultSkillGroups();
        SetSkillGumpRequested(false);
        TheLightLevels() = LightLevels{};
        ServiceHub().sends = nullptr;
        ServiceHub().app = nullptr;
        ServiceHub().world = nullptr;
        ServiceHub().gameWindows = nullptr;
        CObjectManager::shutdown();
        DrawManager::shutdown();
        CDHDCache::shutdown();
        ClientFixture::TearDown();
        GetNetSettings() = NetSettings{};
    }
    // Only starts the login. The rest of it happens while PollUntil runs the connections, so a
    // test has to poll before it can expect a player.
    void Connect() {
        auto login = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = login;
        ASSERT_TRUE(login->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
        Connections::Append(login);
        login->Send(BuildAccountLoginPacket("tester", "secret", 0));
    }
    // Polls the connections until `done` holds or the shard gives up; false on a time-out.
    bool PollUntil(const std::function<bool()>& done) {
        // The limit is twice that of a single wait on the shard's side, so a stuck step normally
        // fails there first and ShardError can name it.
        return testsupport::PollUntil(m_shard, done, 2 * kTimeoutMs);
    }
    // Gives the text for a failed wait. It joins only a finished shard, because joining one that
    // still runs would block the test.
    std::string ShardError() {
        if (!m_shard.Finished()) return "the shard still waits";
        const velmor::Status result = m_shard.Join();
        return result.ok() ? std::string("the shard finished") : result.error().message;
    }
    // The double-click time passes after a press, so that the window's tick acts on it.
    void WaitDoubleClickTime() { clock.advance(MouseManager::GetDoubleClickTime() + 1); }

    testshard::TestShard m_shard{kKeys};
    ClientSendService m_sends;
    HandlerAppLink m_app;
    ItemWindowWorldServices m_world;
    ItemWindowGameWindows m_windows;
};

// Reads packets until one has the id in the first two hex digits, passing over others such as
// those the client sends on its own. It gives up after 16 packets without a match. The first
// packet with that id must equal the whole string; it is not skipped if it differs, so a wrong
// byte is an error and not a longer wait.
velmor::Status ExpectExactly(testshard::ShardPeer& game, const std::string& hex) {
    const auto id = static_cast<std::uint8_t>(std::stoi(hex.substr(0, 2), nullptr, 16));
    Bytes got;
    for (int skipped = 0; got.empty() || got[0] != id; ++skipped) {
        if (skipped == 16) return velmor::MakeError("no packet " + hex.substr(0, 2) + " among the client's");
        got = TRY(game.ExpectPacket(kTimeoutMs));
    }
    if (testsupport::HexBytes(got) != hex)
        return velmor::MakeError("got " + testsupport::HexBytes(got) + ", expected " + hex);
    return {};
}

// Runs on the shard's thread and waits for the test's thread to raise the stage. Comparing with
// "less than" means a stage that has already been passed still counts as reached. It measures real
// time, not the fixture's clock that WaitDoubleClickTime moves by hand.
velmor::Status WaitFor(const std::atomic<int>& stage, int wanted) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (stage < wanted) {
        if (Clock::now() > deadline)
            return velmor::MakeError("the client never reached stage " + std::to_string(wanted));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

// Joins the login confirmation and the given packets into one run of bytes for a single Send. The
// confirmation comes first and places the player at (kWorldX, kWorldY), from which the tests
// measure their objects.
Bytes World(const std::vector<Bytes>& packets) {
    testshard::LoginConfirm confirm;
    confirm.serial = testshard::kWorldPlayer;
    confirm.place = {testshard::kWorldX, testshard::kWorldY, 0, 2};
    Bytes world = testshard::LoginConfirmPacket(confirm);
    for (const Bytes& p : packets) world.insert(world.end(), p.begin(), p.end());
    return world;
}

// Looks only at the window's direct children and needs the exact position. It returns null when no
// button stands there, so callers check before pressing.
CButtonGump* ButtonAt(CGump& window, std::int32_t x, std::int32_t y) {
    for (CGump* c = window.m_firstChild; c != nullptr; c = c->m_next)
        if (auto* b = dynamic_cast<CButtonGump*>(c); b != nullptr && b->m_x == x && b->m_y == y) return b;
    return nullptr;
}

// Runs the button's callback directly, without any mouse events, so the press and double-click
// handling plays no part.
void Press(CButtonGump& button) {
    button.m_callback(button);
}
}  // namespace

TEST_F(SkillsAndMapsOverShard, TheSkillsListOpensTheWindowWhoseDragRenameLockAndUseReachTheShard) {
    std::atomic<int> stage{0};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        testshard::LoginScript script;
        script.timeoutMs = kTimeoutMs;
        auto game = TRY(testshard::RunLoginScript(shard, script));
        TRY(game->Expect(0x5D, kTimeoutMs));
        TRY(game->Send(World({})));
        TRY(WaitFor(stage, 1));  // the player asked for the skills window
        // In this full list the ids start at 1, so entry 1 lands in values[0], which the test
        // waits to become 523.
        TRY(game->Send(testshard::SkillListPacket(
            0, {{1, 523, 500, 0}, {2, 100, 90, 2}, {3, 250, 250, 1}, {4, 10, 10, 0}})));
        // Anatomy's lock goes from locked round to raise; Alchemy is used.
        TRY(ExpectExactly(*game, "3A0006000100"));
        // Packet 0x12, length 8, type 0x24, then the text "0 0" and its closing zero; the first 0
        // is Alchemy's number.
        TRY(ExpectExactly(*game, "1200082430203000"));
        // A single update, marked 0xFF, counts skills from 0: id 1 changes values[1], Anatomy, and
        // not Alchemy.
        TRY(game->Send(testshard::SkillListPacket(0xFF, {{1, 101, 91, 0}})));
        TRY(WaitFor(stage, 2));
        return {};
    });
    Connect();
    ASSERT_TRUE(PollUntil([&] { return ThePlayer() != nullptr; })) << ShardError();
    // The request is marked before stage 1 lets the shard send the list. The arriving list opens
    // the window and uses the mark up, as checked below.
    SetSkillGumpRequested(true);
    stage = 1;

    ASSERT_TRUE(PollUntil([&] { return PlayerSkillGump() != nullptr && Skills().values[0] == 523; }))
        << ShardError();
    CSkillGump& skills = *PlayerSkillGump();
    EXPECT_FALSE(IsSkillGumpRequested());
    EXPECT_EQ(skills.ShownValue(2), 250);
    // The total adds the third number of each entry, 500 + 90 + 250 + 10 = 850. The second numbers
    // would give 883.
    EXPECT_EQ(skills.Total(), 850);

    // Gives a point inside a visible row. Rows are 17 high and start 2 below the list's top, and
    // the point lies 8 into the row: row 0 is at top + 10, row 1 at top + 27. Its x is clear of
    // the expander, which is clicked 4 from the left edge.
    auto line = [&](int visible) {
        return std::pair{skills.m_listLeft + 26, skills.m_listTop + 2 + 17 * visible + 8};
    };
    auto click = [&](std::pair<int, int> at) {
        skills.HandleLButtonDown(at.first, at.second);
        skills.HandleLButtonUp(at.first, at.second);
    };
    // A new group, then group 0 opened by its expander.
    CButtonGump* newGroup = ButtonAt(skills, 60, skills.m_height - 56);
    ASSERT_NE(newGroup, nullptr);
    Press(*newGroup);
    ASSERT_EQ(SkillGroups().count, 2);
    // The list shows the new group first: one line up, group 0 is first again.
    CButtonGump* up = ButtonAt(skills, 294, 56);
    ASSERT_NE(up, nullptr);
    Press(*up);
    click({skills.m_listLeft + 4, line(0).second});
    ASSERT_EQ(skills.m_list.lineCount, 6);  // two headers and four skills

    // Alchemy (the first skill line) dragged onto the new group's header.
    skills.HandleLButtonDown(line(1).first, line(1).second);
    skills.HandleMouseDrag(line(5).first, line(5).second);
    ASSERT_TRUE(skills.m_dragMode);
    skills.HandleLButtonUp(line(5).first, line(5).second);
    EXPECT_EQ(SkillGroups().groupOf[0], 1);
    // The skill left an expanded group for a collapsed one, so one line is gone and the new
    // group's header moves up to row 4.
    EXPECT_EQ(skills.m_list.lineCount, 5);

    // Renamed: selected, then edited, and Enter.
    WaitDoubleClickTime();
    skills.HandleMouseTick();
    // The first click only selects the group; the next one, on the group already selected, opens
    // its name for editing. The double-click time runs out between them so that they stay two
    // single clicks.
    click(line(4));
    ASSERT_EQ(skills.m_selectedGroup, 1);
    WaitDoubleClickTime();
    skills.HandleMouseTick();
    click(line(4));
    ASSERT_TRUE(skills.m_editingName);
    skills.m_nameEntry->m_text = "Brewing";
    skills.HandleEnter();
    EXPECT_EQ(SkillGroups().names[1], "Brewing");

    // Anatomy's lock button, then Alchemy's use button (in the collapsed group: opened first).
    skills.LockClicked(1);
    // Toggling the list itself does not touch the window's buttons, so RedrawList has to follow
    // before the row's use button can be found.
    skills.m_list.Toggle(1);
    skills.RedrawList();
    CButtonGump* use = nullptr;
    // A use button is known by its column, 8 from the list's left edge, and by its value, the
    // skill number 0.
    for (CGump* c = skills.m_firstChild; c != nullptr; c = c->m_next)
        if (auto* b = dynamic_cast<CButtonGump*>(c);
            b != nullptr && b->m_x == skills.m_listLeft + 8 && b->m_value == 0)
            use = b;
    ASSERT_NE(use, nullptr);
    Press(*use);
    EXPECT_EQ(LastSkillUsed(), 0);

    ASSERT_TRUE(PollUntil([&] { return Skills().values[1] == 101; })) << ShardError();
    EXPECT_EQ(Skills().locks[1], 0);
    // Raised before the join, because the script is still waiting for this stage and Join would
    // otherwise sit until that wait timed out.
    stage = 2;
    const velmor::Status result = m_shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;
}

TEST_F(SkillsAndMapsOverShard, AMapWindowAsksToEditTakesPointsAndAPinDragByteForByte) {
    std::atomic<int> stage{0};
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        testshard::LoginScript script;
        script.timeoutMs = kTimeoutMs;
        auto game = TRY(testshard::RunLoginScript(shard, script));
        TRY(game->Expect(0x5D, kTimeoutMs));
        TRY(game->Send(
            World({testshard::WorldItemPacket({.serial = kMap,
                                               .graphic = static_cast<std::uint16_t>(datagen::sample::kMap),
                                               .place = {testshard::kWorldX, testshard::kWorldY, 0, 0}}),
                   testshard::MapDisplayPacket(kMap, 5021, {0, 0, 5120, 4096, 200, 100})})));
        // The coordinates are window positions less the map area's corner at (24, 31). This
        // request carries window position (0, 0), so it sends -24 and -31, written FFE8 and FFE1.
        // For the point (50, 50) further down it is 26 and 19, written 001A and 0013.
        TRY(ExpectExactly(*game, "56400000300600FFE8FFE1"));          // asks to edit
        TRY(game->Send(testshard::MapPlotPacket(kMap, 7, 1, 0, 0)));  // granted
        TRY(ExpectExactly(*game, "56400000300100001A0013"));          // (50, 50) appended
        TRY(ExpectExactly(*game, "5640000030010000760031"));          // (142, 80) appended
        // Action 3 moves a pin, and the byte after it is the pin's index, 0. The new place is (64
        // - 24, 70 - 31) = (40, 39), written 0028 and 0027.
        TRY(ExpectExactly(*game, "5640000030030000280027"));          // the first pin dragged to (64, 70)
        // The server's own edit: a third point appended.
        TRY(game->Send(testshard::MapPlotPacket(kMap, 1, 2, 150, 10)));
        TRY(WaitFor(stage, 1));
        // Closing the window ends the edit.
        TRY(ExpectExactly(*game, "56400000300600FFE8FFE1"));
        return {};
    });
    Connect();

    CMapObj* map = nullptr;
    // The item is looked up again on each poll, since it exists only once its packet has been
    // handled. The cast of a null result stays null, so the window is asked for only when the item
    // is there.
    ASSERT_TRUE(PollUntil([&] {
        map = dynamic_cast<CMapObj*>(CObjectManager::FindObj(kMap));
        return map != nullptr && CourseGumpOf(*map) != nullptr;
    })) << ShardError();
    CCourseGump& course = *CourseGumpOf(*map);
    ASSERT_NE(course.m_editButton, nullptr);
    Press(*course.m_editButton);
    // The press only sends the request. The window becomes editable when the shard's answer
    // arrives, so clicks made before this wait would not set points.
    ASSERT_TRUE(PollUntil([&] { return course.m_editable; })) << ShardError();

    // A click becomes a point only at the tick after the double-click time has passed, so each one
    // is given its own wait before the next.
    for (auto [x, y] : {std::pair{50, 50}, {142, 80}}) {
        course.HandleLButtonDown(x, y);
        course.HandleLButtonUp(x, y);
        WaitDoubleClickTime();
        course.HandleMouseTick();
    }
    ASSERT_EQ(map->m_course.size(), 2u);
    // The press is one pixel below the pin at (50, 50) and still takes hold of it. That offset is
    // not kept: the pin ends exactly where the mouse is released, at (64, 70).
    course.HandleLButtonDown(50, 51);
    course.HandleMouseDrag(58, 60);
    ASSERT_TRUE(course.m_dragging);
    course.HandleMouseDrag(64, 70);
    course.HandleLButtonUp(64, 70);
    ASSERT_TRUE(PollUntil([&] { return map->m_course.size() == 3; })) << ShardError();
    // The course holds window coordinates. The client's own pin is stored as dropped, while the
    // server's 150 is measured from the map area and has kAreaLeft added.
    EXPECT_EQ((std::vector<std::int32_t>{map->m_course[0].x, map->m_course[0].y, map->m_course[2].x}),
              (std::vector<std::int32_t>{64, 70, 150 + CCourseGump::kAreaLeft}));
    // The stage is raised before the window is closed, since the script looks for the closing
    // packet only after it. The reference to the window must not be used once DeleteGump has run.
    stage = 1;
    DeleteGump(&course);
    PollUntil([] { return false; });  // sends what the window's end queued until the shard is done
    const velmor::Status result = m_shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;
}

TEST_F(SkillsAndMapsOverShard, TheServersRadarShowsItsItemsAndMobilesAndDarkensAtOnceWithItsLight) {
    std::atomic<int> stage{0};
    constexpr std::uint16_t kBoxGraphic = 0x0E75, kMobileBody = 0x0190;
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        testshard::LoginScript script;
        script.timeoutMs = kTimeoutMs;
        auto game = TRY(testshard::RunLoginScript(shard, script));
        TRY(game->Expect(0x5D, kTimeoutMs));
        // One batch puts a box 3 right and 2 below the player and a mobile 4 left and 5 below, and
        // ends with the 0x24 packet that opens the radar with art 5010.
        TRY(game->Send(World(
            {testshard::WorldItemPacket({.serial = kBox,
                                         .graphic = kBoxGraphic,
                                         .place = {testshard::kWorldX + 3, testshard::kWorldY + 2, 0, 0}}),
             testshard::MobileIncomingPacket(
                 {.serial = kMobile,
                  .body = kMobileBody,
                  .place = {testshard::kWorldX - 4, testshard::kWorldY + 5, 0, 0}},
                 {}),
             Wire(0x24, false).u32(1).u16(5010).done()})));
        TRY(WaitFor(stage, 1));
        TRY(game->Send(testshard::GlobalLightPacket(20)));
        TRY(WaitFor(stage, 2));
        return {};
    });
    Connect();
    ASSERT_TRUE(PollUntil([&] {
        return PlayerRadar() != nullptr && CObjectManager::FindObj(kMobile) != nullptr;
    })) << ShardError();
    CRadarGump& radar = *PlayerRadar();
    EXPECT_EQ(radar.m_artId, 5010);
    radar.Render();  // the world as it stands now
    const bool use565 = GraphicManager::SurfaceIs565();
    const std::vector<std::uint16_t> colours = datagen::SampleRadarColours();
    // The view has one pixel for each tile with the player in its middle, so its top left tile is
    // the player's place less half the width and height. The lambda turns a world tile into a
    // row-by-row index from there.
    const std::int32_t x0 = testshard::kWorldX - radar.ViewWidth() / 2;
    const std::int32_t y0 = testshard::kWorldY - radar.ViewHeight() / 2;
    auto at = [&](std::int32_t x, std::int32_t y) {
        return radar.View()[static_cast<std::size_t>((y - y0) * radar.ViewWidth() + (x - x0))];
    };
    // The expected pixel comes from the client's own colour functions. The test therefore checks
    // that the right tile shows the right graphic at the right light, not the colour arithmetic
    // itself.
    auto item = [&](std::uint16_t graphic, std::int32_t light) {
        return RadarPixel(RadarItemColour(colours, RemapDisplayGraphic(graphic), 0, std::span(g_hueTable)),
                          light, use565);
    };
    EXPECT_EQ(at(testshard::kWorldX + 3, testshard::kWorldY + 2), item(kBoxGraphic, 0));
    EXPECT_EQ(at(testshard::kWorldX - 4, testshard::kWorldY + 5), item(kMobileBody, 0));
    const std::uint32_t renders = radar.RenderCount();

    stage = 1;
    // The light packet only marks the radar for drawing. The next Update draws it once, which the
    // count of renders confirms, and the box's pixel then has light 20.
    ASSERT_TRUE(PollUntil([&] { return radar.RenderPending(); })) << ShardError();
    CGumpManager::Update();  // the frame's update, before it is drawn
    EXPECT_EQ(radar.RenderCount(), renders + 1);
    EXPECT_EQ(at(testshard::kWorldX + 3, testshard::kWorldY + 2), item(kBoxGraphic, 20));
    stage = 2;
    const velmor::Status result = m_shard.Join();
    EXPECT_TRUE(result.ok()) << result.error().message;
}
