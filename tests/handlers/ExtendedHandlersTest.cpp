// The extended commands (0xBF) and the party commands through the dispatcher: walk keys on
// the main and another connection, with and without a player; the map; the help mail and the
// closing of server-made windows; the property popup; the party list, its removals, messages
// and invitations; and a table of malformed packets, each dropped with a log line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ServiceFakes.h"
#include "core/ByteReader.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/handlers/ExtendedHandlers.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/world/CParty.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

// Recorded as the main connection's player, so a party list that starts with this serial makes the
// player the leader.
constexpr std::uint32_t kPlayer = 0x00000100;
// Read as a signed number this is -1, the entry that closes a property list.
constexpr std::uint32_t kEnd = 0xFFFFFFFF;

// An incoming 0xBF: the length, the sub-command, then the fields as the test writes them.
class Extended {
public:
    // The length is written as 0 to keep its two bytes; the conversion to Bytes fills it in once
    // all fields are known.
    explicit Extended(std::uint16_t sub) {
        m_w.u8(0xBF);
        m_w.u16be(0);
        m_w.u16be(sub);
    }
    // The setters return the object itself so that calls can be chained. On a temporary the
    // reference lasts only until the end of the full expression.
    Extended& u8(std::uint8_t v) { return m_w.u8(v), *this; }
    Extended& u16(std::uint16_t v) { return m_w.u16be(v), *this; }
    Extended& u32(std::uint32_t v) { return m_w.u32be(v), *this; }
    Extended& text(std::string_view t) { return m_w.text(t), *this; }
    // Adds no terminator: the tests append u16(0) themselves, or leave it out to check a text that
    // is cut off.
    Extended& wide(std::u16string_view t) {
        for (char16_t c : t) m_w.u16be(c);
        return *this;
    }
    // Writes the real size into a copy of the bytes, so Extended(8).u8(2) gets the length 6. The
    // malformed packets built this way also carry a correct length, and only their fields fall
    // short.
    operator Bytes() {
        Bytes bytes = m_w.data();
        bytes[1] = static_cast<std::uint8_t>(bytes.size() >> 8);
        bytes[2] = static_cast<std::uint8_t>(bytes.size());
        return bytes;
    }

private:
    velmor::ByteWriter m_w;
};

// u8() gives a reference into the temporary, so the object is moved out into the return value
// before the temporary ends.
Extended PartyPacket(std::uint8_t command) {
    return std::move(Extended(6).u8(command));
}

// Feeds whole packets to the dispatcher on one of two connections. The effects are read from the
// fakes' journal, the connection records, the party state, the send buffer and the collected
// warnings.
class ExtendedHandlers : public ::testing::Test {
protected:
    // Connections, handlers, party and settings are global, so each test first clears what an
    // earlier one may have left and only then builds its own.
    void SetUp() override {
        Connections::shutdown();
        ResetPacketHandlers();
        RegisterHandlers();
        ResetParty();
        ResetConfig();
        GetNetSettings() = NetSettings{};
        GetNetSettings().localAddress = 0x7F000001;
        fakes.Install();
        m_main = std::make_shared<CClientSock>();
        // Being the current connection is what makes this one the main one; the other is merely
        // appended to the list.
        Connections::CurrentConnection() = m_main;
        Connections::Append(m_main).playerSerial = kPlayer;
        m_other = std::make_shared<CClientSock>();
        Connections::Append(m_other);
        // Keeps only lines whose prefix contains "warning", so other log output cannot disturb the
        // counts in the tests.
        m_observer = QZReport::addObserver([this](const QZReport::Line& line) {
            if (line.prefix.find("warning") != std::string::npos) m_warnings.push_back(line.text);
        });
    }
    void TearDown() override {
        // The observer captures `this`, so it has to be removed before the fixture is gone.
        QZReport::removeObserver(m_observer);
        ClearServiceHub();
        Connections::shutdown();
        UnregisterHandlers();
        ResetParty();
        GetNetSettings() = NetSettings{};
    }
    // Dereferenced without a check because SetUp has appended both sockets.
    ShardConnection& MainRecord() { return *Connections::Find(m_main.get()); }
    ShardConnection& OtherRecord() { return *Connections::Find(m_other.get()); }
    // An exact-size copy goes to the dispatcher, so the sanitizers see any read past it.
    void Receive(const Bytes& packet, CClientSock* on = nullptr) {
        (on ? on : m_main.get())->DispatchPacket(packet);
    }
    std::vector<std::string> Calls() const { return fakes.journal.Entries(); }
    // The 0x34 status requests the main connection sent, by serial.
    std::vector<std::uint32_t> StatusRequests() const {
        // Takes the buffer as a row of 10-byte packets, so it fits only tests in which nothing but
        // status requests was sent. Bytes 6 to 9 hold the serial, high byte first: 00 00 01 00 is
        // 0x100.
        std::vector<std::uint32_t> serials;
        const auto sent = m_main->SendBuffer();
        for (std::size_t at = 0; at + 10 <= sent.size(); at += 10) {
            EXPECT_EQ(sent[at], 0x34);
            EXPECT_EQ(sent[at + 5], 4);  // type 4: status
            serials.push_back(static_cast<std::uint32_t>(sent[at + 6]) << 24 | sent[at + 7] << 16 |
                              sent[at + 8] << 8 | sent[at + 9]);
        }
        return serials;
    }

    ServiceFakes fakes;
    std::shared_ptr<CClientSock> m_main, m_other;
    std::vector<std::string> m_warnings;
    int m_observer = 0;
};

// Five different values, so a key stored in the wrong slot would show. The whole packet is 25
// bytes.
Bytes WalkKeys() {
    return Extended(1).u32(11).u32(22).u32(33).u32(44).u32(55);
}
}  // namespace

// Only the main connection with a player present passes the keys to the player. In the other three
// cases they are stored in the record of the connection that received them.
TEST_F(ExtendedHandlers, WalkKeysGoToThePlayerOnTheMainConnectionElseToTheRecord) {
    struct Case {
        const char* what;
        bool player;
        bool onMain;
        std::vector<std::string> calls;
        std::array<std::uint32_t, 5> record;
    };
    const Case cases[] = {
        {"main with a player",
         true,
         true,
         {"player walk key 0 0xB", "player walk key 1 0x16", "player walk key 2 0x21",
          "player walk key 3 0x2C", "player walk key 4 0x37"},
         {}},
        {"main without a player", false, true, {}, {11, 22, 33, 44, 55}},
        {"another connection with a player", true, false, {}, {11, 22, 33, 44, 55}},
        {"another connection without a player", false, false, {}, {11, 22, 33, 44, 55}},
    };
    for (const Case& c : cases) {
        // Journal and both records are emptied for each case, since a leftover key from the case
        // before would look like a result.
        fakes.journal.Clear();
        MainRecord().walkKeys = {};
        OtherRecord().walkKeys = {};
        fakes.objects.player = c.player;
        Receive(WalkKeys(), c.onMain ? m_main.get() : m_other.get());
        EXPECT_EQ(Calls(), c.calls) << c.what;
        EXPECT_EQ((c.onMain ? MainRecord() : OtherRecord()).walkKeys, c.record) << c.what;
        // The connection that did not receive the packet must keep five zeros.
        EXPECT_EQ((c.onMain ? OtherRecord() : MainRecord()).walkKeys, (std::array<std::uint32_t, 5>{}))
            << c.what;
    }
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(ExtendedHandlers, OneMoreWalkKeyOnlyOnTheMainConnection) {
    // A 0 marks an empty slot. The new key goes into the first one, index 1, and the later zeros
    // at 3 and 4 stay.
    MainRecord().walkKeys = {7, 0, 9, 0, 0};
    Receive(Extended(2).u32(0x77));
    EXPECT_EQ(MainRecord().walkKeys, (std::array<std::uint32_t, 5>{7, 0x77, 9, 0, 0}));
    MainRecord().walkKeys = {1, 2, 3, 4, 5};
    Receive(Extended(2).u32(0x78));  // no empty slot: nothing changes
    EXPECT_EQ(MainRecord().walkKeys, (std::array<std::uint32_t, 5>{1, 2, 3, 4, 5}));
    // All five slots are free here, yet the key is not stored: sub-command 2 counts only on the
    // main connection.
    Receive(Extended(2).u32(0x79), m_other.get());
    EXPECT_EQ(OtherRecord().walkKeys, (std::array<std::uint32_t, 5>{}));
    // With a player present the key goes to the player and no longer into the record.
    fakes.objects.player = true;
    Receive(Extended(2).u32(0x7A));
    EXPECT_EQ(Calls(), std::vector<std::string>{"player add walk key 0x7A"});
}

TEST_F(ExtendedHandlers, MapNumberOnAnotherConnectionChangesOnlyItsRecord) {
    // On the other connection the number is only recorded; the same packet on the main one also
    // switches the map, as the "set map 1" entry shows.
    Receive(Extended(8).u8(2), m_other.get());
    EXPECT_EQ(OtherRecord().mapNumber, 2);
    EXPECT_EQ(MainRecord().mapNumber, 0);
    EXPECT_TRUE(Calls().empty());
    Receive(Extended(8).u8(1));
    EXPECT_EQ(MainRecord().mapNumber, 1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"set map 1"});
}

TEST_F(ExtendedHandlers, HelpMailAndClosingServerWindows) {
    // Becomes plain bytes at once, with the length of an empty packet; the fields are then
    // appended by hand.
    Bytes mail = Extended(3);
    auto field = [&](std::string_view text) {
        // Each field is exactly 32 bytes, filled up with zeros, so a text given here must not be
        // longer than that.
        Bytes f(32, 0);
        std::copy(text.begin(), text.end(), f.begin());
        mail.insert(mail.end(), f.begin(), f.end());
    };
    field("help@velmor.test");
    field("Staff");
    field("Subject");
    mail.insert(mail.end(), {'B', 'o', 'd', 'y', 0});
    // The total is 5 + 3 * 32 + 5 = 106 bytes, which fits the low byte; the high byte is already
    // 0.
    mail[2] = static_cast<std::uint8_t>(mail.size());
    Receive(mail);
    Receive(Extended(4).u32(0x1234).u32(2));
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"mail flags 0000 to 'help@velmor.test' 'Staff' 'Subject' 'Body' "
                                        "title 'Help Email' from 'help@velmor.test'",
                                        "close generic 0x1234 2"}));
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(ExtendedHandlers, PropertyPopupOfAKnownObject) {
    constexpr std::uint32_t kItem = 0x40000009;
    fakes.objects.known = {kItem};
    // Writes the part common to every case, the object's serial and the heading text 1020000. The
    // move takes the builder out of the temporary before it ends.
    auto properties = [&](std::uint32_t serial) { return std::move(Extended(16).u32(serial).u32(1020000)); };
    Bytes twelve = properties(kItem);
    for (std::uint32_t i = 0; i < 12; ++i) {
        // The first four bytes are 1000000 (0x000F4240) plus i, the last two the value i. With i
        // up to 11 the low byte reaches 0x4B, so nothing carries over.
        const Bytes entry = {
            0, 0x0F, 0x42, static_cast<std::uint8_t>(0x40 + i), 0, static_cast<std::uint8_t>(i)};
        twelve.insert(twelve.end(), entry.begin(), entry.end());
    }
    twelve.insert(twelve.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    // The entries were added after the conversion, so the length is set again: 13 + 12 * 6 + 4 =
    // 89.
    twelve[1] = static_cast<std::uint8_t>(twelve.size() >> 8);
    twelve[2] = static_cast<std::uint8_t>(twelve.size());
    struct Case {
        const char* what;
        Bytes packet;
        std::vector<std::string> calls;
    };
    // Negative numbers steer the list: -1 ends it, -3 is followed by a 16-bit length and a custom
    // text, and -4 hides and ends it, so the 1060000 behind it is not shown. Of twelve properties
    // the first ten are kept.
    const Case cases[] = {
        {"-1 first: an empty popup", properties(kItem).u32(kEnd), {"properties 0x40000009 text 1020000"}},
        {"-3 custom text, then a property",
         properties(kItem).u32(0xFFFFFFFD).u16(5).text("Shiny").u32(1050000).u16(3).u32(kEnd),
         {"properties 0x40000009 text 1020000 custom 'Shiny' 1050000=3"}},
        {"-4 hides and ends",
         properties(kItem).u32(1050000).u16(1).u32(0xFFFFFFFC).u32(1060000).u16(9),
         {"properties 0x40000009 text 1020000 1050000=1 hidden"}},
        {"12 properties: 10 kept",
         twelve,
         {"properties 0x40000009 text 1020000 1000000=0 1000001=1 1000002=2 1000003=3 1000004=4 1000005=5 "
          "1000006=6 1000007=7 1000008=8 1000009=9"}},
        {"unknown object: read and dropped", properties(0x40000010).u32(1050000).u16(1).u32(kEnd), {}},
    };
    for (const Case& c : cases) {
        fakes.journal.Clear();
        Receive(c.packet);
        EXPECT_EQ(Calls(), c.calls) << c.what;
    }
    // The unknown object counts as an ordinary case: it opens no popup but logs no warning either.
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(ExtendedHandlers, PartyOfSevenFillsTwoColumnsOfBars) {
    // Slot 0 the player (a bar open), 1 with a bar, 2..6 known but barless, except 4 unknown.
    const std::uint32_t members[] = {kPlayer, 0x201, 0x202, 0x203, 0x204, 0x205, 0x206};
    fakes.gameWindows.bars = {kPlayer, 0x201};
    // 0x204 is left out, which makes slot 4 the member the client does not know.
    fakes.objects.known = {kPlayer, 0x201, 0x202, 0x203, 0x205, 0x206};
    Extended list = PartyPacket(1).u8(7);
    for (std::uint32_t serial : members) list.u32(serial);
    Receive(list);
    // Places run down a column in steps of 50, four to a column, and the next column starts at x
    // 130. Members whose bar is already open use up a place, so 0x202 takes the third, at 0,100.
    // The unknown 0x204 uses none, so 0x205 opens the second column.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"party buttons 0x100", "party buttons 0x201",
                                                 "party bar 0x202 at 0,100", "party bar 0x203 at 0,150",
                                                 "party bar 0x205 at 130,0", "party bar 0x206 at 130,50",
                                                 "leader buttons on"}));
    const CParty& party = Party();
    EXPECT_EQ(party.count, 7u);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(party.slots[i].serial, members[i]);
    // An unknown member gets the placeholder name, while a known one without a name yet stays
    // empty.
    EXPECT_EQ(party.slots[4].name, "<Not Online>");
    EXPECT_EQ(party.slots[5].name, "");
    EXPECT_TRUE(party.isLeader);
    // Each member's status is requested in list order, including the player and the unknown one.
    EXPECT_EQ(StatusRequests(), std::vector<std::uint32_t>(std::begin(members), std::end(members)));

    // Led by another: the manifest loses its buttons.
    fakes.journal.Clear();
    // The first serial in the list is the leader; with 0x201 in front the player loses the role.
    Receive(PartyPacket(1).u8(2).u32(0x201).u32(kPlayer));
    EXPECT_FALSE(Party().isLeader);
    EXPECT_EQ(Calls().back(), "leader buttons off");
}

TEST_F(ExtendedHandlers, PartyCountOf200KeepsTen) {
    // The packet really carries 200 serials, 807 bytes in all, so its count is honest and only the
    // party's limit of ten applies.
    Extended list = PartyPacket(1).u8(200);
    for (std::uint32_t i = 0; i < 200; ++i) list.u32(0x1000 + i);
    Receive(list);
    EXPECT_EQ(Party().count, 10u);
    EXPECT_EQ(Party().slots[9].serial, 0x1009u);
    EXPECT_EQ(StatusRequests().size(), 10u);
    // The surplus is logged once, but the packet is not dropped: the first ten members, 0x1000 to
    // 0x1009, are in the party.
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_EQ(m_warnings[0], "HandlePartyPacket: a party list of 200 members; the first 10 are kept.\n");
}

TEST_F(ExtendedHandlers, MemberRemovedKeepsThePartyOrEndsIt) {
    Receive(PartyPacket(1).u8(3).u32(0x201).u32(kPlayer).u32(0x202));
    fakes.journal.Clear();
    // Command 2 gives the number of those who remain, then the removed serial, then the remaining
    // list: 2, 0x202, and the two who stay.
    Receive(PartyPacket(2).u8(2).u32(0x202).u32(0x201).u32(kPlayer));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"close bar 0x202", "leader buttons off"}));
    EXPECT_EQ(Party().count, 2u);
    EXPECT_FALSE(Party().IsMember(0x202));

    // The leader leaves: the party is gone and the player may gather one.
    fakes.journal.Clear();
    // Only the player would remain, and a removal that leaves one member ends the party: the count
    // goes to 0, not 1, and the player's own bar loses its place too.
    Receive(PartyPacket(2).u8(1).u32(0x201).u32(kPlayer));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"close bar 0x100", "leader buttons on"}));
    EXPECT_EQ(Party().count, 0u);
    EXPECT_TRUE(Party().isLeader);
}

TEST_F(ExtendedHandlers, PartyMessagesFromAMemberAndAStranger) {
    Receive(PartyPacket(1).u8(2).u32(kPlayer).u32(0x201));
    // Slot 1 is 0x201, the second in the list just received; the name appears in brackets before
    // that member's messages.
    Party().SetName(1, "Bran");
    Config().partyMessageColor = 368;
    fakes.journal.Clear();
    Receive(PartyPacket(4).u32(0x201).wide(u"Hello").u16(0));
    // The sender is not in the party, so the text is not shown: both the chat line and the bark
    // come out empty.
    Receive(PartyPacket(3).u32(0x999).wide(u"psst").u16(0));
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"party chat '[Bran]: Hello'", "bark '[Bran]: Hello' hue 368 font 3",
                                        "party chat ''", "bark '' hue 368 font 3"}));
    // At most 2048 characters of the text.
    fakes.journal.Clear();
    // The limit applies to the message alone: the "[Bran]: " in front comes on top of the 2048
    // characters.
    Receive(PartyPacket(5).u32(0x201).wide(std::u16string(3000, u'z')).u16(0));
    // An ASSERT, because the next line reads the first entry.
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].size(), std::string("party chat '[Bran]: '").size() + 2048);
    EXPECT_TRUE(m_warnings.empty());
}

TEST_F(ExtendedHandlers, InvitationIsKept) {
    Receive(PartyPacket(7).u32(0x301));
    EXPECT_EQ(Party().invitingLeader, 0x301u);
    EXPECT_TRUE(Party().invitationPending);
    // Unlike a known command with missing fields, an unknown number is passed over without a
    // warning.
    Receive(PartyPacket(99).u32(1));  // unknown commands and sub-commands are ignored
    Receive(Extended(0x7777).u32(1));
    EXPECT_TRUE(m_warnings.empty());
}

// Every case must log exactly one line naming the packet and the failing part, and must leave no
// trace: no service call, no party member, nothing sent.
TEST_F(ExtendedHandlers, MalformedPacketsAreDroppedWithALogLine) {
    struct Case {
        const char* what;
        Bytes packet;
        const char* named;  // what the log line names
    };
    // Written by hand because Extended always adds a full sub-command; this one has half of it, in
    // a packet of 4 bytes.
    Bytes noSub = {0xBF, 0, 4, 0};
    Bytes noCommand = Extended(6);
    // Most entries stop inside a field or a list. The walk keys come to 24 bytes, one short of
    // five keys, and the member list promises three serials but holds two, none of which may be
    // kept.
    const Case cases[] = {
        {"no sub-command", noSub, "sub-command"},
        {"walk keys of 24 bytes", Extended(1).u32(1).u32(2).u32(3).u32(4).u16(5).u8(6), "sub-command 1"},
        {"walk key cut", Extended(2).u16(1), "sub-command 2"},
        {"close gumps of 12 bytes", Extended(4).u32(1).u16(2).u8(3), "sub-command 4"},
        {"map without its number", Extended(8), "sub-command 8"},
        {"properties without a serial", Extended(16).u16(1), "sub-command 16"},
        {"property list without its end", Extended(16).u32(1).u32(2).u32(1050000).u16(1), "without its end"},
        {"custom text past the end", Extended(16).u32(1).u32(2).u32(0xFFFFFFFD).u16(40).text("short"),
         "sub-command 16"},
        {"property without its value", Extended(16).u32(1).u32(2).u32(1050000).u8(1), "sub-command 16"},
        {"party without a command", noCommand, "sub-command 6"},
        {"member list without its count", PartyPacket(1), "party command 1"},
        {"member count past the end", PartyPacket(1).u8(3).u32(1).u32(2), "party command 1"},
        {"removal without the removed", PartyPacket(2).u8(0).u16(1), "party command 2"},
        {"invitation cut", PartyPacket(7).u8(1), "party command 7"},
        {"message without its sender", PartyPacket(4).u16(1), "party message"},
    };
    // Makes the object of the property cases known, so a missing popup is due to the broken list
    // and not to an unknown serial.
    fakes.objects.known = {1};
    for (const Case& c : cases) {
        m_warnings.clear();
        fakes.journal.Clear();
        Receive(c.packet);
        ASSERT_EQ(m_warnings.size(), 1u) << c.what;
        EXPECT_NE(m_warnings[0].find("packet 0xBF (Extended)"), std::string::npos) << m_warnings[0];
        EXPECT_NE(m_warnings[0].find("dropped"), std::string::npos) << m_warnings[0];
        EXPECT_NE(m_warnings[0].find(c.named), std::string::npos) << c.what << ": " << m_warnings[0];
        EXPECT_TRUE(Calls().empty()) << c.what;
        EXPECT_EQ(Party().count, 0u) << c.what;
        EXPECT_EQ(m_main->SendLength(), 0u) << c.what;
    }
}

TEST_F(ExtendedHandlers, TextsWithoutTerminatorsAreCutAtTheirEnd) {
    // A party of one gives the sender slot 0, so that the name set next is used for the message.
    Receive(PartyPacket(1).u8(1).u32(0x201));
    Party().SetName(0, "Bran");
    fakes.journal.Clear();
    m_warnings.clear();
    // The odd last byte is half a character and is left out, so the text ends at "Hi".
    Receive(PartyPacket(4).u32(0x201).wide(u"Hi").u8(0x41));  // no terminator, an odd last byte
    Bytes mail =
        Extended(3).text(std::string(40, 'a'));  // the first field has no zero; the others are cut off
    // The 40 letters are cut by field width: 32 fill the first field, the other 8 land in the
    // second, and the subject and body stay empty.
    Receive(mail);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"party chat '[Bran]: Hi'", "bark '[Bran]: Hi' hue 368 font 3",
                                        "mail flags 0000 to '" + std::string(32, 'a') +
                                            "' 'aaaaaaaa' '' '' "
                                            "title 'Help Email' from '" +
                                            std::string(32, 'a') + "'"}));
    // A text without its end is logged but still used, in contrast to the malformed packets above,
    // which are dropped.
    ASSERT_EQ(m_warnings.size(), 2u);
    EXPECT_NE(m_warnings[0].find("without its terminator"), std::string::npos);
    EXPECT_NE(m_warnings[1].find("without their terminator"), std::string::npos);
}
