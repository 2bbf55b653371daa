// The party table, the party manifest and the party chat: the table's start and its names,
// the manifest's layout for a leader and a member, every button with its message or packet,
// the loot permission sent only when changed, and the chat window's layout, lines and closing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/base/foundation/Services.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/PartyChatGump.h"
#include "shared/base/gumps/PartyGump.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/ui/ChatControls.h"
#include "shared/base/ui/ChatScrollBar.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/ToggleControl.h"
#include "shared/base/world/CParty.h"
#include "support/PacketRecorder.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/FontsUnicode.h"
#include "ui/GumpFixture.h"

namespace {

using testsupport::HexBytes;

// The tests call the windows' handlers directly and read the results from four places: the bytes
// added to a client socket's send buffer, the system lines caught by a hook, the text and mode of
// the input window, and the pointers CGumpManager keeps to the open windows. The party, the
// connections, the services and the hue table are shared by the whole process, so the fixture sets
// them before a test and puts them back after it. A test fills the party first and then opens a
// window, because the layout depends on membership and leadership.
constexpr std::uint32_t kPlayer = 0x00000042, kBran = 0x00000201, kCora = 0x00000202;

class PartyWindowsTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        // Every hue draws, so that the texts in hue 902 leave pixels.
        for (std::int32_t i = 0; i < kHueCount; ++i)
            for (std::size_t k = 0; k < std::size(g_hueTable[i].colors); ++k)
                g_hueTable[i].colors[k] = static_cast<std::uint16_t>(0x4000 | (k << 5) | 1);
        // The Unicode font is loaded into number 1 and then selected there; the chat lines are
        // UTF-16 text.
        UnicodeUseFontData(1, datagen::SampleUnicodeFontFile());
        UnicodeSetFont(1);
        // Connections left by an earlier test are dropped first, so the new socket is the only one
        // that can receive the packets.
        Connections::shutdown();
        m_client = std::make_shared<CClientSock>();
        // This serial is the one the leave packet carries, seen as 00000042 in the button cases.
        Connections::Append(m_client).playerSerial = kPlayer;
        Connections::CurrentConnection() = m_client;
        // The hook replaces the on-screen line with a record of its text, hue and font, and
        // returns null because no window is made for it.
        GumpFactoryTable().systemBark = [this](const char* text, std::int32_t hue,
                                               std::int32_t font) -> std::unique_ptr<CGump> {
            m_lines.push_back(std::string(text) + " hue " + std::to_string(hue) + " font " +
                              std::to_string(font));
            return nullptr;
        };
        ServiceHub().world = &m_world;
        ServiceHub().gameWindows = &m_windows;
        CreateInputWindow();
        // The default hooks take away a targeting answer that an earlier test may have installed.
        EntryTargeting() = EntryTargetHooks{};
        ResetParty();
    }
    // The windows are destroyed first, while the services, the connection and the fonts they may
    // use are still there; the base fixture goes last.
    void TearDown() override {
        CGumpManager::shutdown();
        DestroyInputWindow();
        // The hub holds plain pointers to members of this fixture, which would dangle once the
        // test object is gone.
        ServiceHub().world = nullptr;
        ServiceHub().gameWindows = nullptr;
        ResetParty();
        Connections::shutdown();
        EntryTargeting() = EntryTargetHooks{};
        UnloadUnicodeFont();
        FontManager::shutdown();
        g_hueTable = {};
        GumpFixture::TearDown();
    }

    // A party of three: the player first when leading (then Bran), else Bran first; Cora third.
    static void JoinParty(bool leader) {
        CParty& party = Party();
        // With leader false the slots hold 0x201, 0x42 and 0x202, so the player sits in slot index
        // 1.
        const std::uint32_t members[] = {leader ? kPlayer : kBran, leader ? kBran : kPlayer, kCora};
        for (std::size_t i = 0; i < 3; ++i) party.SetMember(i, members[i]);
        party.SetName(0, leader ? "Tester" : "Bran");
        party.SetName(1, leader ? "Bran" : "Tester");
        party.SetName(2, "Cora");
        // Leadership is a flag of its own and is not worked out from who sits in slot 0, so it has
        // to be set along with the members.
        party.isLeader = leader;
    }
    // Returns the bytes queued after the mark as hex, or an empty string when nothing was sent.
    // The mark must come from the same buffer and must not exceed its present length, or subspan
    // is undefined.
    std::string SentSince(std::size_t mark) const { return HexBytes(m_client->SendBuffer().subspan(mark)); }
    std::size_t Mark() const { return m_client->SendLength(); }

    // Collects the number and position of the buttons that are direct children of the window. The
    // loot toggle is not among them and is checked by itself.
    static std::vector<std::pair<std::int32_t, std::pair<std::int32_t, std::int32_t>>> Buttons(CGump* g) {
        std::vector<std::pair<std::int32_t, std::pair<std::int32_t, std::int32_t>>> out;
        for (CGump* c = g->m_firstChild; c != nullptr; c = c->m_next)
            if (auto* b = dynamic_cast<CButtonGump*>(c)) out.push_back({b->m_value, {b->m_x, b->m_y}});
        // Pairs compare by number first, then x, then y, so the result does not depend on the
        // order in which the children were added.
        std::sort(out.begin(), out.end());
        return out;
    }

    // The service hub points at these two objects, so they live in the fixture for the whole test.
    ItemWindowWorldServices m_world;
    ItemWindowGameWindows m_windows;
    std::shared_ptr<CClientSock> m_client;
    std::vector<std::string> m_lines;
};

TEST_F(PartyWindowsTest, ThePartyStartsEmptyWithLootAndLeadershipAndCutsNames) {
    // A newly built table is checked, not the shared one, so the values come from the type's own
    // defaults.
    const CParty fresh;
    for (const PartySlot& slot : fresh.slots) {
        EXPECT_EQ(slot.serial, 0u);
        EXPECT_EQ(slot.name, "");
    }
    EXPECT_EQ(fresh.canLoot, 1);
    EXPECT_TRUE(fresh.isLeader);
    EXPECT_FALSE(fresh.invitationPending);
    EXPECT_EQ(fresh.invitingLeader, 0u);
    // Serial 0 marks an empty slot. A plain search for it would match the empty slots, so it has
    // to be refused as a member.
    EXPECT_FALSE(fresh.IsMember(0));

    struct Case {
        const char* what;
        std::string given;
        std::string kept;
        bool logged;
    };
    // A name keeps at most 31 bytes and ends at the first zero. Only a cut forced by length is
    // logged: 32 letters lose one and leave a log entry, while a zero at index 31 ends a name that
    // already fits. The explicit lengths are needed because a string built from a bare literal
    // would stop at the inner zero.
    const Case cases[] = {
        {"32 bytes without a terminator", std::string(32, 'n'), std::string(31, 'n'), true},
        {"31 bytes", std::string(31, 'm'), std::string(31, 'm'), false},
        {"a zero inside", std::string("Bran\0junk", 9), "Bran", false},
        {"a zero after 31 bytes", std::string(31, 'k') + std::string("\0tail", 5), std::string(31, 'k'),
         false},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the count below belongs to that one SetName call.
        m_log.clear();
        Party().SetMember(0, kBran);
        Party().SetName(0, c.given);
        EXPECT_EQ(Party().slots[0].name, c.kept) << c.what;
        EXPECT_EQ(m_log.size(), c.logged ? 1u : 0u) << c.what;
    }
}

TEST_F(PartyWindowsTest, TheLeadersManifestHasEveryButtonInItsPlace) {
    JoinParty(true);
    PartyGump* manifest = OpenPartyGump();
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(CGumpManager::partyGump, manifest);
    EXPECT_STREQ(manifest->m_debugName, "PartyGump");
    // Arts 203 and 202 of the sample are 50 and 40 wide; 249 is 30 and 243 is 50.
    EXPECT_EQ(manifest->m_width, 50 + 40 + 455);
    EXPECT_EQ(manifest->m_height, 480);
    // The spare 95 pixels are halved in integers, so the window stands at x 47.
    EXPECT_EQ(manifest->m_x, (640 - 545) / 2);
    EXPECT_EQ(manifest->m_y, 0);
    std::vector<std::pair<std::int32_t, std::pair<std::int32_t, std::int32_t>>> expected;
    // Buttons 10 to 19 talk to the slots and 20 to 29 kick from them. The last digit is the slot
    // index and rows are 25 pixels apart, so index 3 has buttons 13 and 23 at y 125.
    for (std::int32_t i = 0; i < 10; ++i) expected.push_back({10 + i, {35, 50 + 25 * i}});
    for (std::int32_t i = 0; i < 10; ++i) expected.push_back({20 + i, {80, 50 + 25 * i}});
    // These follow in rising number because the list is compared with a sorted one.
    expected.push_back({50, {70, 385}});
    expected.push_back({60, {70, 310}});
    expected.push_back({70, {70, 360}});
    // Three widths of art 243 are taken from 425, which gives x 275; the next button uses the
    // width of art 249 and lands at x 180.
    expected.push_back({98, {425 - 3 * 50, 430}});
    expected.push_back({99, {(450 - 30) / 2 - 30, 430}});
    EXPECT_EQ(Buttons(manifest), expected);
    ASSERT_NE(manifest->LootToggle(), nullptr);
    EXPECT_EQ(manifest->LootToggle()->m_x, 70);
    EXPECT_EQ(manifest->LootToggle()->m_y, 335);
    EXPECT_TRUE(manifest->LootToggleOn());
    // The manifest remembers the permission it opened with, so that OK can tell whether the toggle
    // was changed.
    EXPECT_EQ(manifest->m_lastLootSent, 1);

    // A second open raises the same window; closing it clears the registration.
    EXPECT_EQ(OpenPartyGump(), manifest);
    DeleteGump(manifest);
    // A pointer left behind here would be handed out by the next OpenPartyGump after the window is
    // freed.
    EXPECT_EQ(CGumpManager::partyGump, nullptr);
}

TEST_F(PartyWindowsTest, AMemberHasNoKickOrAddButtonsAndAKickIsRefused) {
    JoinParty(false);
    PartyGump* manifest = OpenPartyGump();
    // This leaves out 20 to 29, the kick buttons, and 50, the add button; talking, leaving and
    // closing remain.
    for (const auto& [id, place] : Buttons(manifest)) EXPECT_TRUE(id < 20 || id >= 60) << id;
    const std::size_t mark = Mark();
    // The handler is called although the button does not exist, which shows that it checks
    // leadership itself before it touches the slot or the connection.
    manifest->HandleButtonPress(20);
    EXPECT_EQ(m_lines, std::vector<std::string>{
                           "You are not the party leader. You shouldn't have this button. hue 0 font 3"});
    EXPECT_EQ(SentSince(mark), "");
    EXPECT_TRUE(Party().IsMember(kBran));

    // The party handler's leadership change reaches the open manifest.
    GameWindows().SetManifestLeaderButtons(true);
    Party().isLeader = true;
    GameWindows().SetManifestLeaderButtons(true);
    EXPECT_NE(manifest->KickButton(0), nullptr);
    // Index 10 lies past the ten slot rows, yet it appears and disappears with the same call.
    EXPECT_NE(manifest->KickButton(10), nullptr);
    GameWindows().SetManifestLeaderButtons(false);
    // Removed buttons read back as null, so a button pointer must be looked up again after a
    // leadership change.
    EXPECT_EQ(manifest->KickButton(0), nullptr);
    EXPECT_EQ(manifest->KickButton(10), nullptr);
}

TEST_F(PartyWindowsTest, EveryButtonActsOrSaysWhyNot) {
    struct Case {
        const char* what;
        // Leadership is given apart from membership because a player outside a party still counts
        // as leader by default.
        bool inParty, leader, targeting;
        std::int32_t id;
        std::string line;  // the system line, "" for none
        std::string sent;  // hex
        std::u16string entry;
        bool partyMode;
        bool closes;
    };
    // The hue and font are part of the expected text because the fixture's hook appends them.
    const std::string noOne = "There is no one in that party slot. hue 0 font 3";
    const std::string notIn = "You are not in a party. hue 0 font 3";
    // Button 11 means slot index 1, but the entry gets the number as the player sees it, "2 ". The
    // kick packet is BF, the length 000A for ten bytes, 0006, then 02 and the serial 00000201.
    // Leaving uses the same 02 with the player's own serial, and adding uses 01 with serial 0.
    const Case cases[] = {
        {"tell an empty slot", true, true, false, 14, noOne, "", u"hello", false, false},
        {"tell Bran in slot 2", true, true, false, 11, "", "", u"2 ", true, false},
        {"kick Bran", true, true, false, 21, "",
         "BF000A0006020000"
         "0201",
         u"hello", false, false},
        {"kick an empty slot", true, true, false, 25, noOne, "", u"hello", false, false},
        {"add a member", true, true, false, 50, "",
         "BF000A000601"
         "00000000",
         u"hello", false, false},
        {"add under a target cursor", true, true, true, 50, "", "", u"hello", false, false},
        {"message the party", true, false, false, 60, "", "", u" ", true, false},
        {"message outside a party", false, true, false, 60, notIn, "", u"hello", false, false},
        {"leave the party", true, false, false, 70, "",
         "BF000A000602"
         "00000042",
         u"hello", false, false},
        {"leave outside a party", false, true, false, 70, notIn, "", u"hello", false, false},
        {"cancel", true, true, false, 98, "", "", u"hello", false, true},
        {"OK unchanged", true, true, false, 99, "", "", u"hello", false, true},
    };
    for (const Case& c : cases) {
        ResetParty();
        if (c.inParty) JoinParty(c.leader);
        // Set again after JoinParty, since the cases outside a party skip that call and still need
        // their flag.
        Party().isLeader = c.leader;
        // The flag is copied into the hook, which stays installed after the case list has gone out
        // of scope.
        EntryTargeting().targeting = [t = c.targeting] { return t; };
        // The entry starts with a known text, so an untouched entry can be told from one that was
        // replaced or given a prefix.
        InputWindow()->SetText(u"hello");
        InputWindow()->SetSpeechMode(SpeechMode::Normal);
        m_lines.clear();
        PartyGump* manifest = OpenPartyGump();
        // Taken after the window is open, so only bytes queued by the button press are compared.
        const std::size_t mark = Mark();
        manifest->HandleButtonPress(c.id);
        EXPECT_EQ(m_lines, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line})
            << c.what;
        EXPECT_EQ(SentSince(mark), c.sent) << c.what;
        EXPECT_EQ(InputWindow()->Text(), c.entry) << c.what;
        EXPECT_EQ(InputWindow()->Mode() == SpeechMode::Party, c.partyMode) << c.what;
        // The manager's pointer is asked instead of manifest, which is dangling once Cancel or OK
        // has closed the window.
        EXPECT_EQ(CGumpManager::partyGump == nullptr, c.closes) << c.what;
        // A window left open would be raised again by the next case instead of being built for
        // that case's party.
        if (CGumpManager::partyGump != nullptr) DeleteGump(CGumpManager::partyGump);
    }
}

TEST_F(PartyWindowsTest, AKickEmptiesTheSlotAndTheLootPermissionIsSentOnlyWhenChangedInAParty) {
    JoinParty(true);
    PartyGump* manifest = OpenPartyGump();
    manifest->HandleButtonPress(21);
    // The slot is emptied at the press itself, with no answer from the server.
    EXPECT_FALSE(Party().IsMember(kBran));
    EXPECT_EQ(Party().slots[1].serial, 0u);

    // Switched off and confirmed: the permission goes once.
    manifest->LootToggle()->HandleLButtonDown(2, 2);
    manifest->LootToggle()->HandleLButtonUp(2, 2);
    // The mark follows the toggle click, so the packet found below comes from OK.
    std::size_t mark = Mark();
    manifest->HandleButtonPress(99);
    // Seven bytes in all: the length is 0007, and after 0006 come 06 and the new permission, 00
    // for off.
    EXPECT_EQ(SentSince(mark),
              "BF0007000606"
              "00");
    EXPECT_EQ(Party().canLoot, 0);

    // Outside a party the choice is kept but not sent.
    ResetParty();
    // OK closes the manifest, so the pointer has to be fetched anew.
    manifest = OpenPartyGump();
    manifest->LootToggle()->HandleLButtonUp(2, 2);
    mark = Mark();
    manifest->HandleButtonPress(99);
    EXPECT_EQ(SentSince(mark), "");
    EXPECT_EQ(Party().canLoot, 0);
}

TEST_F(PartyWindowsTest, ALongNameShowsThirtyCharactersAndClearingThePartyClearsTheCaption) {
    Party().SetMember(0, kBran);
    Party().SetName(0, std::string(40, 'w'));
    // Two limits apply in turn: SetName keeps 31 of the 40 letters and the caption shows 30 of
    // those. Captions number the slots from 1, and an empty slot keeps its number and the space
    // after it.
    EXPECT_EQ(PartySlotText(0), "[1] " + std::string(30, 'w'));
    EXPECT_EQ(PartySlotText(1), "[2] ");

    PartyGump* manifest = OpenPartyGump();
    // The caption's pixels are filled by drawing, so a frame has to pass before they are counted.
    DrawFrame();
    // Counts the non-zero pixels of one caption; being a lambda over the window, it reads the
    // present state at each call.
    const auto lit = [&] {
        std::size_t n = 0;
        for (std::uint16_t p : manifest->m_frames[1]->pixels) n += p != 0;
        return n;
    };
    EXPECT_GT(lit(), 0u);
    // Clearing wipes the pixels at once, before another frame is drawn.
    Party().Clear();
    EXPECT_EQ(lit(), 0u);
    DrawFrame();
    // An empty slot still has its bracketed number to draw, so the next frame leaves pixels again.
    EXPECT_GT(lit(), 0u);
}

TEST_F(PartyWindowsTest, TheManifestDragsByItsPicturesAndARightReleaseClosesIt) {
    PartyGump* manifest = OpenPartyGump();
    EXPECT_TRUE(manifest->HitTest(10, 10));
    // The point is inside the 545 pixel width, so a test of the bare rectangle would wrongly hit.
    EXPECT_FALSE(manifest->HitTest(500, 10)) << "beyond the frame nothing is drawn";
    const std::int32_t x = manifest->m_x, y = manifest->m_y;
    // The window moves by the distance from the press to the drag point: from 10,10 to 30,15 is 20
    // across and 5 down.
    manifest->HandleLButtonDown(10, 10);
    manifest->HandleMouseDrag(30, 15);
    manifest->HandleLButtonUp(30, 15);
    EXPECT_EQ(manifest->m_x, x + 20);
    EXPECT_EQ(manifest->m_y, y + 5);
    manifest->HandleRButtonUp(10, 10);
    EXPECT_EQ(CGumpManager::partyGump, nullptr);
}

TEST_F(PartyWindowsTest, ThePartyChatOpensOnlyInAPartyAndShowsItsLines) {
    // The fixture leaves the party empty, so the call returns null and registers no window;
    // callers must expect that.
    EXPECT_EQ(OpenPartyChatGump(), nullptr);
    EXPECT_EQ(CGumpManager::partyChatGump, nullptr);

    JoinParty(false);
    CPartyChatGump* chat = OpenPartyChatGump();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(CGumpManager::partyChatGump, chat);
    EXPECT_EQ(chat->m_x, 1);
    EXPECT_EQ(chat->m_y, 1);
    EXPECT_EQ(chat->m_width, 200);
    EXPECT_EQ(chat->m_height, 100);
    ASSERT_EQ(chat->Text().m_lines.size(), 1u);
    EXPECT_EQ(chat->Text().m_lines[0].text, u"Party Chat");
    EXPECT_EQ(OpenPartyChatGump(), chat);

    // The chat art: 2700 is 16 x 4, 2701 is 4 x 16, the arrow 252 is 10 wide.
    const auto& b = chat->Borders();
    // The order is top, bottom, left, right. The bottom edge is at 100 - 4 = 96, the right edge at
    // 200 - 4 = 196, and both sides start below the 4 pixel top.
    EXPECT_EQ((std::vector<std::int32_t>{b[0]->m_x, b[0]->m_y, b[1]->m_x, b[1]->m_y, b[2]->m_x, b[2]->m_y,
                                         b[3]->m_x, b[3]->m_y}),
              (std::vector<std::int32_t>{0, 0, 0, 96, 0, 4, 196, 4}));
    // The text starts after the 4 pixel border and the 10 pixel scroll bar. It loses both borders
    // and the bar in width, leaving 182, and both borders in height, leaving 92.
    EXPECT_EQ(chat->Text().m_x, 14);
    EXPECT_EQ(chat->Text().m_y, 4);
    EXPECT_EQ(chat->Text().m_width, 200 - 8 - 10);
    EXPECT_EQ(chat->Text().m_height, 92);
    EXPECT_EQ(chat->ScrollBar().m_x, 4);
    EXPECT_EQ(chat->Grip().m_x, 200 - chat->Grip().m_width - 4);

    // The colour is set before the message is added, so that the new line can take it up.
    Config().partyMessageColor = 38;
    GameWindows().AddPartyChatMessage(u"[Bran]: Hello");
    ASSERT_EQ(chat->Text().m_lines.size(), 2u);
    EXPECT_EQ(chat->Text().m_lines[1].text, u"[Bran]: Hello");
    EXPECT_NE(chat->Text().m_lines[1].colour, 0);

    // Resized, the same layout over the new size, held to its minimum.
    chat->Resize(50, 300, 0);
    // A width of 50 is below the minimum and is raised to it, while the height of 300 is taken as
    // given; the bottom border moves to 300 - 4.
    EXPECT_EQ(chat->m_width, CPartyChatGump::kMinWidth);
    EXPECT_EQ(chat->m_height, 300);
    EXPECT_EQ(chat->Borders()[1]->m_y, 296);
    EXPECT_EQ(chat->Text().m_height, 292);

    // Hit only on its parts; a right release on the text closes it.
    EXPECT_TRUE(chat->HitTest(20, 20));
    // The release goes to the text child and closes the whole window, so chat must not be used
    // afterwards.
    chat->Text().HandleRButtonUp(5, 5);
    EXPECT_EQ(CGumpManager::partyChatGump, nullptr);
}

}  // namespace
