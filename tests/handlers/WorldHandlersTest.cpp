// The world handlers through the dispatcher against the real object manager and recording
// services: the login confirmation on the main and another connection, light, season, the
// version answers, the death screen; world items in every flag form, mobiles with and without
// worn items, corpse equipment, deletions; the login errors and entering the world; status,
// skills and following; and a table of malformed packets that change nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ServiceFakes.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/SkillTables.h"
#include "shared/base/handlers/LoginFlowHandlers.h"
#include "shared/base/handlers/ObjectHandlers.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/handlers/StatusHandlers.h"
#include "shared/base/handlers/WorldStateHandlers.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/CParty.h"
#include "shared/base/world/DrawManager.h"
#include "support/ClientFixture.h"
#include "support/PacketRecorder.h"
#include "support/testshard/WorldPackets.h"

namespace {
using testsupport::HexBytes;
using namespace testshard;

constexpr std::uint32_t kPlayer = kWorldPlayer;
constexpr std::uint32_t kItem = 0x40000010;
// A serial in the low range is used for mobiles and one from 0x40000000 up for items and the
// corpse, as in the packets built below.
constexpr std::uint32_t kMobile = 0x00000200;
constexpr std::uint32_t kCorpse = 0x40000020;
constexpr Place kHere{kWorldX, kWorldY, 0, 2};

// The casts are needed because a braced list does not allow an int to be narrowed to 16 bits.
// Height and direction are 0.
Place Near(int dx, int dy) {
    return {static_cast<std::uint16_t>(kWorldX + dx), static_cast<std::uint16_t>(kWorldY + dy), 0, 0};
}

// Two connections are listed, and only the first is current, so a test can show what a packet does
// on each. No player exists after SetUp: tests that need one call LogIn, and the login tests start
// from nothing.
class WorldHandlers : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        Connections::shutdown();
        CObjectManager::shutdown();
        DrawManager::shutdown();
        ResetPacketHandlers();
        RegisterHandlers();
        // These tables, the party and the login state are global and are reset before the packets
        // of a test can read them.
        ResetParty();
        ResetConfig();
        ResetWorldState();
        ResetObjectHandlerData();
        ResetSkillTables();
        ResetLoginLink();
        ResetLoginState();
        GetNetSettings() = NetSettings{};
        GetNetSettings().localAddress = 0x7F000001;
        fakes.Install();
        // Set after the fakes are installed, so that packets build objects in the real manager
        // while the other services only record.
        ServiceHub().objects = &ObjectManagerService();
        m_main = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_main;
        Connections::Append(m_main).name = "Velmor Test Shard";
        m_other = std::make_shared<CClientSock>();
        Connections::Append(m_other).name = "Other Shard";
        m_observer = QZReport::addObserver([this](const QZReport::Line& line) {
            if (line.prefix.find("warning") != std::string::npos) m_warnings.push_back(line.text);
        });
    }
    void TearDown() override {
        // The observer holds `this` and goes first. The hub is cleared while `fakes` is still
        // alive, since members are destroyed only after TearDown returns.
        QZReport::removeObserver(m_observer);
        CObjectManager::shutdown();
        DrawManager::shutdown();
        ClearServiceHub();
        Connections::shutdown();
        UnregisterHandlers();
        ResetParty();
        ResetSkillTables();
        ResetLoginLink();
        ResetLoginState();
        GetNetSettings() = NetSettings{};
        ClientFixture::TearDown();
    }
    // An exact-size copy goes to the dispatcher, so the sanitizers see any read past it.
    void Receive(const Bytes& packet, CClientSock* on = nullptr) {
        const Bytes copy = packet;
        (on ? on : m_main.get())->DispatchPacket(copy);
    }
    // Brings the player into the world at kHere, then drops the login answers and journal entries,
    // so a test sees only what follows. Pointers to the old main socket are stale after this,
    // because ClearSent replaces it.
    void LogIn() {
        LoginConfirm c;
        c.serial = kPlayer;
        c.place = kHere;
        Receive(LoginConfirmPacket(c));
        ClearSent();
        fakes.journal.Clear();
    }
    void ClearSent() { m_main = ReplaceMain(); }
    std::shared_ptr<CClientSock> ReplaceMain() {
        // The send buffer of a connection without a socket only grows: a new one starts empty.
        auto fresh = std::make_shared<CClientSock>();
        // The record keeps its other fields, such as the player's serial and the marked serials;
        // just its socket changes. The lookup uses the old m_main, which the caller overwrites
        // afterwards with the returned one.
        Connections::Find(m_main.get())->connection = fresh;
        Connections::CurrentConnection() = fresh;
        return fresh;
    }
    std::string Sent() const { return HexBytes(m_main->SendBuffer()); }
    std::vector<std::string> Calls() const { return fakes.journal.Entries(); }
    std::vector<std::string> Calls(std::string_view prefix) const { return fakes.journal.With(prefix); }

    // A snapshot of the object lists: serial, graphic, place, hue, layer and notoriety of each.
    std::string World() const {
        // One mobile gives, for example, "0x200 g401 @1002,1000,0 h0 n3; ". The text follows the
        // order of the list, so comparing two snapshots also compares the order.
        std::string text;
        for (CItem* o = WorldLists().objects.Front(); o != nullptr; o = o->m_objectLinks.next) {
            // The player is left out, so tests can change the player without changing the
            // snapshot.
            if (o == ThePlayer()) continue;
            text += Hex(o->m_serial) + " g" + std::to_string(o->m_graphic) + " @" + std::to_string(o->m_x) +
                    "," + std::to_string(o->m_y) + "," + std::to_string(o->m_z) + " h" +
                    std::to_string(o->m_hue);
            // Only an object with a parent gets the "on serial/layer" part, so an item that moves
            // from the ground to a mobile alters the text.
            if (o->m_parent != nullptr)
                text += " on " + Hex(o->m_parent->Serial()) + "/" + std::to_string(o->m_layer);
            if (const CMobile* m = AsMobile(o)) text += " n" + std::to_string(m->m_notoriety);
            text += "; ";
        }
        return text;
    }

    ServiceFakes fakes;
    std::shared_ptr<CClientSock> m_main, m_other;
    std::vector<std::string> m_warnings;
    int m_observer = 0;
};
}  // namespace

// ---- login confirmation and world state ---------------------------------------------------

TEST_F(WorldHandlers, LoginConfirmPlacesThePlayerAndSendsTheLoginAnswersInOrder) {
    // Both names have to be set before the packet arrives, because the handler builds the window
    // title from them at once.
    Config().playerName = "Tester";
    LoginState().shardName = "Velmor Test Shard";
    LoginConfirm c;
    c.serial = kPlayer;
    c.body = 0x4190;  // the low 14 bits are the body
    c.place = {kWorldX, kWorldY, 5, 3};
    c.area = 1;
    Receive(LoginConfirmPacket(c));

    const CPlayerMobile* player = ThePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->m_serial, kPlayer);
    // 0x4190 & 0x3FFF = 0x0190, so the extra high bit in the packet does not reach the graphic.
    EXPECT_EQ(player->m_graphic, 0x0190);
    EXPECT_EQ(player->m_x, kWorldX);
    EXPECT_EQ(player->m_z, 5);
    EXPECT_EQ(player->m_direction, 3);
    const ShardConnection& record = *Connections::Find(m_main.get());
    EXPECT_EQ(record.playerSerial, kPlayer);
    EXPECT_EQ(record.serverAreaId, 1u);
    EXPECT_TRUE(m_main->m_inWorld);
    EXPECT_TRUE(LoginState().inWorld);
    // The exact order is part of the check: the world is cleared before the view is centred, and
    // the login screens close before the welcome text.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "title 'Tester (Velmor Test Shard)'",
                           "system 'Login confirm on Velmor Test Shard' hue 55 font 3",
                           "area bounds 0,0 6144x4096",
                           "clear world",
                           "center 1000,1000,5 area 1",
                           "close login screens",
                           "system 'Welcome to Velmor Online!' hue 0 font 3",
                           "skill request 0",
                       }));
    // 0xBB (messenger on), 0x34 type 5, 0xBD "2.0.9", 0xBF 5 640x480, 0xBF 11 the language.
    const std::string sent = Sent();
    // Offsets count hex digits, two to a byte. The packets are 9, 10, 9, 13 and 8 bytes long, so
    // they begin at digits 0, 18, 38, 56 and 82, and the total is 98 digits. In the fourth, 0x280
    // is 640 and 0x1E0 is 480.
    EXPECT_EQ(sent.substr(0, 18), "BB0000010000000100");
    EXPECT_EQ(sent.substr(18, 20), "34EDEDEDED0500000100");
    EXPECT_EQ(sent.substr(38, 18), "BD0009322E302E3900");
    EXPECT_EQ(sent.substr(56, 26),
              "BF000D00050000028000000"
              "1E0");
    EXPECT_EQ(sent.substr(82, 10), "BF0008000B");
    EXPECT_EQ(sent.size(), 98u);

    // Without the messenger, no 0xBB.
    ClearSent();
    Config().enableMessenger = false;
    Receive(LoginConfirmPacket(c));
    EXPECT_EQ(Sent().substr(0, 2), "34");
}

TEST_F(WorldHandlers, LoginConfirmOfAnotherConnectionUpdatesOnlyItsRecordAndSendsNothing) {
    // The confirmation comes on a connection that is not current. Its values go to that record,
    // one shard switch is made, and no player is created and no view centred.
    Connections::Find(m_other.get())->shardMenu = 2;
    LoginConfirm c;
    c.serial = 0x777;
    c.place = {10, 20, 3, 4};
    c.area = 9;
    Receive(LoginConfirmPacket(c), m_other.get());
    const ShardConnection& record = *Connections::Find(m_other.get());
    EXPECT_EQ(record.playerSerial, 0x777u);
    EXPECT_EQ(record.x, 10);
    EXPECT_EQ(record.y, 20);
    EXPECT_EQ(record.z, 3);
    EXPECT_EQ(record.direction, 4);
    EXPECT_EQ(record.serverAreaId, 9u);
    EXPECT_EQ(ThePlayer(), nullptr);
    EXPECT_EQ(m_main->SendLength(), 0u);
    EXPECT_EQ(m_other->SendLength(), 0u);
    EXPECT_EQ(Calls("switch shard").size(), 1u);
    EXPECT_TRUE(Calls("center").empty());
}

// Three packets make two redraws: the first 9 is a change, the second is not, and going back to 0
// is one again.
TEST_F(WorldHandlers, GlobalLightRedrawsOnlyOnAChange) {
    Receive(GlobalLightPacket(9));
    Receive(GlobalLightPacket(9));
    EXPECT_EQ(WorldState().globalLight, 9);
    Receive(GlobalLightPacket(0));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"radar", "radar"}));
}

TEST_F(WorldHandlers, SeasonRulesOfTheMainAndAnotherConnection) {
    LogIn();
    // The item is there to be released by a season change; without it the check after the loop
    // would prove nothing.
    Receive(WorldItemPacket({.serial = kItem, .graphic = 0x0EED, .place = Near(1, 1)}));
    struct Case {
        const char* what;
        std::int32_t current;
        bool allow4;
        Bytes packet;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"7 is taken as 0", 1, false, SeasonPacket(7, 0), 0},
        {"the current season changes nothing", 2, false, SeasonPacket(2, 1), 2},
        {"4 only while allowed", 1, false, SeasonPacket(4, 1), 1},
        {"4 when allowed", 1, true, SeasonPacket(4, 1), 4},
        {"at 4 a packet without sound is ignored", 4, true, SeasonPacket(0, 0), 4},
        {"at 4 a packet with sound is taken", 4, true, SeasonPacket(3, 1), 3},
    };
    // Each case sets the starting season and the permission for season 4 itself, so the cases do
    // not depend on each other's results.
    for (const Case& c : cases) {
        fakes.maps.season = c.current;
        WorldState().season4Allowed = c.allow4;
        fakes.journal.Clear();
        Receive(c.packet);
        EXPECT_EQ(fakes.maps.season, c.expected) << c.what;
        // A walk reset has to come exactly once when the season changes and not at all when the
        // packet is ignored, so a needless reload would be caught too.
        EXPECT_EQ(Calls("reset walk state").size(), c.expected != c.current ? 1u : 0u) << c.what;
    }
    // The reset released the item and kept the player.
    EXPECT_EQ(CObjectManager::FindObj(kItem), nullptr);
    EXPECT_NE(ThePlayer(), nullptr);

    // Another connection: only its record changes; at main season 4 it needs its own 4 and sound.
    ShardConnection& other = *Connections::Find(m_other.get());
    // With the main map at season 1 the stricter rule for season 4 does not apply, so both packets
    // are taken without sound. The 9 is out of range and is stored as 0, like the 7 above.
    fakes.maps.season = 1;
    Receive(SeasonPacket(9, 0), m_other.get());
    EXPECT_EQ(other.season, 0);
    Receive(SeasonPacket(2, 0), m_other.get());
    EXPECT_EQ(other.season, 2);
    // The record holds 2 and not 4, so this packet is refused even though it carries sound, and
    // the main map stays as it was.
    fakes.maps.season = 4;
    Receive(SeasonPacket(3, 1), m_other.get());
    EXPECT_EQ(other.season, 2);
    EXPECT_EQ(fakes.maps.season, 4);
}

TEST_F(WorldHandlers, VersionRequestsAreAnsweredOnTheirConnection) {
    Receive(Wire(0xBD, true).u8(1).done(), m_other.get());
    // The answer goes out on the connection that asked. Its 9 bytes are the header and "2.0.9"
    // with a closing zero.
    EXPECT_EQ(HexBytes(m_other->SendBuffer()), "BD0009322E302E3900");
    Receive(Wire(0xBE, true).u32(0xCAFEF00D).u8(7).done());
    // The number is echoed in front of the version: 3 + 4 + 6 = 13 = 0x0D bytes. The extra 7 at
    // the end of the request is not sent back.
    EXPECT_EQ(Sent(), "BE000DCAFEF00D322E302E3900");
    // Accepted and ignored.
    Receive(Wire(0xBB, false).u32(1).u32(2).done());
    Receive(Wire(0xC9, false).u8(1).u32(2).done());
    Receive(Wire(0x5C, false).u8(1).done());
    Receive(FeaturesPacket(0xFFFF));
    Receive(Wire(0xC6, false).done());
    // Five packets leave two entries. The feature word 0xFFFF reaches its service as 1 and not as
    // the raw number.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"features 1", "block check on"}));
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(WorldHandlers, DeathScreenOneClosesOnlyTheBoxOtherwiseTheBarksGoToo) {
    LogIn();
    // The bark is what tells the two codes apart: it has to survive code 1 and be gone after code
    // 0.
    ThePlayer()->AddBark({"hello", 0, 3, {0, 0}}, false);
    Receive(Wire(0x2C, false).u8(1).done());
    EXPECT_EQ(ThePlayer()->m_barks.size(), 1u);
    EXPECT_EQ(Calls("close"), std::vector<std::string>{"close modal box"});
    fakes.journal.Clear();
    // War mode is on beforehand, so the request to leave it at the end of the expected list has
    // something to end.
    ThePlayer()->m_warMode = 1;
    Receive(Wire(0x2C, false).u8(0).done());
    EXPECT_TRUE(ThePlayer()->m_barks.empty());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"close modal box", "close drag gump", "delete bark gumps",
                                                 "request war mode 0"}));
}

// ---- objects and mobiles ------------------------------------------------------------------

TEST_F(WorldHandlers, WorldItemsInEveryFlagForm) {
    LogIn();
    struct Case {
        const char* what;
        WorldItem item;
        std::string world;
    };
    // Graphics print in decimal, 0x0EED = 3821, and so do hues, 0x21 = 33. Amount, increment,
    // direction and flags are not in the snapshot and are checked on the item itself further down.
    const Case cases[] = {
        {"no optional field",
         {.serial = kItem, .graphic = 0x0EED, .place = Near(1, 0)},
         "0x40000010 g3821 @1001,1000,0 h0; "},
        {"every optional field",
         {.serial = kItem,
          .graphic = 0x0EED,
          .increment = 2,
          .amount = 500,
          .place = {1002, 1001, -3, 5},
          .hue = 0x0021,
          .flags = 0x20,
          .withIncrement = true,
          .withAmount = true,
          .withDirection = true,
          .withHue = true,
          .withFlags = true},
         "0x40000010 g3821 @1002,1001,-3 h33; "},
        {"hue without flags",
         {.serial = kItem, .graphic = 0x0EED, .place = Near(0, 2), .hue = 7, .withHue = true},
         "0x40000010 g3821 @1000,1002,0 h7; "},
    };
    for (const Case& c : cases) {
        // The item is removed before each form, so a field missing from one packet cannot keep its
        // value from the packet before.
        CObjectManager::ReleaseAll();
        Receive(WorldItemPacket(c.item));
        EXPECT_EQ(World(), c.world) << c.what;
    }
    const auto* item = static_cast<CItem*>(CObjectManager::FindObj(kItem));
    ASSERT_NE(item, nullptr);
    // The last case has no flags: none, direction 0, amount 1.
    EXPECT_EQ(item->m_statusFlags, 0);
    EXPECT_EQ(item->m_amount, 1);
    // The full form is sent to an item that exists by now. It is updated in place, which is why
    // `item`, fetched before this packet, can still be read.
    Receive(WorldItemPacket(cases[1].item));
    EXPECT_EQ(item->m_increment, 2);
    EXPECT_EQ(item->m_amount, 500);
    EXPECT_EQ(item->m_direction, 5);
    EXPECT_EQ(item->m_statusFlags, 0x20);
    // The player's serial is not an item.
    Receive(WorldItemPacket({.serial = kPlayer, .graphic = 0x0EED, .place = Near(3, 3)}));
    // The packet asked for x 1003 under the player's serial, and the player is still at 1000.
    EXPECT_EQ(ThePlayer()->m_x, kWorldX);
}

TEST_F(WorldHandlers, MobilesWithAndWithoutWornItems) {
    LogIn();
    Receive(MobileIncomingPacket({.serial = kMobile, .body = 401, .place = Near(2, 0), .notoriety = 3}, {}));
    EXPECT_EQ(World(), "0x200 g401 @1002,1000,0 h0 n3; ");
    // New and visible with the incoming-names option on: its name is asked for.
    EXPECT_EQ(Sent(), "0900000200");
    ClearSent();

    // Pretends that the mobile's bar is open. That is what turns the next packet into a status
    // request, since the mobile is no longer new.
    fakes.gameWindows.bars = {kMobile};
    // The same serial comes again with three worn items. Only the one on layer 30 is refused, with
    // one warning, while those on layers 5 and 25 are put on; a bad entry does not spoil the rest
    // of the packet.
    Receive(MobileIncomingPacket(
        {.serial = kMobile, .body = 401, .place = Near(2, 0), .notoriety = 4},
        {{0x40000031, 0x1515, 5, 0x22}, {0x40000032, 0x3EA0, 25, 0}, {0x40000033, 0x1516, 30, 0}}));
    const CMobile* mobile = AsMobile(CObjectManager::FindObj(kMobile));
    ASSERT_NE(mobile, nullptr);
    EXPECT_EQ(mobile->m_notoriety, 4);
    EXPECT_TRUE(mobile->IsMounted());  // layer 25 kept
    EXPECT_EQ(mobile->m_layers[5]->m_hue, 0x22);
    EXPECT_EQ(CObjectManager::FindObj(0x40000033), nullptr);  // layer 30 skipped
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_NE(m_warnings[0].find("layer 30 skipped"), std::string::npos);
    // Known already: no name request; its bar is open: a status request.
    EXPECT_EQ(Sent(), "34EDEDEDED0400000200");

    // A worn item with 0x2E, then moving, and the player's own flags.
    Receive(WornItemPacket({0x40000034, 0x1517, 6, 0}, kMobile));
    EXPECT_EQ(mobile->m_layers[6]->Serial(), 0x40000034u);
    Receive(MobileMovingPacket({.serial = kMobile, .body = 401, .place = Near(3, 0), .notoriety = 6}));
    EXPECT_EQ(mobile->m_notoriety, 6);
    fakes.journal.Clear();
    // For the player's own serial the flags are taken over and the bars of 0x100 are redrawn.
    Receive(MobileIncomingPacket({.serial = kPlayer, .body = 400, .place = kHere, .flags = 0x40}, {}));
    EXPECT_EQ(ThePlayer()->m_statusFlags, 0x40);
    EXPECT_EQ(Calls("redraw bars"), std::vector<std::string>{"redraw bars 0x100"});
}

TEST_F(WorldHandlers, CorpseEquipmentReadsFortyEntriesAtMost) {
    LogIn();
    Receive(WorldItemPacket({.serial = kCorpse, .graphic = kCorpseGraphic, .place = Near(1, 1)}));
    // Forty entries over layers 1 to 25 use some layers twice, and the later entry wins. Layer 1
    // gets i = 0 and then i = 25, layer 15 gets i = 14 and then i = 39, and layer 16 gets only i =
    // 15.
    std::vector<std::pair<std::uint8_t, std::uint32_t>> entries;
    for (std::uint32_t i = 0; i < 40; ++i)
        entries.emplace_back(static_cast<std::uint8_t>(1 + i % 25), 0x40000100 + i);
    // The `false` leaves out the closing 0. No warning is due, because the reading stops at forty
    // entries without looking for it; a shorter list without its 0 is logged, as the table of
    // malformed packets shows.
    Receive(CorpseEquipmentPacket(kCorpse, entries, false));
    const auto* corpse = static_cast<CCorpse*>(CObjectManager::FindObj(kCorpse));
    ASSERT_NE(corpse, nullptr);
    EXPECT_EQ(corpse->m_equipment[1], 0x40000100u + 25);
    EXPECT_EQ(corpse->m_equipment[15], 0x40000100u + 39);
    EXPECT_EQ(corpse->m_equipment[16], 0x40000100u + 15);
    EXPECT_TRUE(m_warnings.empty());
    // Layer 25 (the mount) is kept, 26 skipped.
    Receive(CorpseEquipmentPacket(kCorpse, {{25, 0x1234}, {26, 0x5678}}));
    EXPECT_EQ(corpse->m_equipment[25], 0x1234u);
    ASSERT_EQ(m_warnings.size(), 1u);
}

TEST_F(WorldHandlers, DeletionKeepsPartyMembersAndDeathsBeingPlayed) {
    LogIn();
    Receive(MobileIncomingPacket({.serial = kMobile, .place = Near(1, 0)}, {{0x40000031, 0x1515, 5, 0}}));
    Receive(MobileIncomingPacket({.serial = 0x300, .place = Near(2, 0)}, {}));
    Receive(MobileIncomingPacket({.serial = 0x301, .place = Near(3, 0)}, {}));
    // Three mobiles, three reasons: 0x200 is in the party, 0x300 is the last target and 0x301 has
    // a corpse link pending. All of this has to be set before the deletions arrive.
    Party().SetMember(0, kMobile);
    fakes.world.pendingCorpseLinks = {0x301};
    fakes.gameWindows.lastTarget = 0x300;
    fakes.journal.Clear();
    Receive(DeleteObjectPacket(kMobile));
    Receive(DeleteObjectPacket(0x300));
    Receive(DeleteObjectPacket(0x301));
    Receive(DeleteObjectPacket(kPlayer));
    Receive(DeleteObjectPacket(0x999));
    const CObj* member = CObjectManager::FindObj(kMobile);
    ASSERT_NE(member, nullptr);
    // The party member's object stays so that the party can still refer to it, but it is taken off
    // the map and its worn item is deleted.
    EXPECT_FALSE(member->IsPlaced());
    EXPECT_EQ(static_cast<const CItem*>(member)->m_inWorld, 0);
    EXPECT_EQ(CObjectManager::FindObj(0x40000031), nullptr);  // its worn item went
    EXPECT_EQ(CObjectManager::FindObj(0x300), nullptr);
    EXPECT_NE(CObjectManager::FindObj(0x301), nullptr);
    EXPECT_NE(ThePlayer(), nullptr);
    // The three target bars close once in all five deletions, so keeping the party member, the
    // dying mobile or the player does not close them.
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"close target bar 1", "close target bar 2", "close target bar 3"}));
}

TEST_F(WorldHandlers, StepsAttributesAndMarks) {
    LogIn();
    Receive(MobileIncomingPacket({.serial = kMobile, .place = Near(1, 0)}, {}));
    Receive(MoveRejectPacket(7, {1001, 1002, 0, 6}));
    Receive(MoveAckPacket(8, 2));
    Receive(Wire(0x97, false).u8(3).done());
    // Direction 6 came with the rejected step and notoriety 2 with the accepted one.
    EXPECT_EQ(ThePlayer()->m_direction, 6);
    EXPECT_EQ(ThePlayer()->m_notoriety, 2);
    // Each pair is sent as maximum and then current: 100, 90 prints as hits 90/100. The pool
    // packets below use the same order, so 20, 10 becomes mana 10/20.
    Receive(MobileAttributesPacket(kPlayer, 100, 90, 50, 40, 60, 55));
    Receive(PoolPacket(0xA2, kMobile, 20, 10));
    Receive(PoolPacket(0xA1, 0x999, 20, 10));  // unknown: nothing
    EXPECT_EQ(ThePlayer()->m_hitPoints, 90);
    EXPECT_EQ(ThePlayer()->m_maxStamina, 60);
    // A flag of 1 adds one serial to the set of this connection. Serial 0xFFFFFFFF with flag 0
    // empties the whole set and does not just remove one entry.
    Receive(Wire(0xC4, false).u32(kMobile).u8(1).done());
    EXPECT_TRUE(Connections::Find(m_main.get())->markedSerials.contains(kMobile));
    Receive(Wire(0xC4, false).u32(0xFFFFFFFF).u8(0).done());
    EXPECT_TRUE(Connections::Find(m_main.get())->markedSerials.empty());
    Receive(Wire(0xAA, false).u32(kMobile).done());
    Receive(Wire(0xAF, false).u32(kMobile).u32(kCorpse).u32(1).done());
    // The pool packet for the unknown serial 0x999 has no entry here. The flag 1 in the last line
    // is the third number of the death packet.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "reset player position 7 1001,1002,0",
                           "confirm step 8",
                           "server step 3",
                           "target bar hits 0x100 90/100",
                           "bar attributes 0x100 hits 90/100 mana 40/50 stamina 55/60 compared",
                           "bar attributes 0x200 mana 10/20",
                           "combatant bar 0x200",
                           "death 0x200 corpse 0x40000020 flag 1",
                       }));
    // The player update moves the player and clears the weather.
    fakes.journal.Clear();
    // The position is taken straight from the packet, and the walk state is reset with -1 in every
    // field, unlike the rejected step above, which passed its own number and place.
    Receive(PlayerUpdatePacket({.serial = kPlayer, .body = 401, .place = {1003, 1004, 2, 1}, .hue = 5}, 0));
    EXPECT_EQ(ThePlayer()->m_x, 1003);
    EXPECT_EQ(ThePlayer()->m_graphic, 401);
    EXPECT_EQ(ThePlayer()->m_hue, 5);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"delete marked container", "clear resync sent",
                                                 "center 1003,1004,2 area 0",
                                                 "reset player position -1 -1,-1,-1", "weather clear"}));
}

// ---- login errors and entering the world --------------------------------------------------

TEST_F(WorldHandlers, LoginErrorsByCodeWithAndWithoutASelectionWindow) {
    // `selection` tells whether the character selection window is open. The same code then gives
    // another owner for the box, another text or another follow-up; code 1 quits the program when
    // there is no such window.
    struct Case {
        std::uint8_t code;
        bool selection;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {0, true, {"close login boxes", "login box 'Incorrect password.' owner selection"}},
        {0,
         false,
         {"close login boxes",
          "login box 'You entered an incorrect password.  Closing...' owner none back to menu"}},
        {1,
         true,
         {"close login boxes",
          "login box 'This character does not exist anymore.  You will have to recreate it.' owner selection",
          "remove character 2"}},
        {1,
         false,
         {"close login boxes", "box 'Character does not exist.\n Closing...' 'Access Denied!' then quit 0"}},
        {4,
         true,
         {"close login boxes",
          "login box 'The client could not attach to the game server. It must have been taken down, please "
          "wait a "
          "few minutes and try again.' owner selection"}},
        {4,
         false,
         {"close login boxes",
          "login box 'The client could not attach to the game server. It must have been taken down, please "
          "wait a "
          "few minutes and try again.' owner main menu"}},
        {5,
         true,
         {"close login boxes", "close character waiting box and companion",
          "login box 'Another character from this account is currently online in this world.  You must "
          "either log "
          "in as that character or wait for it to time out.' owner selection"}},
    };
    for (const Case& c : cases) {
        fakes.journal.Clear();
        fakes.loginWindows.selection = c.selection;
        // The slot is set again in each round because the removal for code 1 lowers it; the
        // expected "remove character 2" needs it to be 2.
        fakes.loginWindows.slot = 2;
        Receive(Wire(0x53, false).u8(c.code).done());
        EXPECT_EQ(Calls(), c.calls) << int(c.code) << " " << c.selection;
    }
    // The removal lowered the slot once, and never below 0.
    fakes.loginWindows.selection = true;
    // At slot 0 there is nothing lower to go to, so the removal must leave it at 0.
    fakes.loginWindows.slot = 0;
    Receive(Wire(0x53, false).u8(1).done());
    EXPECT_EQ(fakes.loginWindows.slot, 0);
}

TEST_F(WorldHandlers, LoginCompleteUnderAnOpenBoxEntersOnlyWhenTheBoxCloses) {
    // An open box delays the entry: the handler stores an action in the box and returns, and the
    // link is not in the game until that action runs.
    fakes.loginWindows.modalBox = true;
    Receive(Wire(0x55, false).done());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"close character waiting box", "box action set"}));
    EXPECT_FALSE(GetLoginLink().inGame);
    ASSERT_TRUE(fakes.loginWindows.boxAction);
    fakes.journal.Clear();
    // Running the stored action does what closing the box would do. The journal was cleared just
    // before, so the list is the entry into the world alone.
    fakes.loginWindows.boxAction();
    EXPECT_TRUE(GetLoginLink().inGame);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"read character config", "load macros", "world view shown",
                                                 "redraw input line", "restore desktop", "view offset",
                                                 "draw surface 640x480"}));
    EXPECT_TRUE(Config().allowWindowResize);
    // The circle is centred across the 640 wide surface: 640 / 2 = 320.
    EXPECT_EQ(Config().circleTransX, 320);
    EXPECT_EQ(Config().circleTransY, 235);
}

TEST_F(WorldHandlers, EnteringTheWorldSizesTheWindowOnlyWithTheEdgesOnAndForAMaximisedDesktop) {
    // Both switches are on for the first part, so the edges are made again and the window is sized
    // twice: first to 640x480, then to 1024x738 for the maximised desktop.
    fakes.gameWindows.edges = true;
    fakes.gumps.desktopMaximised = true;
    Receive(Wire(0x55, false).done());
    EXPECT_EQ(Calls("recreate edges").size(), 1u);
    EXPECT_EQ(Calls("window size"),
              (std::vector<std::string>{"window size 0,0 640x480", "window size 0,0 1024x738"}));
    EXPECT_EQ(Calls("desktop gumps").size(), 1u);
    // Full screen: left and entered again at the in-game resolution.
    fakes.journal.Clear();
    // The application's present state and the stored setting are separate values, and the test
    // sets both before entering again.
    fakes.app.fullScreen = true;
    Config().fullScreen = true;
    fakes.gameWindows.edges = false;
    // Called directly this time, without a packet.
    EnterWorld();
    EXPECT_EQ(Calls("leave full screen").size(), 1u);
    EXPECT_EQ(Calls("enter full screen").size(), 1u);
    // The journal was cleared before this single entry, so both reads of the character
    // configuration belong to it. In full screen no window size is set.
    EXPECT_EQ(Calls("read character config").size(), 2u);
    EXPECT_TRUE(Calls("window size").empty());
}

// ---- status, skills, follow and war mode --------------------------------------------------

TEST_F(WorldHandlers, StatusOfFortyThreeBytesZeroesTheRest) {
    LogIn();
    // With `full` off, the packet ends after the fields that every mobile has. The size is
    // asserted so that the test fails at once if the builder starts to write more.
    const Bytes packet =
        MobileStatusPacket({.serial = kPlayer, .name = "Tester", .hits = 5, .maxHits = 9, .full = false});
    ASSERT_EQ(packet.size(), 43u);
    Receive(packet);
    // Every field not named in the expected record keeps its default, so the comparison also
    // proves that nothing past the 43 bytes was filled in.
    EXPECT_EQ(fakes.gameWindows.lastStatus,
              (StatusRecord{.name = "Tester", .hitPoints = 5, .maxHitPoints = 9}));
    // The strength is still -1, so the short form does not overwrite it with a zero.
    EXPECT_EQ(ThePlayer()->m_strength, -1);
    // A name that fills its 30 bytes without its zero is cut there.
    Receive(MobileStatusPacket({.serial = kPlayer, .name = std::string(40, 'n'), .full = false}));
    EXPECT_EQ(fakes.gameWindows.lastStatus.name, std::string(30, 'n'));
}

TEST_F(WorldHandlers, StrengthReportAfterTheFirstStatusOnly) {
    LogIn();
    // The player is put in the party so that the name from the status packet has a slot to go to.
    Party().SetMember(0, kPlayer);
    Status s{.serial = kPlayer,
             .name = "Tester",
             .strength = 45,
             .dexterity = 20,
             .intelligence = 30,
             .money = 70000};
    Receive(MobileStatusPacket(s));
    // Going from -1 to 45 is not a change to report, so the first packet after login stays silent.
    EXPECT_TRUE(Calls("system").empty());  // the first report after login
    s.strength = 50;
    Receive(MobileStatusPacket(s));
    // The difference is 50 - 45 = 5. Dexterity and intelligence are the same as before and add no
    // lines.
    EXPECT_EQ(Calls("system"), std::vector<std::string>{
                                   "system 'Your strength has changed by 5.  It is now 50.' hue 368 font 3"});
    EXPECT_EQ(ThePlayer()->m_strength, 50);
    EXPECT_EQ(Party().slots[0].name, "Tester");
    // The shop gets 70000 - 65536 = 4464.
    EXPECT_EQ(Calls("shop money").back(), "shop money 4464");  // the low 16 bits of 70000
    Config().statReport = false;
    s.strength = 40;
    Receive(MobileStatusPacket(s));
    // The count is still one, the line from before: with the option off, the drop to 40 is not
    // reported.
    EXPECT_EQ(Calls("system").size(), 1u);
    // An unknown mobile closes the target bars.
    fakes.journal.Clear();
    Receive(MobileStatusPacket({.serial = 0x999, .name = "Ghost", .full = false}));
    EXPECT_EQ(Calls("close target bar").size(), 3u);
}

TEST_F(WorldHandlers, SkillListKindZeroWithTwoRecordsClearsTheOthers) {
    // Filling the table with 7 makes the clearing visible, as skills missing from the list have to
    // become 0.
    Skills().values.fill(7);
    fakes.gameWindows.skillRequest = true;
    // Skill numbers count from 1 in this form, and a 0 ends the list: 3 goes to index 2 and 50 to
    // index 49.
    Receive(Wire(0x3A, true)
                .u8(0)
                .u16(3)
                .u16(500)
                .u16(510)
                .u8(1)
                .u16(50)
                .u16(1000)
                .u16(1000)
                .u8(2)
                .u16(0)
                .done());
    EXPECT_EQ(Skills().values[2], 500);
    EXPECT_EQ(Skills().secondValues[2], 510);
    EXPECT_EQ(Skills().locks[49], 2);
    // Two of the 50 skills were sent, which leaves 50 - 2 = 48 zeros.
    EXPECT_EQ(std::count(Skills().values.begin(), Skills().values.end(), 0), 48);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"open skills", "skill request 0", "skills local 0",
                                                 "skills skill 2 500 510 1", "skills local 0",
                                                 "skills skill 49 1000 1000 2", "skills redraw"}));
    // Kind 1 fills the separate window only.
    fakes.journal.Clear();
    // Number 1 means index 0 here as well. The main table keeps its 0 there although 5 was sent,
    // since this kind belongs to the separate window.
    Receive(Wire(0x3A, true).u8(1).u16(1).u16(5).u16(6).u8(0).done());
    EXPECT_EQ(Skills().values[0], 0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"open separate skills", "separate skill 0 5 6 0",
                                                 "skills redraw", "separate redraw"}));
}

TEST_F(WorldHandlers, OneSkillAndSkillNames) {
    fakes.gameWindows.skillsWindow = true;
    // The single form, unlike the list, gives the index itself: 4 is stored at 4 and has no
    // closing 0.
    Receive(Wire(0x3A, true).u8(0xFF).u16(4).u16(321).u16(400).u8(1).done());
    EXPECT_EQ(Skills().values[4], 321);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"report skill 4 321", "skills local 0",
                                                 "skills skill 4 321 400 1", "skills redraw"}));
    Wire names(0x3A, true);
    // Each name is a use flag, a length byte and the text. The first length, 8, includes the zero
    // after "Alchemy". The second name has 100 characters without a zero and is cut to 79.
    names.u8(0xFE).u16(2).u8(1).u8(8).text("Alchemy", 8).u8(0).u8(100);
    for (int i = 0; i < 100; ++i) names.u8('x');
    Receive(names.done());
    EXPECT_EQ(Skills().names[0], "Alchemy");
    EXPECT_EQ(Skills().useFlags[0], 1);
    EXPECT_EQ(Skills().names[1], std::string(79, 'x'));
}

TEST_F(WorldHandlers, FollowZeroAndAKnownSerialShowsBothBarks) {
    LogIn();
    Receive(MobileIncomingPacket({.serial = kMobile, .place = Near(1, 0)}, {}));
    fakes.journal.Clear();
    // A first serial of 0 stands for the player, who gets the bark about no longer following; the
    // second serial is looked up and gets the other bark.
    Receive(Wire(0x15, false).u32(0).u32(kMobile).done());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"bark over 0x100 'No longer following.'",
                                                 "bark over 0x200 'Now following.'"}));
    EXPECT_EQ(ThePlayer()->m_following, 1);
    // 0x30 stores a pointer to the mobile as the attack target and 0x31 clears it, so no target is
    // left behind for later.
    Receive(Wire(0x30, false).u32(kMobile).done());
    EXPECT_EQ(ThePlayer()->m_attackTarget, CObjectManager::FindObj(kMobile));
    Receive(Wire(0x31, false).done());
    EXPECT_EQ(ThePlayer()->m_attackTarget, nullptr);
    fakes.journal.Clear();
    Receive(Wire(0x72, false).u8(1).u8(7).u8(8).u8(9).done());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"war bytes 7 8 9", "set war mode 1"}));
}

TEST_F(WorldHandlers, FightingValuesAboveTheScaleAreKeptWithALogLine) {
    LogIn();
    struct Case {
        std::uint8_t value1, value2;
        std::size_t warnings;
    };
    // 100 is the last value without a warning. Each value is judged by itself, so 101 and 255
    // together give two.
    const Case cases[] = {{100, 0, 0}, {101, 0, 1}, {0, 255, 1}, {101, 255, 2}};
    for (const Case& c : cases) {
        m_warnings.clear();
        fakes.journal.Clear();
        Receive(Wire(0x72, false).u8(0).u8(1).u8(c.value1).u8(c.value2).done());
        // Sent back as they came: only the window shows them at 100.
        EXPECT_EQ(Calls().front(),
                  "war bytes 1 " + std::to_string(c.value1) + " " + std::to_string(c.value2));
        ASSERT_EQ(m_warnings.size(), c.warnings) << int(c.value1) << " " << int(c.value2);
        for (const std::string& w : m_warnings) EXPECT_NE(w.find("is shown as 100"), std::string::npos) << w;
    }
}

// ---- malformed packets ----------------------------------------------------------------------

TEST_F(WorldHandlers, MalformedPacketsAreDroppedOrCutWithALogLineAndChangeNothing) {
    LogIn();
    Receive(MobileIncomingPacket({.serial = kMobile, .place = Near(1, 0)}, {}));
    Receive(WorldItemPacket({.serial = kCorpse, .graphic = kCorpseGraphic, .place = Near(1, 1)}));
    // Making the mobile caused a name request. The buffer is emptied so that the loop can demand
    // that nothing at all is sent.
    ClearSent();
    fakes.journal.Clear();
    // The snapshot holds one mobile and one corpse. Any object added, moved or dressed by a bad
    // packet would change it.
    const std::string before = World();
    // A valid full status is cut to 50 bytes and its length byte is corrected to match. The packet
    // is then consistent in itself and fails only because its fields need more.
    Bytes full = MobileStatusPacket({.serial = kPlayer, .name = "Tester", .strength = 50});
    full.resize(50);
    full[2] = 50;
    // Written out by hand with a length of 5, it has two bytes where the four of the number should
    // be.
    Bytes shortEcho = {0xBE, 0, 5, 1, 2};
    struct Case {
        const char* what;
        Bytes packet;
    };
    // In the second case y is 0xC3E8, which is 1000 with its two top bits set; the fields these
    // announce would lie past the last byte. The cut 0x78 item does the same with graphic 0x9515,
    // which is 0x1515 with its top bit set. The last case is answered, and as the send buffer only
    // grows, it has to stay last or the cases after it would fail the check for an empty buffer.
    const Case cases[] = {
        {"0x1A shorter than its fields", Wire(0x1A, true).u32(kItem).u16(1).done()},
        {"0x1A with flags past the end", Wire(0x1A, true)
                                             .u32(kItem | 0x80000000)
                                             .u16(0x8001)
                                             .u8(1)
                                             .u16(2)
                                             .u16(1001)
                                             .u16(0xC3E8)
                                             .u8(0)
                                             .done()},
        {"0x78 items without their 0",
         MobileIncomingPacket({.serial = 0x500, .place = Near(1, 1)}, {{0x40000050, 0x1515, 5, 0}}, false)},
        {"0x78 item cut", Wire(0x78, true)
                              .u32(0x500)
                              .u16(400)
                              .u16(1000)
                              .u16(1000)
                              .u8(0)
                              .u8(0)
                              .u16(0)
                              .u8(0)
                              .u8(1)
                              .u32(0x40000050)
                              .u16(0x9515)
                              .u8(3)
                              .done()},
        {"0x78 an item on layer 255",
         MobileIncomingPacket({.serial = kMobile, .place = Near(1, 0)}, {{0x40000051, 0x1515, 255, 0}})},
        {"0x2E on layer 30", WornItemPacket({0x40000052, 0x1515, 30, 0}, kMobile)},
        {"0x89 on layer 26", CorpseEquipmentPacket(kCorpse, {{26, 0x40000053}})},
        {"0x89 without its 0", CorpseEquipmentPacket(kCorpse, {{3, 0x40000054}}, false)},
        {"0x11 full in 50 bytes", full},
        {"0x11 shorter than its name", Wire(0x11, true).u32(kPlayer).text("abc", 10).done()},
        {"0x3A skill index 50", Wire(0x3A, true).u8(0xFF).u16(50).u16(1).u16(1).u8(0).done()},
        {"0x3A skill number 51", Wire(0x3A, true).u8(2).u16(51).u16(1).u16(1).u8(0).u16(0).done()},
        {"0x3A names count 1000", Wire(0x3A, true).u8(0xFE).u16(1000).u8(1).u8(3).text("ab", 3).done()},
        {"0x3A one skill cut", Wire(0x3A, true).u8(0xFF).u16(1).u16(1).done()},
        {"0xBE of 5 bytes", shortEcho},
        {"0xBD of 3 bytes answers", Wire(0xBD, true).done()},
    };
    for (const Case& c : cases) {
        m_warnings.clear();
        Receive(c.packet);
        EXPECT_EQ(World(), before) << c.what;
        // The description steers the check: a case with "answers" in its text is excused from the
        // warning and from sending nothing, so that word must not be used for other cases.
        if (std::string(c.what).find("answers") == std::string::npos) {
            EXPECT_EQ(m_warnings.size(), 1u)
                << c.what << (m_warnings.empty() ? "" : ": " + m_warnings.back());
            EXPECT_EQ(m_main->SendLength(), 0u) << c.what;
        }
    }
    // The cut full status carried strength 50, and -1 shows that none of it was stored before the
    // length check.
    EXPECT_EQ(ThePlayer()->m_strength, -1);
    // All 50 skills are still 0, so neither the numbers out of range nor the cut record wrote a
    // value.
    EXPECT_EQ(std::count(Skills().values.begin(), Skills().values.end(), 0), 50);
    EXPECT_EQ(Calls("status windows"), std::vector<std::string>{});
}
