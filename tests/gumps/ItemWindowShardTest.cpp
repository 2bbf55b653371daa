// Over the test shard: the server opens the backpack and a pouch in it, the pointer lifts an
// item out of the backpack window and drops it into the pouch's window, the paperdoll opened
// by 0x88 wears a shirt lifted from the backpack, four coins are typed into the amount chooser
// and dropped onto the backpack the paperdoll shows, the paperdoll's status button opens the
// status window that 0x11 fills and 0xA1 changes, the combatant's bar opens on 0xAA and goes
// with its mobile; the shard checks the client's bytes exactly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/gumps/ContainerGump.h"
#include "shared/base/gumps/DragGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/PaperdollGump.h"
#include "shared/base/gumps/StackGump.h"
#include "shared/base/gumps/StatusGump.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/ClientSendService.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/StandInGumps.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/objects.h"
#include "support/ClientFixture.h"
#include "support/LoginAnswers.h"
#include "support/PacketRecorder.h"
#include "support/ShardSteps.h"
#include "support/datagen/Art.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/GumpArt.h"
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
// The client's settings and the test shard are given the same keys, since both ends must scramble
// alike for the login to be read.
const LoginScrambleKeys kKeys = testsupport::kShardKeys;
// These serials come back in the hex strings that the shard expects, so a change here has to be
// made there too.
constexpr std::uint32_t kPack = 0x40000020, kPouch = 0x40000021, kApple = 0x40000022;
constexpr std::uint32_t kMobile = 0x200;
constexpr std::uint32_t kShirt = 0x40000023, kCoins = 0x40000024, kWornPack = 0x40000025;
constexpr std::uint16_t kPouchGraphic = 3702, kShirtGraphic = 5399, kShirtAnimation = 100,
                        kPackAnimation = 200;

// With one colour everywhere, any point of a picture can be pressed without hitting a hole,
// provided the colour is not zero.
datagen::Picture Solid(std::int32_t w, std::int32_t h, std::uint16_t colour) {
    return {w, h, std::vector<std::uint16_t>(static_cast<std::size_t>(w * h), colour)};
}

// The leading zero byte is only what Wire needs to start; Contents drops it. What remains is a
// record of 19 bytes, and the amount is 1 unless a stack is wanted.
Bytes ContentRecord(std::uint32_t serial, std::uint16_t graphic, std::uint16_t x, std::uint16_t y,
                    std::uint32_t container, std::uint16_t amount = 1) {
    return Wire(0, false)
        .u32(serial)
        .u16(graphic)
        .u8(0)
        .u16(amount)
        .u16(x)
        .u16(y)
        .u32(container)
        .u16(0)
        .done();
}

// The records are added after the header is finished, so the length that Wire wrote is too small
// and is replaced at the end, high byte first. Four records of 19 bytes and a header of 5 make 81,
// or 00 51.
Bytes Contents(const std::vector<Bytes>& records) {
    Wire contents(0x3C, true);
    contents.u16(static_cast<std::uint16_t>(records.size()));
    Bytes packet = contents.done();
    for (const Bytes& r : records) packet.insert(packet.end(), r.begin() + 1, r.end());
    packet[1] = static_cast<std::uint8_t>(packet.size() >> 8);
    packet[2] = static_cast<std::uint8_t>(packet.size());
    return packet;
}

class ItemWindowsOverShard : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        std::vector<datagen::Item> art = datagen::SampleArtItems();
        // Item art is filed at 0x4000 plus the item's graphic. Every picture is filled completely,
        // so the test can compute its presses from the item's corner and be sure to meet the item.
        art.push_back({0x4000 + datagen::sample::kApple, datagen::EncodeRleArt(Solid(10, 10, 0x2222)), 0});
        art.push_back({0x4000 + kPouchGraphic, datagen::EncodeRleArt(Solid(30, 20, 0x3333)), 0});
        art.push_back({0x4000 + kShirtGraphic, datagen::EncodeRleArt(Solid(10, 10, 0x7C00)), 0});
        for (std::int32_t i = 0; i < 3; ++i)
            art.push_back(
                {0x4000 + datagen::sample::kGoldCoin + i, datagen::EncodeRleArt(Solid(8, 8, 0x4444)), 0});
        datagen::WriteArt(install, art);
        std::vector<datagen::Item> gumps = datagen::SampleGumpArtItems();
        // Gumps 60 and 61 are the windows that the shard names when it opens the backpack and the
        // pouch. Their sizes, 200 by 180 and 150 by 140, decide how the windows can be laid side
        // by side later.
        gumps.push_back(datagen::GumpArtItem(60, Solid(200, 180, 0x1111)));
        gumps.push_back(datagen::GumpArtItem(61, Solid(150, 140, 0x1111)));
        gumps.push_back(datagen::GumpArtItem(2000, Solid(262, 324, 0x0A0A)));
        gumps.push_back(datagen::GumpArtItem(2001, Solid(262, 324, 0x0B0B)));
        // The picture of a worn item is gump 50000 plus the animation number in its tile record,
        // so this number and the shirt's record below must agree.
        gumps.push_back(datagen::GumpArtItem(50000 + kShirtAnimation, Solid(40, 40, 0x7C00)));
        // The worn backpack covers doll pixels 78..107 x 89..118 (its art's 70..99 from the origin).
        datagen::Picture pack = Solid(100, 100, 0);
        // Everything outside this square stays zero, so only these 30 by 30 pixels can be hit. The
        // test later drops the coins at doll point (90, 100), inside the area named above.
        for (std::int32_t y = 70; y < 100; ++y)
            for (std::int32_t x = 70; x < 100; ++x)
                pack.pixels[static_cast<std::size_t>(y * 100 + x)] = 0x0D0D;
        gumps.push_back(datagen::GumpArtItem(50000 + kPackAnimation, pack));
        gumps.push_back(datagen::GumpArtItem(4200, Solid(40, 10, 0x0421)));
        gumps.push_back(datagen::GumpArtItem(2050, Solid(262, 150, 0x1111)));
        gumps.push_back(datagen::GumpArtItem(2051, Solid(150, 60, 0x2222)));
        gumps.push_back(datagen::GumpArtItem(2140, Solid(229, 60, 0x5555)));
        gumps.push_back(datagen::GumpArtItem(4201, Solid(34, 6, 0x0842)));
        datagen::WriteGumpArt(install, gumps);
        // The sample backpack is given the animation of the picture drawn above; without it the
        // paperdoll would have no backpack in that place to drop on.
        auto statics = datagen::SampleStaticTiles();
        for (datagen::StaticTileRecord& r : statics)
            if (r.tile == datagen::sample::kBackpack) r.animation = kPackAnimation;
        statics.push_back({kPouchGraphic, 0x200000, 1, 0, 0, 0, 0, 0, 2, "pouch"});
        // The 5 in the shirt's record is the layer that returns as the 05 in the client's wear
        // packet.
        statics.push_back({kShirtGraphic, 0x400000, 1, 5, 0, kShirtAnimation, 0, 0, 1, "shirt"});
        datagen::WriteTileData(install, datagen::SampleLandTiles(), statics);
        // Keys, address and time limit are set before the app starts and before the client
        // connects.
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = kKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = kTimeoutMs;
        ASSERT_TRUE(m_shard.Start().ok());
        StartApp();
        // The cache is taken down and started again, so that it runs with the settings given here
        // and not those from the app's start.
        CDHDCache::shutdown();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        RegisterHandlers();
        // These two replace handlers that RegisterHandlers has just set, so they have to come
        // after it. They answer the server and character lists without a login screen.
        SetPacketHandler(PacketId::ServerList, testsupport::AnswerServerList);
        SetPacketHandler(PacketId::CharacterList, testsupport::AnswerCharacterList);
        ServiceHub().objects = &ObjectManagerService();
        ServiceHub().sends = &m_sends;
        ServiceHub().app = &m_app;
        ServiceHub().world = &m_world;
        ServiceHub().gameWindows = &m_windows;
        // The tile data is read from the files written above, so it can only be loaded once they
        // exist and the cache is running.
        CObjectManager::LoadTileData();
        CGumpManager::startup();
        RegisterItemWindows();
        RegisterStandInGumps();
        MouseManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        GetLoginLink().accountName = "tester";
        GetLoginLink().accountPassword = "secret";
    }
    void TearDown() override {
        // The shard's thread is stopped and joined before anything else is taken down, so it no
        // longer runs while the client's parts go.
        m_shard.Stop();
        (void)m_shard.Join();
        CGumpManager::shutdown();
        MouseManager::shutdown();
        FontManager::shutdown();
        // These services are members of the fixture, so the hub must let go of them before they
        // are destroyed.
        ServiceHub().sends = nullptr;
        ServiceHub().app = nullptr;
        ServiceHub().world = nullptr;
        ServiceHub().gameWindows = nullptr;
        CObjectManager::shutdown();
        DrawManager::shutdown();
        CDHDCache::shutdown();
        ClientFixture::TearDown();
        // The settings are global; the next test gets the default keys, address and time limit
        // back.
        GetNetSettings() = NetSettings{};
    }
    // Polls the connections until `done` holds or the shard gives up; false on a time-out.
    bool PollUntil(const std::function<bool()>& done) {
        // This side waits twice as long as one step of the shard, so a step that gets stuck
        // normally ends first and its own error is reported.
        return testsupport::PollUntil(m_shard, done, 2 * kTimeoutMs);
    }
    std::string ShardError() { return testsupport::ShardError(m_shard); }
    static CContainerGump* WindowOf(std::uint32_t serial) {
        // A container window may have lost its object, so that is checked before the serial is
        // read. The result is null when no window shows this container.
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* w = dynamic_cast<CContainerGump*>(g);
                w != nullptr && w->Container() != nullptr && w->Container()->Serial() == serial)
                return w;
        return nullptr;
    }
    static CPaperdollGump* Paperdoll() {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* p = dynamic_cast<CPaperdollGump*>(g)) return p;
        return nullptr;
    }

    testshard::TestShard m_shard{kKeys};
    ClientSendService m_sends;
    HandlerAppLink m_app;
    ItemWindowWorldServices m_world;
    ItemWindowGameWindows m_windows;
};

// A wait on the shard's side ends with an error status after kTimeoutMs, and TRY then ends the
// script with that status.
velmor::Status ExpectExactly(testshard::ShardPeer& game, const std::string& hex) {
    return testsupport::ExpectExactly(game, hex, kTimeoutMs);
}

velmor::Status WaitFor(const std::atomic<int>& stage, int wanted) {
    return testsupport::WaitFor(stage, wanted, kTimeoutMs);
}
}  // namespace

TEST_F(ItemWindowsOverShard, BackpackPouchPaperdollAndCombatantBarAnsweredByteForByte) {
    // This counter keeps the two threads in step. The test raises it when its checks are done, and
    // the script waits for it before sending what would change the state being checked.
    std::atomic<int> stage{0};
    // The script runs beside the test and talks to it only through the connection and the stage.
    // TRY returns at the first failed step, and that status comes out of Join at the end.
    m_shard.Run([&](testshard::TestShard& shard) -> velmor::Status {
        testshard::LoginScript script;
        script.timeoutMs = kTimeoutMs;
        auto game = TRY(testshard::RunLoginScript(shard, script));
        // The world is sent only after the client's 0x5D has arrived, so the client is past the
        // character list by then.
        TRY(game->Expect(0x5D, kTimeoutMs));
        testshard::LoginConfirm confirm;
        confirm.serial = testshard::kWorldPlayer;
        confirm.place = {testshard::kWorldX, testshard::kWorldY, 0, 2};
        Bytes world = testshard::LoginConfirmPacket(confirm);
        // The order matters: the backpack exists before its window opens, and the pouch arrives as
        // content of the backpack before its own window opens. The worn pack is a different object
        // from the one on the ground, which lets the last drop be told apart.
        for (const Bytes& p :
             {testshard::WorldItemPacket({.serial = kPack,
             .graphic = datagen::sample::kBackpack,
             .place = {testshard::kWorldX, testshard::kWorldY, 0, 0}}),
              testshard::MobileIncomingPacket({.serial = kMobile, .place = {1003, 1000, 0, 0}}, {}),
              Wire(0x24, false).u32(kPack).u16(60).done(),
              Contents({ContentRecord(kApple, datagen::sample::kApple, 50, 70, kPack),
                        ContentRecord(kPouch, kPouchGraphic, 120, 70, kPack),
                        ContentRecord(kShirt, kShirtGraphic, 60, 100, kPack),
                        ContentRecord(kCoins, datagen::sample::kGoldCoin, 100, 120, kPack, 10)}),
              Wire(0x24, false).u32(kPouch).u16(61).done(),
              testshard::WornItemPacket(
                  {kWornPack, static_cast<std::uint16_t>(datagen::sample::kBackpack), 21, 0},
                  testshard::kWorldPlayer)})
            world.insert(world.end(), p.begin(), p.end());
        TRY(game->Send(world));
        // The apple lifted from the backpack window, then dropped into the pouch's.
        TRY(ExpectExactly(*game, "07400000220001"));
        // The drop reads 08, the apple 40000022, x 0032 (50), y 0046 (70), z 00 and the pouch
        // 40000021 as its container.
        TRY(ExpectExactly(*game,
                          "08400000220032004600"
                          "40000021"));
        // The paperdoll must not open before the test has checked the first drop and placed its
        // windows, so the script holds here.
        TRY(WaitFor(stage, 1));
        // The player's paperdoll, and the shirt lifted from the backpack worn on its free layer.
        TRY(game->Send(Wire(0x88, false).u32(testshard::kWorldPlayer).text("the Tester", 60).u8(0).done()));
        TRY(ExpectExactly(*game, "07400000230001"));
        // The wear packet names the shirt, the layer 05 and the player 00000100 as the one who
        // wears it.
        TRY(ExpectExactly(*game, "13400000230500000100"));
        // Four coins of the stack of ten, typed into the amount chooser, dropped onto the
        // backpack the paperdoll shows: into it, at no chosen place.
        TRY(ExpectExactly(*game, "07400000240004"));
        // FFFF for x and for y means that no place was chosen. The container is 40000025, the worn
        // pack, and not 40000020 whose window the coins came from.
        TRY(ExpectExactly(*game, "0840000024FFFFFFFF0040000025"));
        // The paperdoll's status button opens the status window and asks; the answer fills it.
        TRY(ExpectExactly(*game, "34EDEDEDED0400000100"));
        testshard::Status status;
        status.serial = testshard::kWorldPlayer;
        status.name = "Tester";
        status.hits = 25;
        status.maxHits = 30;
        // The female flag is set because the test reads it back from the player, to show that the
        // later fields of the packet were read too.
        status.female = 1;
        TRY(game->Send(testshard::MobileStatusPacket(status)));
        // The change below must wait until the test has copied the window's pixels, or there would
        // be no earlier picture to compare with.
        TRY(WaitFor(stage, 2));
        // The maximum, 30, comes before the current value, 12.
        TRY(game->Send(Wire(0xA1, false).u32(testshard::kWorldPlayer).u16(30).u16(12).done()));
        TRY(WaitFor(stage, 3));
        // The combatant's bar asks for the mobile's status; the mobile's removal closes it.
        TRY(game->Send(Wire(0xAA, false).u32(kMobile).done()));
        TRY(ExpectExactly(*game, "34EDEDEDED0400000200"));
        // The removal is sent only after the bar's request has come in, so the mobile is not taken
        // away before the bar exists.
        TRY(game->Send(testshard::DeleteObjectPacket(kMobile)));
        TRY(WaitFor(stage, 4));
        return {};
    });

    auto login = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = login;
    ASSERT_TRUE(login->Connect(testshard::kLoginAddress, m_shard.LoginPort()));
    // The connection is appended once it has connected, so that the polling below serves it.
    Connections::Append(login);
    login->Send(BuildAccountLoginPacket("tester", "secret", 0));

    // Polling handles the packets on this thread, so the windows open inside this call. Both are
    // awaited, since each is opened by a packet of its own.
    ASSERT_TRUE(PollUntil([&] { return WindowOf(kPack) != nullptr && WindowOf(kPouch) != nullptr; }))
        << ShardError();
    CContainerGump* pack = WindowOf(kPack);
    CContainerGump* pouch = WindowOf(kPouch);
    // With the backpack's window at (0, 0), its points are also screen points. The pouch at 300
    // lies clear of its 200 pixels of width.
    pack->m_x = 0;
    pack->m_y = 0;
    pouch->m_x = 300;
    pouch->m_y = 0;
    // The apple's art lies at (50, 70) of the backpack window: pressed, and moved 5 pixels.
    pack->HandleLButtonDown(55, 75);
    // The apple is 10 by 10, so the press at (55, 75) meets its middle. The lift starts on the
    // move and not on the press.
    pack->HandleMouseDrag(60, 75);
    CDragGump* drag = CurrentDragGump();
    ASSERT_NE(drag, nullptr);
    // Released over the pouch's window at its point (55, 75): the apple's corner goes to
    // (50, 70) of the pouch, inside its item area.
    drag->m_x = 300 + 55 - drag->m_width / 2;
    // The dragged picture is placed with its centre on the release point. The apple's corner is
    // then 5 pixels up and to the left, (50, 70), which are the coordinates the shard expects.
    drag->m_y = 75 - drag->m_height / 2;
    drag->HandleLButtonUp(drag->m_width / 2, drag->m_height / 2);
    EXPECT_EQ(CurrentDragGump(), nullptr);
    // The drag has ended and its packet is sent, so the script may go on to open the paperdoll.
    stage = 1;
    ASSERT_TRUE(PollUntil([&] { return Paperdoll() != nullptr; })) << ShardError();
    CPaperdollGump* doll = Paperdoll();
    // The pouch is 150 wide and at 220 ends just before the paperdoll at 370, so no window lies
    // over another where the next items are released.
    pouch->m_x = 220;
    doll->m_x = 370;
    doll->m_y = 100;
    pack->HandleLButtonDown(65, 105);
    pack->HandleMouseDrag(70, 105);
    drag = CurrentDragGump();
    ASSERT_NE(drag, nullptr);
    // Over the paperdoll the free shirt layer lights up; released there, the shirt is worn.
    drag->HandleMouseDrag(370 + 150 - drag->m_x, 100 + 150 - drag->m_y);
    // The drag window takes points relative to itself, which is why its own position is taken off
    // above. The point (150, 150) of the doll lies outside the backpack, so the shirt goes to its
    // layer and not into the pack.
    EXPECT_EQ(drag->WearTarget(), doll);
    drag->HandleLButtonUp(drag->m_width / 2, drag->m_height / 2);
    EXPECT_EQ(CurrentDragGump(), nullptr);
    // The backpack's window had the press but the drag window took the release, so the window is
    // given one too before the next press.
    pack->HandleLButtonUp(70, 105);
    pack->HandleLButtonDown(103, 123);
    pack->HandleMouseDrag(108, 123);
    // A stack does not start a drag at once; moving it opens the amount chooser first, and the
    // drag follows when the amount is confirmed.
    CStackGump* chooser = nullptr;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* c = dynamic_cast<CStackGump*>(g)) chooser = c;
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->m_amountText, "10");
    // The chooser opens with the whole stack, "10", and the first digit replaces it: the result is
    // 4 and not 104. Key 13 is Enter, which accepts the amount and starts the drag.
    chooser->HandleKey('4');
    chooser->HandleKey(13);
    drag = CurrentDragGump();
    ASSERT_NE(drag, nullptr);
    // Released over the paperdoll's backpack, at doll point (90, 100).
    drag->m_x = 370 + 90 - drag->m_width / 2;
    // The centre of the coins is put on doll point (90, 100), inside the backpack's 78..107 by
    // 89..118.
    drag->m_y = 100 + 100 - drag->m_height / 2;
    drag->HandleLButtonUp(drag->m_width / 2, drag->m_height / 2);
    EXPECT_EQ(CurrentDragGump(), nullptr);
    doll->OnStatusButton();
    const std::uint32_t player = testshard::kWorldPlayer;
    // The window can be open before the answer has come, so the wait is for the name and the hit
    // points and not for the window alone.
    ASSERT_TRUE(PollUntil([&] {
        const CStatusGump* window = FindStatusGump(player);
        return window != nullptr && window->m_status.name == "Tester" && window->m_status.hitPoints == 25;
    })) << ShardError();
    EXPECT_FALSE(FindStatusGump(player)->IsBarForm());
    EXPECT_TRUE(ThePlayer()->m_female) << "the full status form carries the female flag";
    // The pixels are copied before stage 2 lets the change through, so they surely show the old
    // hit points.
    const std::vector<std::uint16_t> before = FindStatusGump(player)->m_frames[0]->pixels;
    stage = 2;
    ASSERT_TRUE(PollUntil([&] { return FindStatusGump(player)->m_status.hitPoints == 12; })) << ShardError();
    // 0xA1 brings the same maximum as before, so the redraw below must come from the current value
    // alone.
    EXPECT_EQ(FindStatusGump(player)->m_status.maxHitPoints, 30);
    EXPECT_NE(FindStatusGump(player)->m_frames[0]->pixels, before) << "the texts drawn again";
    stage = 3;
    ASSERT_TRUE(PollUntil([&] { return FindTargetGump(kMobile) != nullptr; })) << ShardError();
    // The gumps are also updated on every turn here, so a bar that waits for an update to close
    // gets one. The lookup is made afresh each time, since the old pointer would not outlive the
    // bar.
    ASSERT_TRUE(PollUntil([&] {
        CGumpManager::Update();
        return FindTargetGump(kMobile) == nullptr;
    })) << ShardError();
    stage = 4;
    // Join returns the result of the script, so one wrong byte from the client fails the test here
    // even when every check on this side has passed.
    ASSERT_TRUE(m_shard.Join().ok());
}
