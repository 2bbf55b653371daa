// The handlers of containers, drag effects, text, placement targets, the game's windows and the
// edit server, through the dispatcher against the real object manager, the window registry, a
// recording speech display and the service fakes: what each packet opens, fills, shows and
// sends, the edge cases that decide between windows, and malformed packets dropped whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/ServiceFakes.h"
#include "shared/base/chat/SpeechDisplay.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/BBGump.h"
#include "shared/base/gumps/BBMsgGump.h"
#include "shared/base/gumps/BookGump.h"
#include "shared/base/gumps/CourseGump.h"
#include "shared/base/gumps/GenericGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/ObjPickerGump.h"
#include "shared/base/gumps/PaperdollGump.h"
#include "shared/base/gumps/ProfileGump.h"
#include "shared/base/gumps/ShopGump.h"
#include "shared/base/gumps/SpellbookGump.h"
#include "shared/base/gumps/StringPickerGump.h"
#include "shared/base/gumps/StringQueryGump.h"
#include "shared/base/gumps/TipsGump.h"
#include "shared/base/gumps/TradeGump.h"
#include "shared/base/gumps/WindowRegistry.h"
#include "shared/base/handlers/ObjectHandlers.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/handlers/TargetHandlers.h"
#include "shared/base/handlers/WorldEventHandlers.h"
#include "shared/base/handlers/WorldStateHandlers.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/HueGump.h"
#include "shared/base/ui/ToggleControl.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/MultiPreview.h"
#include "shared/base/world/TileData.h"
#include "support/ClientFixture.h"
#include "support/PacketRecorder.h"
#include "support/datagen/RemapFiles.h"
#include "support/datagen/TileData.h"
#include "support/testshard/WorldPackets.h"

namespace {
using testsupport::HexBytes;
using namespace testshard;

// Serials of the small world SetUp builds: the player, a loose item, a backpack, a map and another
// mobile. In logged lines the player appears as 0x100.
constexpr std::uint32_t kPlayer = kWorldPlayer;
constexpr std::uint32_t kItem = 0x40000010;
constexpr std::uint32_t kBox = 0x40000020;
constexpr std::uint32_t kMapItem = 0x40000030;
constexpr std::uint32_t kMobile = 0x00000200;

// Wide speech as the display was handed it.
class RecordingSpeech final : public SpeechDisplayService {
public:
    // Flattens each call into one line to compare. Characters outside ASCII become '?', so 0x263A
    // is logged as '?' and the expected strings stay plain.
    void DisplayUnicodeSpeech(const UnicodeSpeech& s) override {
        std::string text;
        for (char16_t c : s.text) text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        lines.push_back(Hex(s.serial) + " type " + std::to_string(s.type) + " '" + s.name + "' '" + text +
                        "'");
    }
    std::vector<std::string> lines;
};

// Windows made by an earlier test of the same program go first.
void DeleteTopLevelGumps() {
    while (CGumpManager::firstGump != nullptr) DeleteGump(CGumpManager::firstGump);
}

// Each test starts from the same five objects and empty logs, with a connection that has no
// socket. Packets go straight to the dispatcher, and the outcome is read from the service journal,
// the window log, the speech lines, the warnings or the send buffer.
class WindowHandlers : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        // Much of the client's state is global, so what an earlier test left is shut down or reset
        // before anything new is installed.
        Connections::shutdown();
        CObjectManager::shutdown();
        DrawManager::shutdown();
        ResetPacketHandlers();
        RegisterHandlers();
        ResetWorldState();
        ResetObjectHandlerData();
        ResetTargetHandlerData();
        WindowRegistry::Reset();
        SpeechIgnoreList.entries.clear();
        InstallSpeechDisplay(&speech);
        GetNetSettings() = NetSettings{};
        GetNetSettings().localAddress = 0x7F000001;
        fakes.Install();
        // Set after the fakes are installed, so that packets reach the real object manager while
        // the other services stay recorded.
        ServiceHub().objects = &ObjectManagerService();
        CObjectManager::LoadTileData();
        m_main = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_main;
        Connections::Append(m_main).name = "Velmor Test Shard";
        // Keeps warnings only. Tests count them to tell a packet that was dropped from one that
        // was accepted and did nothing.
        m_observer = QZReport::addObserver([this](const QZReport::Line& line) {
            if (line.prefix.find("warning") != std::string::npos) warnings.push_back(line.text);
        });
        // The player has to exist first; the items and the mobile are then placed within three
        // tiles of it.
        LoginConfirm c;
        c.serial = kPlayer;
        c.place = {kWorldX, kWorldY, 0, 2};
        Receive(LoginConfirmPacket(c));
        Receive(WorldItemPacket({.serial = kItem, .graphic = 0x0EED, .place = {1001, 1000, 0, 0}}));
        Receive(WorldItemPacket(
            {.serial = kBox, .graphic = datagen::sample::kBackpack, .place = {1000, 1001, 0, 0}}));
        Receive(WorldItemPacket(
            {.serial = kMapItem, .graphic = datagen::sample::kMap, .place = {999, 1000, 0, 0}}));
        Receive(MobileIncomingPacket({.serial = kMobile, .place = {1003, 1000, 0, 0}}, {}));
        // The packets above leave traces of their own, so the logs are emptied for the test to see
        // only what it causes.
        fakes.journal.Clear();
        warnings.clear();
    }
    void TearDown() override {
        // The windows the packets opened go before the objects they show.
        while (CGumpManager::firstGump != nullptr) DeleteGump(CGumpManager::firstGump);
        // The observer and the speech display both refer to members of this fixture and are
        // detached before it goes.
        QZReport::removeObserver(m_observer);
        InstallSpeechDisplay(nullptr);
        WindowRegistry::Reset();
        SpeechIgnoreList.entries.clear();
        DefManager::shutdown();
        ResetTargetHandlerData();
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
    std::vector<std::string> Windows() const { return WindowRegistry::Log(); }
    std::string Sent() const { return HexBytes(m_main->SendBuffer()); }
    // Gives the test an empty send buffer, so Sent() shows only what follows.
    void ReplaceMain() {
        // The send buffer of a connection without a socket only grows: a new one starts empty.
        auto fresh = std::make_shared<CClientSock>();
        // The old pointer finds the entry, so this comes before m_main changes. Replacing the
        // connection inside the entry keeps its name, and the list, the current connection and
        // m_main end up agreeing.
        Connections::Find(m_main.get())->connection = fresh;
        Connections::CurrentConnection() = fresh;
        m_main = fresh;
    }
    // Empties the logs and nothing else: objects, open windows and sent bytes stay as they are.
    void Clear() {
        fakes.journal.Clear();
        WindowRegistry::ClearLog();
        speech.lines.clear();
        warnings.clear();
    }
    // Lists items as serial@x,y in the order of the container's links; a test that does not care
    // about the order sorts the result. An unknown serial gives an empty list.
    std::vector<std::string> Contents(std::uint32_t container) {
        std::vector<std::string> found;
        CContainerObj* box = AsContainer(CObjectManager::FindObj(container));
        if (box == nullptr) return found;
        for (CObj* o = box->m_contents; o != nullptr; o = o->m_placedLinks.next)
            found.push_back(Hex(o->Serial()) + "@" + std::to_string(o->m_x) + "," + std::to_string(o->m_y));
        return found;
    }
    // The packet that puts one item into a container, twenty bytes without a length field.
    static Bytes ContainerItem(std::uint32_t serial, std::uint16_t x, std::uint16_t y,
                               std::uint32_t container) {
        return Wire(0x25, false)
            .u32(serial)
            .u16(0x0EED)
            .u8(0)
            .u16(1)
            .u16(x)
            .u16(y)
            .u32(container)
            .u16(0)
            .done();
    }

    ServiceFakes fakes;
    RecordingSpeech speech;
    std::shared_ptr<CClientSock> m_main;
    std::vector<std::string> warnings;
    int m_observer = 0;
};
}  // namespace

// ---- containers and drags -------------------------------------------------------------------

TEST_F(WindowHandlers, ContainerWindowsOpenByGumpIdAndASpellbookIsReused) {
    RegisterItemWindows();  // the radar that 0x24 opens and closes is a real window
    ASSERT_TRUE(CObjectManager::FindObj(kBox)->IsContainer());
    // Nine packets leave six log lines. Serial 0xFFFFFFFF is logged as 0x0; gump 0xFFFF means a
    // spellbook, which shows up in the window list and not in this log; gump 5010 opens the radar
    // for serial 1 and closes it for serial 0; an unknown object opens nothing.
    Receive(Wire(0x24, false).u32(0xFFFFFFFF).u16(7).done());
    Receive(Wire(0x24, false).u32(kBox).u16(60).done());
    Receive(Wire(0x24, false).u32(kBox).u16(500).done());
    Receive(Wire(0x24, false).u32(kPlayer).u16(10).done());
    Receive(Wire(0x24, false).u32(kBox).u16(0xFFFF).done());
    Receive(Wire(0x24, false).u32(kBox).u16(0xFFFF).done());
    Receive(Wire(0x24, false).u32(1).u16(5010).done());
    Receive(Wire(0x24, false).u32(0).u16(5010).done());
    Receive(Wire(0x24, false).u32(0x12345).u16(60).done());  // no such object
    EXPECT_EQ(Windows(), (std::vector<std::string>{
                             "open gump 7 0x0",
                             "open gump 60 0x40000020 container",
                             "open gump 500 0x40000020",
                             "open gump 10 0x100",
                             "open gump 5010 0x0",
                             "close radar",
                         }));
    // One spellbook window for the box, opened at the centre of the play area.
    std::size_t books = 0;
    // Spellbooks are counted in the real window list: two packets for the same box must leave one.
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        books += g->IsSpellbookGump() ? 1 : 0;
    EXPECT_EQ(books, 1u);
    EXPECT_NE(CSpellbookGump::Find(kBox), nullptr);
}

TEST_F(WindowHandlers, ContentsReplaceWhatTheContainerHeldAndCountZeroChangesNothing) {
    // An item already in the box shows whether a contents packet adds to it or replaces it.
    Receive(ContainerItem(0x40000100, 10, 20, kBox));
    EXPECT_EQ(Contents(kBox), std::vector<std::string>{"0x40000100@10,20"});
    // A count of zero is a well-formed packet, yet the old item stays: replacing begins only when
    // there is a record to put in.
    const Bytes empty = Wire(0x3C, true).u16(0).done();
    Receive(empty);
    EXPECT_EQ(Contents(kBox), std::vector<std::string>{"0x40000100@10,20"});

    Wire full(0x3C, true);
    full.u16(2);
    // The low byte of each serial doubles as the x position, so the two records end up at 1,5 and
    // 2,5 and cannot be confused.
    for (std::uint32_t serial : {0x40000101u, 0x40000102u})
        full.u32(serial)
            .u16(0x0EED)
            .u8(0)
            .u16(1)
            .u16(static_cast<std::uint16_t>(serial & 0xFF))
            .u16(5)
            .u32(kBox)
            .u16(0);
    Receive(full.done());
    std::vector<std::string> held = Contents(kBox);
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<std::string>{"0x40000101@1,5", "0x40000102@2,5"}));
    // The earlier item is gone from the object manager too, not merely unlinked from the box.
    EXPECT_EQ(CObjectManager::FindObj(0x40000100), nullptr);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(WindowHandlers, ARefusedLiftPutsTheItemBackAndSaysWhyForTheFiveReasons) {
    struct Case {
        std::uint8_t reason;
        std::vector<std::string> lines;
    } const cases[] = {
        {1, {"system 'That is too far away.' hue 0 font 3"}},
        {3, {"system 'That item does not belong to you.  You'll have to steal it.' hue 0 font 3"}},
        {5, {}},
    };
    // The rounds build on each other: the item put back in one round is the one lifted in the
    // next. Reason 5 prints no line, yet it restores the item and releases the hold just like the
    // others.
    for (const Case& c : cases) {
        CObj* item = CObjectManager::FindObj(kItem);
        ASSERT_NE(item, nullptr);
        CObjectManager::GetObject(item, 0);
        // While held, the item cannot be found by its serial, so the pointer obtained before the
        // lift is not used again.
        ASSERT_EQ(CObjectManager::FindObj(kItem), nullptr);
        // Cleared after the lift, so that the single "clear holding" is the refusal's.
        Clear();
        Receive(Wire(0x27, false).u8(c.reason).done());
        CObj* back = CObjectManager::FindObj(kItem);
        ASSERT_NE(back, nullptr) << int(c.reason);
        EXPECT_EQ(back->m_x, 1001);
        EXPECT_EQ(back->m_graphic, 0x0EED);
        EXPECT_EQ(fakes.journal.With("system"), c.lines);
        EXPECT_EQ(fakes.journal.Count("clear holding"), 1);
    }
}

TEST_F(WindowHandlers, ARefusedLiftFromAContainerGoesBackIntoIt) {
    // The refusal carries no container or position. Getting back to 30,40 inside the box therefore
    // depends on what the client remembered at the lift.
    Receive(ContainerItem(0x40000100, 30, 40, kBox));
    CObjectManager::GetObject(CObjectManager::FindObj(0x40000100), 0);
    EXPECT_TRUE(Contents(kBox).empty());
    Receive(Wire(0x27, false).u8(0).done());
    EXPECT_EQ(Contents(kBox), std::vector<std::string>{"0x40000100@30,40"});
}

TEST_F(WindowHandlers, AMovingItemRunsFromAMobileOrAPlaceToAMobileOrAPlace) {
    // Each end carries a serial and a place. The source lies at 1003,1000 with height 1 and the
    // target at 1000,1002 with height 0xFF, which is read as -1.
    auto effect = [](std::uint32_t source, std::uint32_t target) {
        return Wire(0x23, false)
            .u16(0x0EED)
            .u8(2)
            .u16(0)
            .u16(0)
            .u32(source)
            .u16(1003)
            .u16(1000)
            .u8(1)
            .u32(target)
            .u16(1000)
            .u16(1002)
            .u8(0xFF)
            .done();
    };
    // A mobile that exists is used by its serial; an unknown serial or a plain item falls back to
    // the place. The place is logged with y in the upper half: 1000,1002 becomes 0x3EA03E8.
    Receive(effect(kMobile, 0x12345));
    Receive(effect(kItem, kPlayer));
    // In the expected lines g3823 is 0x0EED, or 3821, raised by 2, the value of the byte that
    // follows the graphic in the packet.
    EXPECT_EQ(fakes.journal.With("effect"),
              (std::vector<std::string>{"effect 0 g3823 from 0x200,1 to 0x3EA03E8,-1 bytes 5 0 0 0 0 0",
                                        "effect 0 g3823 from 0x3E803EB,1 to 0x100,-1 bytes 5 0 0 0 0 0"}));
}

TEST_F(WindowHandlers, GroupNoticesBarkOverThePlayerOrTheNewMember) {
    // With a first serial of 0 the second number picks the notice: 1 says removed, 0 says illegal,
    // both over the player. Of the two packets that pair player and mobile, one shows nothing,
    // which leaves three barks from four packets.
    Receive(Wire(0x39, false).u32(0).u32(1).done());
    Receive(Wire(0x39, false).u32(0).u32(0).done());
    Receive(Wire(0x39, false).u32(kPlayer).u32(kMobile).done());
    Receive(Wire(0x39, false).u32(kMobile).u32(kPlayer).done());
    EXPECT_EQ(fakes.journal.With("bark"), (std::vector<std::string>{"bark over 0x100 'Removed from group.'",
                                                                    "bark over 0x100 'Illegal group.'",
                                                                    "bark over 0x200 'Now grouped.'"}));
}

// ---- windows the server opens ---------------------------------------------------------------

TEST_F(WindowHandlers, TipsAndNoticesAreSavedAndOnlyTipsOpenAWindow) {
    DeleteTopLevelGumps();
    // Longer than one line of the tips window. With the five characters "ab\rc\r" in front, the
    // declared text length is 105.
    const std::string longLine(100, 'x');
    Receive(Wire(0xA6, true)
                .u8(0)
                .u32(42)
                .u16(static_cast<std::uint16_t>(longLine.size() + 5))
                .text("ab\rc\r" + longLine, longLine.size() + 5)
                .done());
    // The first byte chooses where the number is stored: 0 is a tip and updates lastTip, 1 is a
    // notice and updates currentVer.
    EXPECT_EQ(Config().lastTip, 42);
    Receive(Wire(0xA6, true).u8(1).u32(7).u16(2).text("hi", 2).done());
    EXPECT_EQ(Config().currentVer, 7);
    std::vector<CTipsGump*> tips;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* t = dynamic_cast<CTipsGump*>(g)) tips.push_back(t);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_TRUE(tips[0]->m_tip);
    EXPECT_EQ(tips[0]->m_x, 200);
    EXPECT_EQ(tips[0]->m_y, 100);
    // Carriage returns end lines, and a line longer than 79 characters is broken there: 100
    // becomes 79 and 21.
    EXPECT_EQ(tips[0]->m_lines,
              (std::vector<std::string>{"ab", "c", std::string(79, 'x'), std::string(21, 'x')}));
    DeleteGump(tips[0]);
}

TEST_F(WindowHandlers, ServerGumpTextsAreWideBigEndianAndTheCountIsChecked) {
    // After the layout and its length comes a count of two texts. The first has two characters,
    // one 16-bit unit each, and the second has length 0, which is allowed.
    Receive(Wire(0xB0, true)
                .u32(kItem)
                .u32(0x77)
                .u32(10)
                .u32(20)
                .u16(6)
                .text("{page}", 6)
                .u16(2)
                .u16(2)
                .u16('H')
                .u16('i')
                .u16(0)
                .done());
    // Returns the first server gump in the window list, or null. It is run again after the second
    // packet to show that none was opened.
    auto generic = [] {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* found = dynamic_cast<GenericGump*>(g)) return found;
        return static_cast<GenericGump*>(nullptr);
    };
    GenericGump* gump = generic();
    ASSERT_NE(gump, nullptr);
    EXPECT_EQ(gump->m_serial, kItem);
    EXPECT_EQ(gump->m_gumpId, 0x77u);
    EXPECT_EQ(gump->m_x, 10);
    EXPECT_EQ(gump->m_y, 20);
    DeleteGump(gump);
    // Claims 500 texts but carries one, so the packet is dropped with one warning. The first gump
    // was deleted above; any found now would be this packet's.
    Receive(Wire(0xB0, true).u32(kItem).u32(0x77).u32(0).u32(0).u16(0).u16(500).u16(1).u16('a').done());
    EXPECT_EQ(generic(), nullptr);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(WindowHandlers, PaperdollSignCourseQueryHelpAndPointer) {
    // The second packet for the same mobile only brings the open paperdoll to the front, and one
    // that names an item is ignored.
    Receive(Wire(0x88, false).u32(kMobile).text("Lord Bob", 60).u8(1).done());
    Receive(Wire(0x88, false).u32(kMobile).text("Lord Bob", 60).u8(1).done());
    Receive(Wire(0x88, false).u32(kItem).text("not a mobile", 60).u8(1).done());
    Receive(Wire(0x8B, true).u32(kItem).u16(100).u16(4).text("Inn", 4).u16(5).text("Rest", 5).done());
    Receive(Wire(0x8B, true).u32(kItem).u16(100).u16(4).text("Inn", 4).u16(5).text("Rest", 5).done());
    Receive(
        Wire(0x90, false).u32(kMapItem).u16(5021).u16(0).u16(0).u16(100).u16(100).u16(200).u16(200).done());
    // Art 5020 adds no course line to the log, unlike 5021 above.
    Receive(
        Wire(0x90, false).u32(kMapItem).u16(5020).u16(0).u16(0).u16(100).u16(100).u16(200).u16(200).done());
    Receive(Wire(0xAB, true)
                .u32(kItem)
                .u16(3)
                .u16(5)
                .text("Name", 5)
                .u8(1)
                .u8(0)
                .u32(20)
                .u16(3)
                .text("Al", 3)
                .done());
    // Text is read in pairs of bytes, so the lone 0x41 is left over and the help reads "Ok".
    Receive(Wire(0xB7, true).u32(kItem).u16('O').u16('k').u8(0x41).done());  // an odd last byte
    Receive(Wire(0xBA, false).u8(1).u16(1200).u16(900).done());
    const std::vector<std::string> log = Windows();
    // Ten packets, six lines: the paperdoll of an item, the repeated sign, the second map and the
    // query add none. The query is found as the modal window instead.
    ASSERT_EQ(log.size(), 6u);
    auto* query = dynamic_cast<CStringQueryGump*>(CGumpManager::modalGump);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->m_serial, kItem);
    EXPECT_EQ(query->m_id, 3);
    EXPECT_EQ(query->m_flags, 1);
    EXPECT_EQ(query->m_style, 0);
    // Style 0 gives the query no entry control, even though the packet carries a text for it.
    EXPECT_EQ(query->m_entry, nullptr);
    // The x position where the paperdoll opens is not what is tested, so only the two ends of the
    // line are compared.
    EXPECT_TRUE(log[0].starts_with("open paperdoll 0x200 at ")) << log[0];
    EXPECT_TRUE(log[0].ends_with(",0 'Lord Bob' flags 1")) << log[0];
    EXPECT_EQ(log[1], "front paperdoll 0x200");
    EXPECT_EQ(log[2], "open sign 0x40000010 at 100,100 art 100 'Inn' 'Rest'");
    EXPECT_EQ(log[3], "open course 0x40000030 at 0,0 art 5021 0 0 100 100 200 200");
    EXPECT_TRUE(log[4].starts_with("open help 0x40000010 at ") && log[4].ends_with(" 'Ok'")) << log[4];
    EXPECT_EQ(log[5], "pointer 1200,900 shown");
}

TEST_F(WindowHandlers, HelpTextsReplaceTheOpenPopupUnlessItIsPinned) {
    Receive(Wire(0xB7, true).u32(kItem).done());  // seven bytes: an empty text
    // An unpinned popup is closed before the new one opens, which gives the "close help" line
    // between the two.
    Receive(Wire(0xB7, true).u32(kBox).u16('B').done());
    ASSERT_NE(WindowRegistry::FindAny(WindowKind::HelpPopup), nullptr);
    // Pinned from here on: the next packet, valid in itself, must neither close this popup nor
    // open another.
    WindowRegistry::FindAny(WindowKind::HelpPopup)->pinned = true;
    Receive(Wire(0xB7, true).u32(kItem).u16('C').done());
    Receive(Wire(0xB7, true).u32(0x12345).u16('D').done());  // no such object
    std::vector<std::string> log = Windows();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[0].starts_with("open help 0x40000010") && log[0].ends_with(" ''")) << log[0];
    EXPECT_EQ(log[1], "close help");
    EXPECT_TRUE(log[2].starts_with("open help 0x40000020") && log[2].ends_with(" 'B'")) << log[2];
    // Neither the empty text nor the unknown object counts as malformed.
    EXPECT_TRUE(warnings.empty());
}

TEST_F(WindowHandlers, PaperdollPacketOpensOneWindowWithItsTitleCutToTheField) {
    // The windows earlier packets made go first, so that only the paperdoll's are counted.
    CGumpManager::shutdown();
    // With the real windows registered, the packet makes an actual CPaperdollGump whose title can
    // be read, instead of a log line.
    RegisterItemWindows();
    // Sixty characters fill the field and leave no room for a terminator. The last byte is given
    // up for it, so 59 remain.
    std::string longTitle(60, 'T');
    Receive(Wire(0x88, false).u32(kMobile).text(longTitle, 60).u8(0).done());
    Receive(Wire(0x88, false).u32(kMobile).text("Lord Bob", 60).u8(0).done());
    std::vector<CPaperdollGump*> dolls;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* doll = dynamic_cast<CPaperdollGump*>(g)) dolls.push_back(doll);
    // The second packet reused the window, and the title below is still the first packet's.
    ASSERT_EQ(dolls.size(), 1u);
    EXPECT_EQ(dolls[0]->m_title, std::string(59, 'T'));
    CGumpManager::shutdown();
}

// ---- speech and messages --------------------------------------------------------------------

namespace {
// Builds speech with hue 52, font 3 and a thirty-byte name field; the text gets its terminator and
// fills the rest of the packet.
Bytes Ascii(std::uint32_t serial, std::uint8_t type, const std::string& text,
            const std::string& name = "Bob") {
    return Wire(0x1C, true)
        .u32(serial)
        .u16(0x190)
        .u8(type)
        .u16(52)
        .u16(3)
        .text(name, 30)
        .text(text, text.size() + 1)
        .done();
}
}  // namespace

TEST_F(WindowHandlers, AsciiSpeechByTypeSpeakerAndIgnoreList) {
    // The filter could change the texts, so it is off while they are compared.
    Config().obscenityFilter = false;
    // The table sets out who speaks and how. Serial 0xFFFFFFFF is the system; type 1 from a mobile
    // is printed with the name in front; a type 6 label barks over its object, or is printed
    // without a name if the object is unknown; types 0 and 10 bark; types 5 and 11 show nothing.
    struct Case {
        Bytes packet;
        std::vector<std::string> calls;
    } const cases[] = {
        {Ascii(0xFFFFFFFF, 1, "Restart"), {"system '[System]: Restart' hue 52 font 3"}},
        {Ascii(kMobile, 1, "Hail"), {"system 'Bob: Hail' hue 52 font 3"}},
        {Ascii(0x12345, 6, "a label"), {"system 'a label' hue 52 font 3"}},
        {Ascii(kItem, 6, "a label"), {"bark over 0x40000010 'a label'"}},
        {Ascii(kMobile, 0, "Hello"), {"bark over 0x200 'Hello'"}},
        {Ascii(kMobile, 10, "Kept"), {"bark over 0x200 'Kept'"}},
        {Ascii(kMobile, 5, "nothing"), {}},
        {Ascii(kMobile, 11, "nothing"), {}},
    };
    for (const Case& c : cases) {
        Clear();
        Receive(c.packet);
        // System lines are gathered before barks, so this does not keep the order of the calls.
        // Each case expects one call at most, so the order cannot matter.
        std::vector<std::string> calls = fakes.journal.With("system");
        for (const std::string& bark : fakes.journal.With("bark over")) calls.push_back(bark);
        EXPECT_EQ(calls, c.calls) << HexBytes(c.packet);
    }
    // The name travels with each speech packet, and the speaker record takes it from the latest
    // one.
    Receive(Ascii(kMobile, 0, "Hello", "Mister"));
    EXPECT_EQ(BarkSpeaker().name, "Mister");
    EXPECT_EQ(BarkSpeaker().kind, 2);

    // An ignored speaker says nothing; a text that runs to the packet's end ends there.
    SpeechIgnoreList.entries.push_back({"Bob", kMobile});
    Clear();
    Receive(Ascii(kMobile, 0, "Hello"));
    // Comes from an object that is not on the ignore list, and its four letters fill the text with
    // no terminator. Its bark must be the only one left.
    Receive(Wire(0x1C, true).u32(kItem).u16(0).u8(0).u16(0).u16(3).text("Box", 30).text("open", 4).done());
    EXPECT_EQ(fakes.journal.With("bark"), std::vector<std::string>{"bark over 0x40000010 'open'"});
    EXPECT_TRUE(warnings.empty());
}

TEST_F(WindowHandlers, WideSpeechGoesToTheDisplayWithItsFields) {
    // The text is 16-bit units with the high byte first. In this packet a zero unit ends it; in
    // the next there is none.
    Receive(Wire(0xAE, true)
                .u32(kMobile)
                .u16(0x190)
                .u8(0)
                .u16(52)
                .u16(3)
                .text("ENU", 4)
                .text("Bob", 30)
                .u16('H')
                .u16(0x263A)
                .u16(0)
                .done());
    // Without a terminator the text ends with the packet.
    Receive(Wire(0xAE, true)
                .u32(kMobile)
                .u16(0x190)
                .u8(2)
                .u16(52)
                .u16(3)
                .text("ENU", 4)
                .text("Bob", 30)
                .u16('x')
                .done());
    EXPECT_EQ(speech.lines, (std::vector<std::string>{"0x200 type 0 'Bob' 'H?'", "0x200 type 2 'Bob' 'x'"}));
}

TEST_F(WindowHandlers, LocalisedMessagesWithArgumentsAndAffixes) {
    // The sample install's English messages.
    LanguageSources sources;
    // Fixed answers take the place of the machine's language and the configured one, so the test
    // reads the English messages wherever it runs. They are set before startup, which asks for
    // them.
    sources.systemLanguageCode = [] { return std::string("enu"); };
    sources.configuredLanguageCode = [] { return std::string(); };
    sources.configureTranslationLink = [] {};
    LanguageManager::setSources(sources);
    LanguageManager::startup();
    // Starts a fresh packet in w with the fields both message packets share, ending in the message
    // number. What comes after the number differs between 0xC1 and 0xCC.
    auto header = [](Wire& w, std::uint8_t id, std::uint32_t number) {
        w = Wire(id, true);
        w.u32(kMobile).u16(0x190).u8(0).u16(0).u16(3).u32(number);
    };
    Wire w(0, false);
    header(w, 0xC1, 500000);
    Receive(w.text("Bob", 30).u16(0).done());
    header(w, 0xC1, 1000001);
    w.text("Bob", 30);
    // A tab separates the arguments: "apple" goes into the message's first gap and "box" into its
    // second. This packet stores them low byte first, while the affix packet below uses high byte
    // first.
    for (char c : std::string("apple\tbox")) w.u8(static_cast<std::uint8_t>(c)).u8(0);  // low byte first
    Receive(w.u16(0).done());
    header(w, 0xCC, 500001);
    // Flag value 3 puts the affix in front of the message, and the display receives serial 0x0
    // instead of the mobile's.
    w.u8(3).text("Bob", 30).text("Sir ", 1024);
    for (char c : std::string("Al")) w.u16(static_cast<std::uint16_t>(c));  // big-endian
    Receive(w.u16(0).done());
    header(w, 0xCC, 500000);
    // Flag value 4 puts the affix behind the message and keeps the speaker. Ending right after the
    // affix is accepted and means no arguments.
    Receive(w.u8(4).text("Bob", 30).text(" now", 1024).done());  // no argument field at all
    header(w, 0xCC, 500000);
    Receive(w.u8(6).text("Bob", 30).text("x", 10).done());  // no such display
    EXPECT_EQ(speech.lines, (std::vector<std::string>{"0x200 type 0 'Bob' 'Welcome to Velmor.'",
                                                      "0x200 type 0 'Bob' 'apple has been placed in box.'",
                                                      "0x0 type 0 'Bob' 'Sir You see: Al'",
                                                      "0x200 type 0 'Bob' 'Welcome to Velmor. now'"}));
    // Other warnings may occur, but none may say "dropped": flag value 6 is a readable packet that
    // shows nothing, not a malformed one.
    for (const std::string& line : warnings) EXPECT_EQ(line.find("dropped"), std::string::npos) << line;
    LanguageManager::shutdown();
    LanguageManager::setSources({});
}

TEST_F(WindowHandlers, ANameAnswerGoesToTheWaitingEntryOnce) {
    std::vector<std::string> answers;
    // The entry is used up by the first answer. "Al" arrives when nobody waits any more, so the
    // list holds "Bob" alone.
    WindowRegistry::SetWaitingNameEntry([&](const std::string& name) { answers.push_back(name); });
    Receive(Wire(0x98, true).u32(kMobile).text("Bob", 4).done());
    Receive(Wire(0x98, true).u32(kMobile).text("Al", 3).done());
    EXPECT_EQ(answers, std::vector<std::string>{"Bob"});
}

// ---- placement targets ----------------------------------------------------------------------

TEST_F(WindowHandlers, PlacementTargetsArmTheCursorAndFillThePreview) {
    // The handler fills an existing preview, so it is created before the first packet and deleted
    // at the end.
    CreateMultiPreview();
    // A count of zero still arms the cursor. It gives the preview an empty list, which is not the
    // same as having none.
    Receive(Wire(0xB4, true).u8(1).u32(0x55).u16(1000).u16(1000).u16(0).u16(0).done());
    EXPECT_EQ(fakes.journal.With("enter targeting"), std::vector<std::string>{"enter targeting"});
    EXPECT_EQ(PendingTarget().cursorId, 0x55u);
    // Placement uses the ordinary target response, so a click is answered just as for any other
    // cursor.
    EXPECT_EQ(InstalledTargetResponse(), &SendTargetResponsePacket);
    ASSERT_NE(TheMultiPreview()->List(), nullptr);
    EXPECT_TRUE(TheMultiPreview()->List()->entries.empty());

    // Two entries of five 16-bit numbers, ten bytes each. The list they make replaces the empty
    // one instead of adding to it.
    Receive(Wire(0xB4, true)
                .u8(1)
                .u32(0x56)
                .u16(1000)
                .u16(1000)
                .u16(0)
                .u16(2)
                .u16(0x0EED)
                .u16(0)
                .u16(1)
                .u16(1)
                .u16(0)
                .u16(0x0EED)
                .u16(0)
                .u16(2)
                .u16(2)
                .u16(0)
                .done());
    ASSERT_NE(TheMultiPreview()->List(), nullptr);
    EXPECT_EQ(TheMultiPreview()->List()->entries.size(), 2u);
    // A count past the packet arms nothing.
    Clear();
    Receive(Wire(0xB4, true).u8(1).u32(0x57).u16(1000).u16(1000).u16(0).u16(3).u16(1).done());
    EXPECT_EQ(fakes.journal.Count("enter targeting"), 0);
    // The dropped packet asked for cursor 0x57. Seeing 0x56 shows that the length is checked
    // before the cursor is touched.
    EXPECT_EQ(PendingTarget().cursorId, 0x56u);
    EXPECT_EQ(warnings.size(), 1u);

    // The fixed-length form names one multi by its number instead of listing its parts; it arms
    // the cursor in the same way.
    Receive(Wire(0x99, false).u8(1).u32(0x58).zeros(12).u16(0x13EC).u16(0).u16(0).u16(0).done());
    EXPECT_EQ(PendingTarget().cursorId, 0x58u);
    DeleteMultiPreview();
}

// ---- books, shops, trades, boards, pickers and maps -----------------------------------------

namespace {
// A book's header: writable, with fixed fields of 60 and 30 bytes for title and author. The pages
// themselves come in a separate packet.
Bytes Book(std::uint32_t serial, const std::string& title, std::uint16_t pages = 3) {
    return Wire(0x93, false).u32(serial).u8(1).u8(0).u16(pages).text(title, 60).text("Al", 30).done();
}
}  // namespace

TEST_F(WindowHandlers, ASecondBookPacketRefreshesTheOpenBook) {
    Receive(Book(kItem, "Tales"));
    // Meant for a book that is already open: the title changes in place and no second window
    // appears.
    Receive(Book(kItem, "More Tales"));
    // No object has this serial, so no book is opened for it.
    Receive(Book(0x12345, "Nobody's"));
    CBookGump* book = CBookGump::Find(kItem);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Title(), "More Tales");
    EXPECT_EQ(book->Author(), "Al");
    EXPECT_EQ(book->PageCount(), 3);
    EXPECT_TRUE(book->Writable());
    EXPECT_FALSE(book->Editing());
    std::size_t books = 0;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) books += g->IsBookGump() ? 1 : 0;
    EXPECT_EQ(books, 1u);
    EXPECT_EQ(CBookGump::Find(0x12345), nullptr);
}

TEST_F(WindowHandlers, BookPagesKeepTwentyLinesOfSeventyNineAndSkipPagesOutsideTheBook) {
    Receive(Book(kItem, "Tales", 2));
    warnings.clear();
    Wire pages(0x66, true);
    // Four page records in one packet: 1, then the impossible 0 and 3, then 2. The good page
    // stands last so that it can only be read if the lines of the skipped pages are stepped over
    // correctly.
    pages.u32(kItem).u16(4);
    pages.u16(1).u16(25);  // 25 lines, the first one too long
    pages.text(std::string(100, 'a'), 101);
    // Adds lines "l1" to "l24"; each length is the letter, the digits and the terminator.
    for (int i = 1; i < 25; ++i) pages.text("l" + std::to_string(i), std::to_string(i).size() + 2);
    pages.u16(0).u16(1).text("zero", 5);  // no page 0
    pages.u16(3).u16(1).text("past", 5);  // the book has two pages
    pages.u16(2).u16(1).text("two", 4);
    Receive(pages.done());
    CBookGump* book = CBookGump::Find(kItem);
    ASSERT_NE(book, nullptr);
    const BookPage* first = book->Text().FindPage(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->lineCount(), 20);
    EXPECT_EQ(first->lines[0], std::string(79, 'a'));
    EXPECT_EQ(first->lines[19], "l19");
    // Text that came from the server is not an edit by the player, so the page is not marked for
    // sending.
    EXPECT_FALSE(first->dirty);
    ASSERT_NE(book->Text().FindPage(2), nullptr);
    EXPECT_EQ(book->Text().FindPage(2)->lines, (std::vector<std::string>{"two"}));
    EXPECT_EQ(book->Text().FindPage(3), nullptr);
    // Skipping is reported once for each page, and a page that is merely too long is kept in part
    // instead of being refused.
    EXPECT_EQ(warnings, (std::vector<std::string>{"Book page 1 has 25 lines: the first 20 are kept\n",
                                                  "Book page 0 is outside the book's 2 pages\n",
                                                  "Book page 3 is outside the book's 2 pages\n"}));
}

TEST_F(WindowHandlers, AShortBuyListLeavesTheLaterGoodsWithoutPrice) {
    for (std::uint32_t s = 0x40000101; s <= 0x40000103; ++s) Receive(ContainerItem(s, 1, 1, kBox));
    // Gives the goods an old price and name, so that a field reset by the packet can be told from
    // one never touched.
    for (CObj* o = AsContainer(CObjectManager::FindObj(kBox))->m_contents; o; o = o->m_placedLinks.next) {
        AsItem(o)->m_shopPrice = 99;
        AsItem(o)->m_shopName = "old";
    }
    // Two offers for three goods, matched in the order of the container's links. The length for
    // "pear" is 4 with no room for a terminator, so the name loses its last letter and becomes
    // "pea".
    Receive(
        Wire(0x74, true).u32(kBox).u8(2).u32(12).u8(6).text("apple", 6).u32(3).u8(4).text("pear", 4).done());
    std::vector<std::string> goods;
    for (CObj* o = AsContainer(CObjectManager::FindObj(kBox))->m_contents; o; o = o->m_placedLinks.next)
        goods.push_back(AsItem(o)->m_shopName + "=" + std::to_string(AsItem(o)->m_shopPrice));
    // The last byte of a name is its terminator.
    EXPECT_EQ(goods, (std::vector<std::string>{"apple=12", "pea=3", "=0"}));
}

TEST_F(WindowHandlers, ASellListShowsRemappedArtWithTheRemapHueOnlyForHueZero) {
    // Item art is numbered after 16384 land tiles, so the line maps item 100 to item 200 with hue
    // 33. It is written before DefManager starts, which reads it.
    datagen::WriteDef(install, "art.def", "16484 {16584} 33\n");
    ASSERT_TRUE(DefManager::startup());
    Receive(Wire(0x9E, true)
                .u32(kMobile)
                .u16(2)
                .u32(0x40000101)
                .u16(100)
                .u16(0)
                .u16(1)
                .u16(5)
                .u16(4)
                .text("cup", 4)
                .u32(0x40000102)
                .u16(100)
                .u16(7)
                .u16(2)
                .u16(6)
                .u16(3)
                .text("jug", 3)
                .done());
    CShopGump* shop = CShopGump::Find(kMobile);
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(shop->Selling());
    EXPECT_EQ(shop->m_x, 100);
    EXPECT_EQ(shop->m_y, 0);
    ASSERT_EQ(shop->SellEntries().size(), 2u);
    std::vector<std::string> entries;
    // Both entries ask for graphic 100 and show 200. The first has hue 0 and takes the remap's 33;
    // the second keeps its own 7.
    for (const SellEntry& e : shop->SellEntries())
        entries.push_back(Hex(e.serial) + " " + std::to_string(e.graphic) + " hue " + std::to_string(e.hue) +
                          " x" + std::to_string(e.amount) + " " + std::to_string(e.price) + "gp '" + e.name +
                          "'");
    EXPECT_EQ(entries, (std::vector<std::string>{"0x40000101 200 hue 33 x1 5gp 'cup'",
                                                 "0x40000102 200 hue 7 x2 6gp 'jug'"}));
    // A sell list opens two windows, the shop and its bill, and the bill lies in front.
    ASSERT_NE(shop->Bill(), nullptr);
    EXPECT_EQ(CGumpManager::firstGump, shop->Bill());
    // Flag 2 does nothing, flag 1 empties the list, flag 0 closes shop and bill.
    shop->AddSellItem(0, 1);
    // Puts the shop in the waiting state, with one item on its list, which the three answers below
    // are tried on.
    shop->SendPurchase();
    Receive(Wire(0x3B, true).u32(kMobile).u8(2).done());
    EXPECT_TRUE(shop->Pending());
    EXPECT_EQ(shop->List().size(), 1u);
    // Flag 1 ends the wait and empties the list but leaves the shop open.
    Receive(Wire(0x3B, true).u32(kMobile).u8(1).done());
    EXPECT_FALSE(shop->Pending());
    EXPECT_TRUE(shop->List().empty());
    // After flag 0 the window is gone, so shop is not used again and the check searches by serial.
    Receive(Wire(0x3B, true).u32(kMobile).u8(0).done());
    EXPECT_EQ(CShopGump::Find(kMobile), nullptr);
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) EXPECT_FALSE(g->IsBillGump());
}

TEST_F(WindowHandlers, AVendorDeletedUnderItsShopClosesShopAndBill) {
    Receive(Wire(0x9E, true)
                .u32(kMobile)
                .u16(1)
                .u32(0x40000101)
                .u16(100)
                .u16(0)
                .u16(1)
                .u16(5)
                .u16(4)
                .text("cup", 4)
                .done());
    CShopGump* shop = CShopGump::Find(kMobile);
    ASSERT_NE(shop, nullptr);
    // Something is on the bill when the vendor goes, so both windows are in use at that moment.
    shop->AddSellItem(0, 1);
    // Deleting the mobile must take along the windows that refer to it. From here on shop points
    // to nothing usable, and the checks look the windows up afresh.
    Receive(Wire(0x1D, false).u32(kMobile).done());
    EXPECT_EQ(CShopGump::Find(kMobile), nullptr);
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) EXPECT_FALSE(g->IsBillGump());
}

TEST_F(WindowHandlers, MalformedShopAndTradeNamesAreCut) {
    // A sell entry's name past the end of the packet drops the packet; a trade name without
    // its terminator ends with the packet.
    Receive(Wire(0x9E, true)
                .u32(kMobile)
                .u16(1)
                .u32(0x40000101)
                .u16(100)
                .u16(0)
                .u16(1)
                .u16(5)
                .u16(0xFFFF)
                .text("cup", 3)
                .done());
    EXPECT_EQ(CShopGump::Find(kMobile), nullptr);
    // The trade packet ends right after "Bob". All three letters are kept, in contrast to the buy
    // list's names, whose last byte is given up.
    Receive(Wire(0x6F, true).u8(0).u32(kMobile).u32(kBox).u32(0).u8(1).text("Bob", 3).done());
    ASSERT_NE(CTradeGump::FindByContainer(kBox), nullptr);
    EXPECT_EQ(CTradeGump::FindByContainer(kBox)->PartnerName(), "Bob");
}

TEST_F(WindowHandlers, ATradeFromAnIgnoredPlayerIsAnsweredWithTheCloseForm) {
    SpeechIgnoreList.entries.push_back({"Bob", kMobile});
    // SetUp's packets may have caused sends, and the bytes are compared as a whole, so the test
    // starts on a fresh connection.
    ReplaceMain();
    Receive(Wire(0x6F, true).u8(0).u32(kMobile).u32(kBox).u32(0x40000099).u8(1).text("Bob", 4).done());
    EXPECT_TRUE(Windows().empty());
    // Seventeen bytes: length 0011, action 1 and the box's serial, with the remaining fields zero.
    EXPECT_EQ(Sent(),
              "6F0011014000002000000000"
              "00000000"
              "00");

    // With the ignore list empty, the identical packet opens the trade, so the list alone made the
    // difference.
    SpeechIgnoreList.entries.clear();
    ReplaceMain();
    Receive(Wire(0x6F, true).u8(0).u32(kMobile).u32(kBox).u32(0x40000099).u8(1).text("Bob", 4).done());
    CTradeGump* trade = CTradeGump::FindByContainer(kBox);
    ASSERT_NE(trade, nullptr);
    EXPECT_EQ(trade->PartnerName(), "Bob");
    EXPECT_EQ(trade->Theirs(), 0x40000099u);
    // Action 2 sets the two check marks: the first number is the player's own, the second the
    // partner's.
    Receive(Wire(0x6F, true).u8(2).u32(kBox).u32(1).u32(0).u8(0).done());
    EXPECT_TRUE(trade->myToggle->m_isOn);
    EXPECT_FALSE(trade->theirToggle->m_isOn);
    // Closing every window leaves the trade.
    CGumpManager::CloseAllGumps();
    // The trade is open on the server as well, so closing the windows in general must not take it
    // away. Action 1 from the server does.
    EXPECT_EQ(CTradeGump::FindByContainer(kBox), trade);
    Receive(Wire(0x6F, true).u8(1).u32(kBox).u32(0).u32(0).u8(0).done());
    // A trade closed by the server is not answered; a reply is sent only when the client refuses
    // one.
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(CTradeGump::FindByContainer(kBox), nullptr);
}

TEST_F(WindowHandlers, ATradeNameIsCutAndEndsWithThePacket) {
    // Forty letters without a terminator; 31 of them are kept.
    Receive(Wire(0x6F, true).u8(0).u32(kMobile).u32(kBox).u32(0).u8(1).text(std::string(40, 'n'), 40).done());
    CTradeGump* trade = CTradeGump::FindByContainer(kBox);
    ASSERT_NE(trade, nullptr);
    EXPECT_EQ(trade->PartnerName(), std::string(31, 'n'));
    // A serial that names no container finds no window.
    Receive(Wire(0x6F, true).u8(1).u32(kMobile).u32(0).u32(0).u8(0).done());
    // The close action named the mobile, which is no trade container, so the open trade stays.
    EXPECT_NE(CTradeGump::FindByContainer(kBox), nullptr);
}

TEST_F(WindowHandlers, BoardsKeepTheirWindowAndAMessageShowsItsFirstEightyLines) {
    DeleteTopLevelGumps();
    Receive(Wire(0x71, true).u8(0).u32(kBox).text("Town board", 11).done());
    // The same board again: its window is kept, and the count further down stays at one.
    Receive(Wire(0x71, true).u8(0).u32(kBox).text("Town board", 11).done());
    // Form 1 adds one line to the board's list: board, message and parent serials, then author,
    // subject and time, each with a length byte that counts the terminator.
    Receive(Wire(0x71, true)
                .u8(1)
                .u32(kBox)
                .u32(kItem)
                .u32(0)
                .u8(3)
                .text("Al", 3)
                .u8(3)
                .text("Hi", 3)
                .u8(4)
                .text("day", 4)
                .done());
    Wire message(0x71, true);
    message.u8(2)
        .u32(kBox)
        .u32(kItem)
        .u8(3)
        .text("Al", 3)
        .u8(3)
        .text("Hi", 3)
        .u8(4)
        .text("day", 4)
        .u16(1)
        .u16(2);
    // One pair of numbers stands between the heading and the text. Its count has to be used to
    // step over it, or 7 and 8 would be taken for lines.
    message.u8(1).u16(7).u16(8).u8(100);
    // Lines "100" to "199", three bytes each and no terminator, so each line shows its own place
    // in the text.
    for (int i = 0; i < 100; ++i) message.u8(3).text(std::to_string(100 + i), 3);
    Receive(message.done());
    CBBGump* board = FindBoardGump(kBox);
    ASSERT_NE(board, nullptr);
    int boards = 0;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) boards += g->IsBBGump();
    EXPECT_EQ(boards, 1);
    ASSERT_EQ(board->Lines().size(), 1u);
    EXPECT_EQ(board->Lines()[0]->m_message, kItem);
    EXPECT_EQ(board->Lines()[0]->m_author, "Al");
    EXPECT_EQ(board->Lines()[0]->m_time, "day");
    const std::vector<CBBMsgGump*> shown = FindMessageGumps(kItem);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0]->m_editable);
    EXPECT_EQ(shown[0]->m_board, kBox);
    EXPECT_EQ(shown[0]->m_subject, "Hi");
    ASSERT_EQ(shown[0]->m_lines.size(), 80u);
    EXPECT_EQ(shown[0]->m_lines.front(), "100");
    // Eighty lines are kept, and the last is 100 + 79 = 179.
    EXPECT_EQ(shown[0]->m_lines.back(), "179");
    // Boards and messages are real windows here and leave no line in the registry's log.
    EXPECT_EQ(Windows(), std::vector<std::string>{});
}

TEST_F(WindowHandlers, BoardTextsAreCutToTheirFieldsWithALogLine) {
    DeleteTopLevelGumps();
    Receive(Wire(0x71, true).u8(0).u32(kBox).text("Town board", 11).done());
    const std::string author(40, 'a'), subject(100, 's'), time(60, 't'), line(120, 'l');
    Wire message(0x71, true);
    message.u8(2).u32(kBox).u32(kItem);
    // The lengths 41, 101 and 61 fit in a byte and in the packet. The texts are therefore too long
    // for the window, not malformed.
    for (const std::string* text : {&author, &subject, &time})
        message.u8(static_cast<std::uint8_t>(text->size() + 1)).text(*text, text->size() + 1);
    message.u16(0).u16(0).u8(0).u8(1).u8(121).text(line, 121);
    Receive(message.done());
    const std::vector<CBBMsgGump*> shown = FindMessageGumps(kItem);
    ASSERT_EQ(shown.size(), 1u);
    // Each text has its own limit: 29 for the author, 79 for the subject, 41 for the time and 79
    // for a line of the message.
    EXPECT_EQ(shown[0]->m_author, std::string(29, 'a'));
    EXPECT_EQ(shown[0]->m_subject, std::string(79, 's'));
    EXPECT_EQ(shown[0]->m_time, std::string(41, 't'));
    ASSERT_EQ(shown[0]->m_lines.size(), 1u);
    EXPECT_EQ(shown[0]->m_lines[0], std::string(79, 'l'));
    // Four texts were cut, so the handler logs four lines.
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& w) { return w.find("HandleBulletinBoardPacket") == 0; }),
              4);
    // Texts that fill their length without a terminator end with it.
    DeleteGump(shown[0]);
    // The lengths count the letters alone here. Nothing may be cut off for a missing terminator.
    Wire bare(0x71, true);
    bare.u8(2).u32(kBox).u32(kItem).u8(2).text("Al", 2).u8(2).text("Hi", 2).u8(3).text("day", 3);
    bare.u16(0).u16(0).u8(0).u8(1).u8(4).text("line", 4);
    Receive(bare.done());
    const std::vector<CBBMsgGump*> again = FindMessageGumps(kItem);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]->m_author, "Al");
    EXPECT_EQ(again[0]->m_subject, "Hi");
    EXPECT_EQ(again[0]->m_time, "day");
    EXPECT_EQ(again[0]->m_lines, std::vector<std::string>{"line"});
}

TEST_F(WindowHandlers, AProfileOpensOnceAndTheOwnOneIsEditable) {
    DeleteTopLevelGumps();
    // Writes a narrow title with its terminator, then two wide texts that each end in a zero unit.
    const auto profile = [](std::uint32_t serial, std::u16string fixed, std::u16string text) {
        Wire w(0xB8, true);
        w.u32(serial).text("Sir", 4);
        for (char16_t c : fixed) w.u16(c);
        w.u16(0);
        for (char16_t c : text) w.u16(c);
        w.u16(0);
        return w.done();
    };
    Receive(profile(kMobile, u"Fixed", u"Other"));
    CProfileGump* other = FindProfileGump(kMobile);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->m_editable);
    // The title arrives in single bytes and is kept as wide text like the other two.
    EXPECT_EQ(other->m_title, u"Sir");
    EXPECT_EQ(other->m_fixedText, u"Fixed");
    EXPECT_EQ(other->m_profileText, u"Other");
    Receive(profile(kMobile, u"New", u"New"));
    EXPECT_EQ(FindProfileGump(kMobile), other);
    // A repeated profile does not refresh the open window, unlike a second book packet; the old
    // text stays.
    EXPECT_EQ(other->m_profileText, u"Other");
    int profiles = 0;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) profiles += g->IsProfileGump();
    EXPECT_EQ(profiles, 1);
    Receive(profile(kPlayer, u"", u"Mine"));
    ASSERT_NE(FindProfileGump(kPlayer), nullptr);
    // Editing depends on whose serial the packet carries: only the player's own profile allows it.
    EXPECT_TRUE(FindProfileGump(kPlayer)->m_editable);
}

TEST_F(WindowHandlers, ProfileTextsAreBoundedByTheirFieldsAndThePacket) {
    DeleteTopLevelGumps();
    // Expected lengths of the three texts, and whether the packet should cause a warning. Only
    // texts over their limit do; a missing terminator does not.
    struct Case {
        const char* name;
        Bytes packet;
        std::size_t title, fixed, text;
        bool warned;
    };
    // Appends n copies of one wide character, with or without the zero that ends the text.
    const auto units = [](Wire& w, std::size_t n, bool terminated) -> Wire& {
        for (std::size_t i = 0; i < n; ++i) w.u16('u');
        if (terminated) w.u16(0);
        return w;
    };
    std::vector<Case> cases;
    {
        // The texts have 1100, 1200 and 1030 characters, and each is cut to 1023. The rest of each
        // must still be read past for the next one to start in the right place.
        Wire w(0xB8, true);
        w.u32(0x300).text(std::string(1100, 't'), 1101);
        units(w, 1200, true);
        units(w, 1030, true);
        cases.push_back({"over 1023", w.done(), 1023, 1023, 1023, true});
    }
    {
        // The fixed text runs to the end of the packet, which leaves the profile text empty.
        Wire w(0xB8, true);
        w.u32(0x301).text("T", 2);
        units(w, 5, false);
        cases.push_back({"an unterminated fixed text", w.done(), 1, 5, 0, false});
    }
    {
        Wire w(0xB8, true);
        w.u32(0x302).text("Title", 5);
        cases.push_back({"an unterminated title", w.done(), 5, 0, 0, false});
    }
    {
        // After the texts "a" and "b" one byte remains, half a character, and it is ignored
        // without a warning.
        Wire w(0xB8, true);
        w.u32(0x303).text("T", 2).u16('a').u16(0).u16('b').u8(0x41);
        cases.push_back({"an odd byte at the end", w.done(), 1, 1, 1, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        Receive(c.packet);
        // Each case deletes its window at the end, so the one found here belongs to the current
        // packet.
        CProfileGump* p = nullptr;
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (g->IsProfileGump()) p = static_cast<CProfileGump*>(g);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_title.size(), c.title);
        EXPECT_EQ(p->m_fixedText.size(), c.fixed);
        EXPECT_EQ(p->m_profileText.size(), c.text);
        EXPECT_EQ(!warnings.empty(), c.warned);
        DeleteGump(p);
    }
    warnings.clear();
    // Two bytes where the serial needs four: this is malformed, in contrast to texts that merely
    // end early.
    Receive(Wire(0xB8, true).u16(1).done());  // the serial cut short
    EXPECT_FALSE(warnings.empty());
}

TEST_F(WindowHandlers, PickersHuePickerAndMapPlots) {
    // The first entry decides the kind of picker. Its graphic is 0, so the menu lists strings,
    // although the second entry has a picture.
    Receive(Wire(0x7C, true)
                .u32(9)
                .u16(2)
                .u8(4)
                .text("Pick", 4)
                .u8(2)
                .u16(0)
                .u16(0)
                .u8(1)
                .text("a", 1)
                .u16(0x0EED)
                .u16(0)
                .u8(1)
                .text("b", 1)
                .done());
    auto* text = dynamic_cast<CStringPickerGump*>(CGumpManager::modalGump);
    ASSERT_NE(text, nullptr);  // the first entry has no picture
    EXPECT_EQ(text->m_ids, (std::vector<std::uint16_t>{0, 0x0EED}));
    EXPECT_EQ(text->m_menuId, 2);
    // Here the first entry has a graphic, so the same packet opens a picker of objects. Its title
    // has length 0.
    Receive(Wire(0x7C, true).u32(9).u16(3).u8(0).u8(1).u16(0x0EED).u16(5).u8(1).text("c", 1).done());
    CObjPickerGump* objects = nullptr;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* found = dynamic_cast<CObjPickerGump*>(g)) objects = found;
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->m_graphics, (std::vector<std::uint16_t>{0x0EED}));
    EXPECT_EQ(objects->m_hues, (std::vector<std::uint16_t>{5}));
    EXPECT_EQ(objects->m_texts, (std::vector<std::string>{"c"}));
    Receive(Wire(0x95, false).u32(kItem).u16(1).u16(2).done());
    // Collects every hue picker in the window list, so that the second request can be shown to add
    // none.
    auto huePickers = [] {
        std::vector<CHueGump*> found;
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* hue = dynamic_cast<CHueGump*>(g)) found.push_back(hue);
        return found;
    };
    ASSERT_EQ(huePickers().size(), 1u);
    CHueGump* picker = huePickers().front();
    EXPECT_EQ(picker->m_serial, kItem);
    EXPECT_EQ(picker->m_requestValue, 1);
    EXPECT_EQ(picker->m_graphic, 2);
    // Moved off the left edge, where the repeated request has to find it; afterwards x is 0.
    picker->m_x = -500;  // a second request for the serial only brings it back on the screen
    Receive(Wire(0x95, false).u32(kItem).u16(1).u16(2).done());
    EXPECT_EQ(huePickers().size(), 1u);
    EXPECT_EQ(picker->m_x, 0);
    EXPECT_EQ(Windows(), std::vector<std::string>{});
    Clear();

    // A map plot command: the map's serial, a command, an index and a position.
    auto plot = [](std::uint8_t command, std::uint8_t index, std::uint16_t x, std::uint16_t y) {
        return Wire(0x56, false).u32(kMapItem).u8(command).u8(index).u16(x).u16(y).done();
    };
    // Without an open course window this plot is ignored, which is why the course holds one point
    // at the end and not two.
    Receive(plot(1, 0, 10, 10));  // no course window yet
    Receive(
        Wire(0x90, false).u32(kMapItem).u16(5021).u16(0).u16(0).u16(100).u16(100).u16(200).u16(200).done());
    Receive(plot(1, 0, 10, 10));
    Receive(plot(7, 1, 0, 0));
    Receive(plot(8, 0, 0, 0));
    Receive(plot(6, 0, 0, 0));
    auto* map = dynamic_cast<CMapObj*>(CObjectManager::FindObj(kMapItem));
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->m_course.size(), 1u);
    // The point is stored shifted from the packet's position: 10 + 24 = 34 across and 10 + 31 = 41
    // down.
    EXPECT_EQ(map->m_course[0].x, 34);
    EXPECT_EQ(map->m_course[0].y, 41);
    ASSERT_NE(CourseGumpOf(*map), nullptr);
    EXPECT_TRUE(CourseGumpOf(*map)->m_editable);
    EXPECT_EQ(fakes.journal.With("system"),
              std::vector<std::string>{"system 'Request to edit denied.' hue 0 font 3"});
}

// ---- the edit server ------------------------------------------------------------------------

namespace {
// A group of 32 tiles after an eleven-byte head. Land entries take 26 bytes, making 843 in total;
// item entries take 37, making 1195. The handler can therefore tell from the length whether the
// entries fit the group's number.
Bytes TileGroup(std::uint32_t group, bool land, std::uint32_t flags) {
    Wire w(0x41, true);
    w.u32(group).u32(0);
    for (int i = 0; i < 32; ++i) {
        w.u32(flags);
        if (land)
            w.u16(7);
        else
            w.u8(1).u8(2).u32(3).u16(4).u16(5).u16(6).u8(8);
        w.text("edited", 20);
    }
    return w.done();
}
}  // namespace

TEST_F(WindowHandlers, TileDataEditsNeedTheEditServerAndTakeTheGroupForLandOrItems) {
    Receive(TileGroup(511, true, 0x55));
    // The packet is well formed, but without the edit server the tile data stays unchanged.
    EXPECT_NE(LandTileAt(511 * 32).flags, 0x55u);
    GetNetSettings().editServer = true;
    Receive(TileGroup(511, true, 0x55));
    // Group 511 is the last of the land: it covers tiles 16352 to 16383, and its first and last
    // are checked.
    EXPECT_EQ(LandTileAt(511 * 32).flags, 0x55u);
    EXPECT_EQ(LandTileAt(511 * 32 + 31).texture, 7);
    // Item groups follow on from 512, so this one covers items 0 to 31.
    Receive(TileGroup(512, false, 0x66));
    EXPECT_EQ(StaticTileAt(0).flags, 0x66u);
    EXPECT_EQ(StaticTileAt(31).height, 8);
    EXPECT_TRUE(warnings.empty());
    // A land group the size of an item group, and a group past the table, are dropped.
    Receive(TileGroup(3, false, 0x77));
    Receive(TileGroup(1024, false, 0x77));
    // One warning for each dropped packet. Land group 3 also keeps its old flags, so nothing was
    // written before the length was checked.
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_NE(LandTileAt(3 * 32).flags, 0x77u);
}

TEST_F(WindowHandlers, EditPacketsAreInertWithoutTheEditServer) {
    // These bodies are not all complete. The first check is therefore whether editing is allowed,
    // and a packet refused for that reason is not reported.
    const Bytes packets[] = {
        Wire(0x42, true).u32(70000).u32(1).u32(0).u16(0).done(),
        Wire(0x92, true).u32(1).u32(1).done(),
        Wire(0x94, true).u8(1).u32(1).u8(0).done(),
        Wire(0x3F, true).u32(1).u32(9).u32(0).done(),
        Wire(0x57, false).zeros(109).done(),
    };
    for (const Bytes& p : packets) Receive(p);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(fakes.journal.Entries().empty());
    // With it, a statics block whose count does not match its length is dropped; a multi of 11
    // bytes is an empty multi, not a short packet.
    GetNetSettings().editServer = true;
    // The same bytes as in the table above: fifteen with a count of 9, where 15 + 9 * 7 = 78 would
    // be needed. Now that editing is on, the length is looked at and reported.
    Receive(Wire(0x3F, true).u32(1).u32(9).u32(0).done());
    EXPECT_EQ(warnings.size(), 1u);
    warnings.clear();
    Receive(Wire(0x92, true).u32(1).u32(1).done());
    for (const std::string& w : warnings) EXPECT_EQ(w.find("dropped"), std::string::npos) << w;
}

// ---- malformed packets ----------------------------------------------------------------------

TEST_F(WindowHandlers, MalformedPacketsAreDroppedWithALogLine) {
    // With editing off, the tile, multi and statics packets at the end of the table would be
    // ignored silently and their lengths never tested.
    GetNetSettings().editServer = true;
    // Each entry breaks one length or count. The first claims two records of 19 bytes and carries
    // one; the last has 23 bytes, between 15 + 7 = 22 and 15 + 14 = 29.
    const Bytes packets[] = {
        Wire(0x3C, true).u16(2).zeros(19).done(),                                   // count past the records
        Wire(0x8B, true).u32(kItem).u16(1).u16(40).text("short", 5).done(),         // title past the end
        Wire(0xA6, true).u8(0).u32(1).u16(300).text("x", 1).done(),                 // text past the end
        Wire(0xAB, true).u32(kItem).u16(1).u16(9).done(),                           // title past the end
        Wire(0xB0, true).u32(1).u32(1).u32(0).u32(0).u16(900).done(),               // layout past the end
        Wire(0xB0, true).u32(1).u32(1).u32(0).u32(0).u16(0).u16(1).u16(50).done(),  // text past the end
        Wire(0xB7, true).u16(1).done(),                                             // serial cut
        Wire(0x1C, true).u32(kMobile).u16(0).u8(0).u16(0).u16(0).text("Bob", 10).done(),  // name cut
        Wire(0xC1, true).u32(kMobile).u16(0).u8(0).done(),                                // header cut
        Wire(0xCC, true).u32(kMobile).u16(0).u8(0).u16(0).u16(0).u32(1).done(),           // flags missing
        Wire(0x66, true).u32(kItem).u16(900).done(),                          // pages past the end
        Wire(0x74, true).u32(kBox).u8(200).u32(1).done(),                     // goods past the end
        Wire(0x74, true).u32(kBox).u8(1).u32(1).u8(50).text("ab", 2).done(),  // name past the end
        Wire(0x9E, true).u32(kMobile).u16(0xFFFF).zeros(14).done(),           // entries past the end
        Wire(0x71, true).u8(1).u32(kBox).u32(kItem).u32(0).u8(90).text("x", 1).done(),  // poster cut
        Wire(0x71, true).u8(2).u32(kBox).u32(kItem).u8(0).u8(0).u8(0).u16(0).u16(0).u8(200).done(),  // pairs
        Wire(0x7C, true).u32(1).u16(1).u8(0).u8(100).done(),                    // entries past the end
        Wire(0xB4, true).u8(0).u32(1).u16(0).u16(0).u16(0).u16(0xFFFF).done(),  // objects past the end
        Wire(0x41, true).u32(511).zeros(100).done(),                            // land group too short
        Wire(0x41, true).u32(512).zeros(843 - 7).done(),                        // item group of land size
        Wire(0x92, true).u32(1).done(),                                         // under 11 bytes
        Wire(0x94, true).u8(1).u16(0).done(),                                   // under 8 bytes
        Wire(0x3F, true).u32(1).u32(1).u32(0).zeros(8).done(),                  // not 15 + 7n
    };
    for (const Bytes& p : packets) {
        warnings.clear();
        Receive(p);
        // Exactly one line for each packet: a handler that logged its own complaint besides the
        // dispatcher's would fail here.
        ASSERT_EQ(warnings.size(), 1u) << HexBytes(p);
        EXPECT_NE(warnings[0].find("dropped"), std::string::npos) << warnings[0];
    }
    // Checked once for the whole table: no packet opened a logged window or spoke before its fault
    // was found.
    EXPECT_TRUE(Windows().empty());
    EXPECT_TRUE(speech.lines.empty());
}

namespace {
TEST_F(WindowHandlers, AMapAreaPastTheCapOpensNoWindowAndASecondMapReplacesTheFirst) {
    // The windows earlier packets made go first, so that only this test's are counted.
    CGumpManager::shutdown();
    // The course window has to be a real one, since its width is read below.
    RegisterItemWindows();
    Receive(Wire(0x90, false)
                .u32(kMapItem)
                .u16(5021)
                .u16(0)
                .u16(0)
                .u16(100)
                .u16(100)
                .u16(65535)
                .u16(65535)
                .done());
    // The map object itself exists and is usable; only the window for the oversized area is
    // missing.
    auto* map = dynamic_cast<CMapObj*>(CObjectManager::FindObj(kMapItem));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(CourseGumpOf(*map), nullptr);
    Receive(
        Wire(0x90, false).u32(kMapItem).u16(5021).u16(0).u16(0).u16(100).u16(100).u16(200).u16(200).done());
    // Same map, larger area: the window for 200 by 200 has to give way to this one.
    Receive(
        Wire(0x90, false).u32(kMapItem).u16(5021).u16(0).u16(0).u16(100).u16(100).u16(300).u16(300).done());
    std::vector<CCourseGump*> windows;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* course = dynamic_cast<CCourseGump*>(g)) windows.push_back(course);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0], CourseGumpOf(*map));
    // The window is 44 wider than the map area. A width of 344 shows that the one left is the
    // second map's, as the first would give 244.
    EXPECT_EQ(windows[0]->m_width, 300 + 44);
}
}  // namespace
