// The world-event and effect handlers through the dispatcher against the real object manager
// and a recording world-event service: the clock, the player's light, weather, sounds (the
// ambient mode, the remap, the highest id, recorded into a sequence), songs, the sequence's
// start and end with its two boxes, path finding, mobile actions (mobiles only), the three
// effect packets with items, mobiles and the graphics that make nothing; and short packets.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/ServiceFakes.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/handlers/ObjectHandlers.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/handlers/TargetHandlers.h"
#include "shared/base/handlers/WorldEventHandlers.h"
#include "shared/base/handlers/WorldStateHandlers.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/world/MobileActions.h"
#include "shared/base/world/Sequence.h"
#include "shared/base/world/CLandTile.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "support/PacketRecorder.h"
#include "support/ClientFixture.h"
#include "support/datagen/RemapFiles.h"
#include "support/testshard/WorldPackets.h"

namespace {
using testsupport::HexBytes;
using namespace testshard;

constexpr std::uint32_t kPlayer = kWorldPlayer;
// SetUp creates an object under each of these two serials, so a test can name an item, a mobile
// or, with some other number such as 0x999, an object that does not exist.
constexpr std::uint32_t kItem = 0x40000010;
constexpr std::uint32_t kMobile = 0x00000200;

// Each test starts with the player logged in, one item and one mobile nearby, and an empty
// journal, so Calls() returns just what the test's own packets caused.
class WorldEvents : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        // These managers hold process-wide state. They are shut down before a test as well as
        // after it, so nothing left in them can change what this test sees.
        Connections::shutdown();
        CObjectManager::shutdown();
        DrawManager::shutdown();
        ResetPacketHandlers();
        RegisterHandlers();
        ResetWorldState();
        ResetObjectHandlerData();
        ResetWorldEventHandlerData();
        GetNetSettings() = NetSettings{};
        GetNetSettings().localAddress = 0x7F000001;
        fakes.Install();
        // This comes after fakes.Install(), so the hub ends up with the real object manager
        // whatever the fakes put there. The packets below then create real objects that FindObj
        // and ThePlayer can return.
        ServiceHub().objects = &ObjectManagerService();
        m_main = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_main;
        Connections::Append(m_main).name = "Velmor Test Shard";
        // The observer captures `this`, so its handle is kept and TearDown removes it before the
        // fixture goes. Only lines with "warning" in their prefix are collected, which lets a test
        // count the complaints about one packet.
        m_observer = QZReport::addObserver([this](const QZReport::Line& line) {
            if (line.prefix.find("warning") != std::string::npos) m_warnings.push_back(line.text);
        });
        // The login confirmation goes first because it creates the player. The item at x 1001 and
        // the mobile at x 1003 then stand in the player's row, and the effect and target tests
        // rely on those places.
        LoginConfirm c;
        c.serial = kPlayer;
        c.place = {kWorldX, kWorldY, 0, 2};
        Receive(LoginConfirmPacket(c));
        Receive(WorldItemPacket({.serial = kItem, .graphic = 0x0EED, .place = {1001, 1000, 0, 0}}));
        Receive(MobileIncomingPacket({.serial = kMobile, .place = {1003, 1000, 0, 0}}, {}));
        // The login and the two objects leave their own entries in the journal, and exact
        // comparisons in the tests would fail with them still there.
        fakes.journal.Clear();
    }
    void TearDown() override {
        QZReport::removeObserver(m_observer);
        // Only the sound test starts the definitions. Shutting them down here also covers that
        // test leaving early on a failed ASSERT.
        DefManager::shutdown();
        ResetWorldEventHandlerData();
        CObjectManager::shutdown();
        DrawManager::shutdown();
        ClearServiceHub();
        Connections::shutdown();
        UnregisterHandlers();
        GetNetSettings() = NetSettings{};
        ClientFixture::TearDown();
    }
    // An exact-size copy goes to the dispatcher, so the sanitizers see any read past it.
    void Receive(const Bytes& packet) {
        const Bytes copy = packet;
        m_main->DispatchPacket(copy);
    }
    std::vector<std::string> Calls() const { return fakes.journal.Entries(); }

    // The defaults give the "at 1002,1001,5" that the expected strings contain. The word between
    // the id and the place is zero in all the tests.
    static Bytes Sound(std::uint8_t mode, std::uint16_t id, std::uint16_t x = 1002, std::uint16_t y = 1001,
                       std::uint16_t z = 5) {
        return Wire(0x54, false).u8(mode).u16(id).u16(0).u16(x).u16(y).u16(z).done();
    }
    // A repeat count of 0 starts a recording; any other count used here ends it and is the number
    // of passes to play.
    static Bytes Sequence(std::uint8_t repeat) { return Wire(0x7B, false).u8(repeat).done(); }
    // The fields 0x70, 0xC0 and 0xC7 share: from (1001, 1000, 3) to (1003, 1000, -2).
    static Wire EffectWire(std::uint8_t id, std::uint8_t type, std::uint32_t source, std::uint32_t target,
                           std::uint16_t graphic) {
        // The last byte, 0xFE, is the target's height as a signed byte: 254 - 256 = -2. The six
        // bytes 1 to 6 that follow differ from each other, so two of them swapped by the handler
        // would show in the journal.
        Wire w(id, false);
        w.u8(type).u32(source).u32(target).u16(graphic).u16(1001).u16(1000).u8(3).u16(1003).u16(1000).u8(
            0xFE);
        for (std::uint8_t b = 1; b <= 6; ++b) w.u8(b);
        return w;
    }
    // Both hued packets add a hue, 0x21 = 33, and a mode, 4, to the shared fields. 0xC7 is 13
    // bytes longer still, and without them it would count as a short packet.
    static Bytes Hued(std::uint8_t id, std::uint16_t graphic) {
        Wire w = EffectWire(id, 2, 0, 0, graphic);
        w.u32(0x21).u32(4);
        if (id == 0xC7) w.zeros(13);
        return w.done();
    }

    ServiceFakes fakes;
    std::shared_ptr<CClientSock> m_main;
    std::vector<std::string> m_warnings;
    int m_observer = 0;
};
}  // namespace

TEST_F(WorldEvents, ClockWeatherSongAndPathGoToTheirOwnersAsSent) {
    // The temperature is a signed byte, so 0xF6 becomes 246 - 256 = -10. The third path coordinate
    // stays unsigned: 0xFFFB arrives as 65531 and not as -5.
    struct Case {
        Bytes packet;
        const char* call;
    } const cases[] = {
        {Wire(0x5B, false).u8(13).u8(45).u8(7).done(), "time 13:45:7"},
        {Wire(0x65, false).u8(1).u8(40).u8(0xF6).done(), "weather 1 count 40 temperature -10"},
        {Wire(0x6D, false).u16(12).done(), "song 12"},
        {Wire(0x38, false).u16(1010).u16(990).u16(0xFFFB).done(), "path to 1010,990,65531"},
    };
    for (const Case& c : cases) {
        fakes.journal.Clear();
        Receive(c.packet);
        EXPECT_EQ(Calls(), std::vector<std::string>{c.call});
    }
}

TEST_F(WorldEvents, PersonalLightChangesOnlyThePlayersLight) {
    // The level is a signed byte: 0xFD is 253 - 256 = -3. The change also has to redraw the radar,
    // which is the one journal entry.
    Receive(Wire(0x4E, false).u32(kPlayer).u8(0xFD).done());
    EXPECT_EQ(ThePlayer()->m_lightLevel, -3);
    EXPECT_EQ(Calls(), std::vector<std::string>{"radar"});
    fakes.journal.Clear();
    // Another mobile, an item and an unknown serial leave the lighting alone.
    for (std::uint32_t serial : {kMobile, kItem, 0x1234u})
        Receive(Wire(0x4E, false).u32(serial).u8(9).done());
    EXPECT_EQ(ThePlayer()->m_lightLevel, -3);
    EXPECT_EQ(Calls(), std::vector<std::string>{});
}

TEST_F(WorldEvents, SoundsByModeRemapAndTheHighestId) {
    // The file has to exist before DefManager::startup() loads it. It maps 101 to 60, which can be
    // played, and 100 to 1147, which is one past the highest id, 1146. That shows the limit is
    // applied after the remap. The ambient cases 100 and 2000 show that neither the remap nor the
    // limit touches mode 0.
    datagen::WriteDef(install, "sound.def", "100 {1147} 0\n101 {60} 0\n");
    ASSERT_TRUE(DefManager::startup());
    struct Case {
        Bytes packet;
        std::vector<std::string> calls;
    } const cases[] = {
        // Mode 0 is the ambient sound whatever the id, and the place does not matter.
        {Sound(0, 2000), {"ambient 2000"}},
        {Sound(0, 100), {"ambient 100"}},
        {Sound(1, 50), {"sound 50 at 1002,1001,5"}},
        {Sound(1, 101), {"sound 60 at 1002,1001,5"}},
        // Remapped past the highest id, or sent past it: nothing plays.
        {Sound(1, 100), {}},
        {Sound(2, 1147), {}},
        {Sound(1, 1146), {"sound 1146 at 1002,1001,5"}},
    };
    for (const Case& c : cases) {
        fakes.journal.Clear();
        Receive(c.packet);
        EXPECT_EQ(Calls(), c.calls);
    }
}

TEST_F(WorldEvents, ASequenceRecordsSoundsAndPlaysThemWithItsRepeatCount) {
    // An end with no recording under way only opens a box; nothing is created or played.
    Receive(Sequence(3));
    EXPECT_EQ(Calls(), std::vector<std::string>{"modal not sequencing!"});
    fakes.journal.Clear();

    // The second start is refused with a box while the first recording goes on, as the records
    // checked further down show.
    Receive(Sequence(0));
    Receive(Sequence(0));
    EXPECT_EQ(Calls(), std::vector<std::string>{"modal already sequencing!"});
    fakes.journal.Clear();
    std::vector<std::string> played;
    // Sequence playback goes through this hook and not through the sound service, so its sounds
    // land in `played` while directly played ones land in the journal. That is how the test tells
    // the two routes apart.
    TheWorldSoundHooks().playAt = [&](std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t z,
                                      std::int32_t, bool) {
        played.push_back(std::to_string(id) + "@" + std::to_string(x) + "," + std::to_string(y) + "," +
                         std::to_string(z));
    };
    Receive(Sound(1, 50, 1, 2, 3));
    Receive(Sound(0, 70));  // the ambient sound is not recorded
    Receive(Sound(1, 51, 4, 5, 6));
    ASSERT_TRUE(TheSequenceRecording().recording);
    ASSERT_NE(TheSequenceRecording().sequence, nullptr);
    // Three sounds were sent and two recorded, because the ambient one went straight to its
    // service. Nothing has reached the hook yet: recording a sound does not play it.
    EXPECT_EQ(TheSequenceRecording().sequence->Records().size(), 2u);
    EXPECT_TRUE(played.empty());
    // The count 3 ends the recording and starts the playback. The journal holds just the ambient
    // sound from before, so recorded sounds never passed through the service.
    Receive(Sequence(3));
    EXPECT_EQ(Calls(), std::vector<std::string>{"ambient 70"});
    // Sounds finish at once, so the three passes play through and the sequence goes.
    const std::vector<std::string> pass{"50@1,2,3", "51@4,5,6"};
    // Passes run one after another, each in recording order, so the expected list is 50, 51, 50,
    // 51, 50, 51 with the places they were recorded with.
    std::vector<std::string> three;
    for (int i = 0; i < 3; ++i) three.insert(three.end(), pass.begin(), pass.end());
    EXPECT_EQ(played, three);
    EXPECT_FALSE(TheSequenceRecording().recording);
    EXPECT_EQ(LiveSequenceCount(), 0u);
    fakes.journal.Clear();
    played.clear();

    // A sequence without records is deleted unplayed; recording is off again after it.
    Receive(Sequence(0));
    Receive(Sequence(2));
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    EXPECT_EQ(LiveSequenceCount(), 0u);
    EXPECT_FALSE(TheSequenceRecording().recording);
    // With recording off, the same kind of packet plays at once through the service again and
    // leaves the hook alone.
    Receive(Sound(1, 50));
    EXPECT_EQ(Calls(), std::vector<std::string>{"sound 50 at 1002,1001,5"});
    EXPECT_TRUE(played.empty());
    // The hook refers to the local `played`, so it has to be taken out before that vector goes out
    // of scope.
    TheWorldSoundHooks() = {};
}

TEST_F(WorldEvents, MobileAnimationPlaysOnMobilesOnly) {
    // On the wire the action 12, frame count 5 and repeat count 2 come first and the delay 3 is
    // the last byte; the journal prints them in another order. The item and the unknown serial
    // 0x999 leave no entry.
    const auto animation = [](std::uint32_t serial) {
        return Wire(0x6E, false).u32(serial).u16(12).u16(5).u16(2).u8(1).u8(0).u8(3).done();
    };
    Receive(animation(kMobile));
    Receive(animation(kPlayer));
    Receive(animation(kItem));
    Receive(animation(0x999));
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "action 0x200 12 frames 5 delay 3 repeat 2 backward",
                           "action 0x" + Hex(kPlayer).substr(2) + " 12 frames 5 delay 3 repeat 2 backward"}));
}

TEST_F(WorldEvents, EffectsKeepOnlyMobilesAndPackTheirPositions) {
    // From an item to a mobile: the item counts as absent, its packet position stands.
    Receive(EffectWire(0x70, 0, kItem, kMobile, 0x36D4).done());
    // From the player to an unknown serial.
    Receive(EffectWire(0x70, 3, kPlayer, 0x999, 0x3728).done());
    const std::string bytes = " bytes 1 2 3 4 5 6";
    // A mobile that is found is passed by its serial; otherwise the place is packed with y in the
    // high 16 bits and x in the low ones. For (1001, 1000) that is 0x3E8 and 0x3E9, giving
    // 0x3E803E9. The height after the comma comes from the packet in both forms.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "effect 0 g14036 from 0x3E803E9,3 to 0x200,-2" + bytes,
                           "effect 3 g14120 from " + Hex(kPlayer) + ",3 to 0x3E803EB,-2" + bytes,
                       }));
    fakes.journal.Clear();

    // 0xC0 hands graphic 1 to the factory; 0xC7 makes nothing for graphics 0 and 1.
    Receive(Hued(0xC0, 1));
    Receive(Hued(0xC7, 1));
    Receive(Hued(0xC7, 0));
    Receive(Hued(0xC7, 2));
    const std::string hued = " from 0x3E803E9,3 to 0x3E803EB,-2" + bytes + " hue 33 mode 4";
    // Four packets make two effects. Both have source and target 0, so both ends are packed
    // places.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"hued effect 2 g1" + hued, "hued effect 2 g2" + hued}));
}

TEST_F(WorldEvents, ShortPacketsAreDroppedWithALogLine) {
    // A recording is opened first so that the cut end packet has something it could wrongly end;
    // the last check finds it still running.
    Receive(Sequence(0));
    const Bytes full[] = {
        Wire(0x5B, false).u8(1).u8(2).u8(3).done(),
        Wire(0x4E, false).u32(kPlayer).u8(5).done(),
        Wire(0x65, false).u8(1).u8(2).u8(3).done(),
        Sound(1, 50),
        Wire(0x6D, false).u16(3).done(),
        Sequence(2),
        Wire(0x38, false).u16(1).u16(2).u16(3).done(),
        Wire(0x6E, false).u32(kMobile).u16(1).u16(1).u16(1).u8(0).u8(0).u8(0).done(),
        EffectWire(0x70, 0, 0, 0, 5).done(),
        Hued(0xC0, 5),
        Hued(0xC7, 5),
    };
    for (const Bytes& packet : full) {
        m_warnings.clear();
        fakes.journal.Clear();
        // Only the last byte goes, so a length check that forgets the final field would let the
        // packet through and fail here.
        Bytes cut = packet;
        cut.pop_back();
        Receive(cut);
        EXPECT_EQ(Calls(), std::vector<std::string>{}) << std::hex << int(packet[0]);
        EXPECT_EQ(m_warnings.size(), 1u) << std::hex << int(packet[0]);
    }
    // The cut light packet carried level 5, and 0 shows that it was not applied before the length
    // was checked.
    EXPECT_EQ(ThePlayer()->m_lightLevel, 0);
    EXPECT_TRUE(TheSequenceRecording().recording);
}

// ---- targeting ------------------------------------------------------------------------------

namespace {
class Targeting : public WorldEvents {
protected:
    void SetUp() override {
        WorldEvents::SetUp();
        // The pending request, installed routine and last target outlive a test, so they are reset
        // on both sides of it, here after the player exists.
        ResetTargetHandlerData();
    }
    void TearDown() override {
        ResetTargetHandlerData();
        WorldEvents::TearDown();
    }
    // A request of `type` with cursor 0x11223344 and flags 2, then the pick of `item`.
    std::string Pick(CDrawItem* item, std::uint8_t type = 0) {
        Receive(Wire(0x6C, false).u8(type).u32(0x11223344).u8(2).zeros(12).done());
        // The request itself installs the routine that will answer, and the test then calls
        // whatever is installed, as a pick would.
        EXPECT_EQ(InstalledTargetResponse(), &SendTargetResponsePacket);
        // The socket is swapped between request and answer, so the returned hex holds the answer
        // alone.
        ReplaceMain();
        InstalledTargetResponse()(item);
        return HexBytes(m_main->SendBuffer());
    }
    void ReplaceMain() {
        // The send buffer of a connection without a socket only grows: a new one starts empty.
        auto fresh = std::make_shared<CClientSock>();
        // Only the socket in the record is replaced; the name and the player's serial stay. The
        // record is found by the old socket, so m_main must change last.
        Connections::Find(m_main.get())->connection = fresh;
        Connections::CurrentConnection() = fresh;
        m_main = fresh;
    }
};
}  // namespace

TEST_F(Targeting, ThePlayerIsAnsweredButNotKeptAsTheLastTarget) {
    // The answer repeats type 0, the cursor and flags 2, then gives serial 0x100, x and y 0x3E8 =
    // 1000, height 0 and body 0x190 = 400. An answer also sets the pending flags back to 0.
    EXPECT_EQ(Pick(ThePlayer()),
              "6C00112233440200000100"
              "03E803E80000"
              "0190");
    EXPECT_EQ(LastTarget().kind, LastTargetKind::None);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"enter targeting", "leave targeting"}));
    EXPECT_EQ(PendingTarget().cursorFlags, 0);
}

TEST_F(Targeting, AMobileIsKeptAndItsBarOpensOnlyWhenItIsANewLastTarget) {
    CMobile* mobile = AsMobile(CObjectManager::FindObj(kMobile));
    ASSERT_NE(mobile, nullptr);
    EXPECT_EQ(Pick(mobile),
              "6C00112233440200000200"
              "03EB03E80000"
              "0190");
    EXPECT_EQ(LastTarget().kind, LastTargetKind::Object);
    EXPECT_EQ(LastTarget().serial, kMobile);
    // The second pick of the same mobile is answered too, but it is already the last target, so
    // the bar count stays at one.
    Pick(mobile);
    EXPECT_EQ(fakes.journal.With("last target bar"), std::vector<std::string>{"last target bar 0x200"});
    // An item is kept as well, without a bar.
    Pick(CObjectManager::FindObj(kItem));
    EXPECT_EQ(LastTarget().serial, kItem);
    EXPECT_EQ(fakes.journal.Count("last target bar"), 1);
}

TEST_F(Targeting, LandAndAWallAnswerWithTheirPlace) {
    CLandTile land;
    land.Setup(3, 1002, 1001, -5);
    // Land has no serial, so that field is 0, and so is the graphic. Height -5 goes out as 0xFFFB.
    // The literal is split in the middle of a byte; only the joined text counts.
    EXPECT_EQ(Pick(&land, 1),
              "6C011122334402000000000"
              "3EA03E9FFFB0000");
    EXPECT_EQ(LastTarget().kind, LastTargetKind::Land);
    EXPECT_EQ(LastTarget().z, -5);

    // This object is never given to the object manager. It is answered with serial 0, its place
    // and its graphic 0x80, and it is remembered as a static.
    CObj wall;
    wall.m_x = 1004;
    wall.m_y = 999;
    wall.m_z = 7;
    wall.m_graphic = 0x0080;
    EXPECT_EQ(Pick(&wall, 1), "6C0111223344020000000003EC03E700070080");
    EXPECT_EQ(LastTarget().kind, LastTargetKind::Static);
    EXPECT_EQ(LastTarget().graphic, 0x0080);

    // A pick of nothing sends nothing and keeps the request.
    EXPECT_EQ(Pick(nullptr), "");
    EXPECT_EQ(PendingTarget().cursorFlags, 2);
}

TEST_F(Targeting, EscapeSendsTheCancelFormAndRemovesTheRoutine) {
    Receive(Wire(0x6C, false).u8(0).u32(0x11223344).u8(2).zeros(12).done());
    fakes.journal.Clear();
    SendTargetCancelPacket();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"target cancel", "leave targeting"}));
    EXPECT_EQ(InstalledTargetResponse(), nullptr);
    EXPECT_EQ(PendingTarget().cursorFlags, 0);
    // Cancelling clears the flags and the routine but leaves the cursor id in place.
    EXPECT_EQ(PendingTarget().cursorId, 0x11223344u);
}

// ---- prompts --------------------------------------------------------------------------------

namespace {
class Prompts : public Targeting {
protected:
    void SetUp() override {
        Targeting::SetUp();
        // The window is created once the base fixture is ready and destroyed before the base is
        // torn down.
        CreateInputWindow();
    }
    void TearDown() override {
        DestroyInputWindow();
        Targeting::TearDown();
    }
    static Bytes Prompt(std::uint32_t serial, std::uint32_t id) {
        return Wire(0x9A, true).u32(serial).u32(id).u32(0).text("Name?", 6).done();
    }
    // The four language bytes come before the text, which is one 16-bit character that does not
    // fit in 8 bits.
    static Bytes WidePrompt(std::uint32_t serial, std::uint32_t id) {
        return Wire(0xC2, true).u32(serial).u32(id).u32(0).text("ENU", 4).u16(0x4E00).done();
    }
    std::string Answer(const char* text) {
        // A new socket first, so the hex returned is this one answer. The 1 passed below comes
        // back in the packet as 00000001.
        ReplaceMain();
        InputWindow()->SendPromptResponse(1, text);
        return HexBytes(m_main->SendBuffer());
    }
};
}  // namespace

TEST_F(Prompts, EachPromptIsAnsweredInTheFormItCameIn) {
    Receive(Prompt(0x40000010, 7));
    EXPECT_TRUE(InputWindow()->Prompt().pending);
    // The length 0x13 is 19: 3 bytes of header, 12 for serial, id and the answer code, and 4 for
    // "Bob" with its zero.
    EXPECT_EQ(Answer("Bob"),
              "9A0013"
              "40000010"
              "00000007"
              "00000001"
              "426F6200");
    EXPECT_FALSE(InputWindow()->Prompt().pending);

    Receive(WidePrompt(0x200, 9));
    EXPECT_TRUE(InputWindow()->Prompt().unicode);
    // Thirty hex digits are the first 15 bytes, up to the answer code. The length 0x17 = 23 leaves
    // 8 bytes that are not compared.
    EXPECT_EQ(Answer("Hi").substr(0, 30),
              "C20017"
              "00000200"
              "00000009"
              "00000001");

    // An 8-bit prompt in place of a wide one still waiting is answered in 8 bits.
    Receive(WidePrompt(0x200, 9));
    Receive(Prompt(0x201, 10));
    EXPECT_EQ(Answer("").substr(0, 2), "9A");
}

TEST_F(Prompts, APromptShorterThanItsFieldsIsDropped) {
    // The first packet has two of the four bytes of its last number; the second has all three
    // numbers but two of its four language bytes.
    for (const Bytes& packet : {Wire(0x9A, true).u32(1).u32(2).u16(0).done(),
                                Wire(0xC2, true).u32(1).u32(2).u32(0).u16(0).done()}) {
        m_warnings.clear();
        Receive(packet);
        EXPECT_FALSE(InputWindow()->Prompt().pending);
        EXPECT_EQ(m_warnings.size(), 1u);
    }
}

TEST_F(Prompts, AWebPageGoesToTheBrowserCutAtItsTerminator) {
    // The text takes 16 bytes with its zero, and the 'x' after it must not reach the browser. The
    // next packet has no zero, so its text ends where the packet does.
    Receive(Wire(0xA5, true).text("www.velmor.test", 16).u8('x').done());
    Receive(Wire(0xA5, true).u8('h').u8('t').u8('t').u8('p').u8(':').u8('/').u8('/').u8('a').done());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"web page 'www.velmor.test'", "web page 'http://a'"}));
    fakes.journal.Clear();
    m_warnings.clear();
    // An address that is empty at once opens nothing and is logged.
    Receive(Wire(0xA5, true).u8(0).done());
    EXPECT_EQ(Calls(), std::vector<std::string>{});
    EXPECT_EQ(m_warnings.size(), 1u);
}

TEST_F(WorldEvents, DragClearAndDropDoneEndTheHold) {
    Receive(Wire(0x28, false).u16(1).u16(2).done());
    Receive(Wire(0x29, false).done());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"clear holding", "clear holding"}));
}
