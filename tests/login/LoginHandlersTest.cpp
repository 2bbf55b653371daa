// The handlers of the login's lists and refusals through the dispatcher, with the recording
// screens: what each packet shows, stores and sends, and what hostile packets leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "LoginFixture.h"
#include "platform/Net.h"
#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/config.h"

namespace {
using testsupport::CharacterList;
using testsupport::LegacyList;
using testsupport::ListedCity;
using testsupport::ListedServer;
using testsupport::ServerList;

// Each test feeds whole packets through the fixture's client and checks what the screens recorded,
// what the login state holds and what was queued to send. The local zone is 5 throughout, from the
// fixture's bias of 300 minutes.
class LoginHandlers : public LoginFixture {};

// Reduces the rows to their texts for tests that care only about order.
std::vector<std::string> RowTexts(const std::vector<ServerRow>& rows) {
    std::vector<std::string> texts;
    for (const ServerRow& row : rows) texts.push_back(row.text);
    return texts;
}
}  // namespace

TEST(TimeZoneDistance, IsTheShorterWayRoundTheDial) {
    struct Case {
        std::int8_t server;
        std::int32_t local;
        std::uint8_t distance;
    };
    // The zones lie on a 24-hour dial, so a gap above 12 is taken the other way: -10 to 5 is 15
    // hours, which becomes 24 - 15 = 9, and 11 to -11 is 22, which becomes 2. Exactly 12 stays 12.
    const Case cases[] = {{-10, 5, 9}, {5, 5, 0},    {12, 0, 12}, {-12, 0, 12},
                          {1, 3, 2},   {11, -11, 2}, {0, -8, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(TimeZoneDistance(c.server, c.local), c.distance) << int(c.server) << " from " << c.local;
}

TEST(ServerListSort, TakesTheFirstSmallestAndHoldsBackZoneFifty) {
    std::vector<ServerListEntry> servers(3);
    const std::vector<std::uint8_t> keys = {3, 3, 1};
    // The smallest key is swapped to the front rather than inserted. Taking C swaps it with A,
    // which puts B ahead of A, so two equal keys can end up in reverse order.
    EXPECT_EQ(SortServerList(servers, keys, true), (std::vector<std::size_t>{2, 1, 0}));  // C, B, A

    servers.resize(4);
    servers[0].timeZone = 50;  // the nearest by key, but held back
    const std::vector<std::uint8_t> zoned = {0, 4, 2, 3};
    // Server 0 has the smallest key but goes behind all the others because its zone is 50. The
    // rest follow their keys 2, 3 and 4.
    EXPECT_EQ(SortServerList(servers, zoned, true), (std::vector<std::size_t>{2, 3, 1, 0}));
    // A legacy list has no time-zone byte: nothing is held back.
    EXPECT_EQ(SortServerList(servers, zoned, false), (std::vector<std::size_t>{0, 2, 3, 1}));
}

TEST(ServerRows, NameTheNamelessAndNegateNegativeIds) {
    std::vector<ServerListEntry> servers(3);
    // Only the low byte decides the sign: 0x85 read as a signed byte is -123, so the row gets 123,
    // or 0x7B, and the value 995. The ids 4 and 0x12 are positive and keep 0.
    servers[0].id = 0x0085;
    servers[0].name = "Dark";
    servers[1].id = 4;
    // This entry is given no name at all, which is what the row replaces with a fixed text.
    servers[2].id = 0x0012;
    servers[2].name = "Bright";
    const std::vector<std::size_t> order = {0, 1, 2};
    EXPECT_EQ(ServerRows(servers, order),
              (std::vector<ServerRow>{{0x7B, "Dark", 995}, {4, "Unknown Server", 0}, {0x12, "Bright", 0}}));
}

TEST_F(LoginHandlers, ServerListFillsTheShardMapInDistanceOrder) {
    Feed(ServerList({{1, "Far", 10, -10, 0x0A000001},
                     {2, "Held", 0, 50, 0x0A000002},
                     {3, "Near", 20, 4, 0x0A000003},
                     {0x0085, "Odd", 0, 5, 0x0A000004}},
                    42));
    // The stored list keeps the order received; only the rows are sorted. Code that joins the two
    // must not assume equal positions.
    const auto& servers = LoginState().servers;
    ASSERT_EQ(servers.size(), 4u);
    // Zone -10 against the local 5 is 15 hours, so 9 the shorter way.
    EXPECT_EQ(servers[0].timeZoneDistance, 9);
    EXPECT_EQ(servers[2].fullPercent, 20);
    EXPECT_EQ(servers[3].address, 0x0A000004u);
    // Distances are 0 for Odd, 1 for Near and 9 for Far. Held has zone 50 and goes last whatever
    // its distance.
    EXPECT_EQ(RowTexts(screens.rows), (std::vector<std::string>{"Odd", "Near", "Far", "Held"}));
    EXPECT_EQ(screens.rows[0], (ServerRow{0x7B, "Odd", 995}));
    // The key from the packet goes to both the link and the saved settings.
    EXPECT_EQ(GetLoginLink().loginKey, 42);
    EXPECT_EQ(Config().nextLoginKey, 42);
    EXPECT_EQ(LoginState().localTimeZone, 5);
    EXPECT_EQ(screens.title, "tester ");
    EXPECT_TRUE(screens.Saw("hide account login"));
    // The first login reports the machine's profile.
    EXPECT_EQ(SentIds(), (std::vector<std::uint8_t>{0xA4}));
}

TEST_F(LoginHandlers, ServerListWithoutServersShowsTheServersDownBox) {
    // 0x0100: only the low byte counts, and it is 0.
    for (int countField : {0, 0x0100}) {
        // Set again each round, so the false checked below comes from this packet and not from the
        // round before.
        LoginState().reconnectEnabled = true;
        screens.log.clear();
        // The packet does contain an entry, but a count of 0 means it is never shown.
        Feed(ServerList({{1, "One", 0, 0, 1}}, 7, countField));
        EXPECT_EQ(screens.statusBox,
                  "The Velmor Online servers are currently down.  Please try again in a few moments.");
        EXPECT_FALSE(LoginState().reconnectEnabled);
        EXPECT_FALSE(screens.Saw("shard map 1"));
    }
}

TEST_F(LoginHandlers, ServerListForAnAutomaticLoginChoosesTheShardByName) {
    client->m_autoShardLogin = true;
    // Differs from the listed name in case only, and must still match.
    record->name = "velmor TEST";
    Feed(ServerList({{5, "Other", 0, 0, 1}, {0x0105, "Velmor Test", 0, 0, 2}}));
    const auto bytes = Sent();
    ASSERT_GE(bytes.size(), 3u);
    // Only the last three bytes are compared, so anything queued before the choice does not
    // matter. The id 0x0105 follows 0xA0 high byte first.
    const std::vector<std::uint8_t> choice(bytes.end() - 3, bytes.end());
    EXPECT_EQ(choice, (std::vector<std::uint8_t>{0xA0, 0x01, 0x05}));
    // An automatic login chooses by itself and puts no rows on the shard map.
    EXPECT_TRUE(screens.rows.empty());
}

TEST_F(LoginHandlers, ServerListForAnAutomaticLoginWithoutTheShardDropsTheRecord) {
    client->m_autoShardLogin = true;
    auto main = std::make_shared<CClientSock>();
    // The player's main connection is now the current one, while the list arrives on the other
    // client, which is still held by its record.
    Connections::CurrentConnection() = main;
    Feed(ServerList({{5, "Other", 0, 0, 1}}));
    EXPECT_EQ(screens.systemLines,
              (std::vector<std::string>{"Velmor Test Shard is not in the server list!"}));
    // The record has left the list, so the fixture's `record` pointer must not be used after this.
    // Its connection is retired, and the main connection stays current.
    EXPECT_EQ(Connections::Find(client.get()), nullptr);
    EXPECT_EQ(Connections::RetiredConnection(), client);
    EXPECT_EQ(Connections::CurrentConnection(), main);
}

TEST_F(LoginHandlers, LegacyListSplitsTimeZonesAndSortsByDistance) {
    // The number after the last blank is the time zone and is cut from the name: "West Shard -8"
    // becomes "West Shard" in zone -8. From 5 to -8 is 13 hours, so 11 the shorter way, which puts
    // it last.
    Feed(LegacyList({}, {{1, "West Shard -8"}, {2, "Home 5"}, {-123, "Blankless"}, {4, "East 9"}}, {}));
    EXPECT_TRUE(
        screens.Saw("legacy list 4 'Sorted by time zone.  Best service likely with first selection.'"));
    // Home is 0 hours away, East 4, Blankless (zone 0) 5, West 11.
    EXPECT_EQ(screens.rows,
              (std::vector<ServerRow>{
                  {2, "Home", 0}, {4, "East", 0}, {123, "Blankless", 995}, {1, "West Shard", 0}}));
    EXPECT_EQ(GetLoginLink().loginKey, 9);
}

TEST_F(LoginHandlers, LegacyListWhoseFirstNameHasNoNumberKeepsItsOrder) {
    // The first name decides for the whole list. It has no number here, so nothing is split or
    // sorted, and the second row keeps "Two 5" with its number.
    Feed(LegacyList({}, {{1, ""}, {2, "Two 5"}}, {}));
    EXPECT_EQ(RowTexts(screens.rows), (std::vector<std::string>{"Unknown Server", "Two 5"}));
    // With no servers, no characters and no edit server set, the empty list counts as the servers
    // being down.
    Feed(LegacyList({}, {}, {}));
    EXPECT_EQ(screens.statusBox,
              "The Velmor Online servers are currently down.  Please try again in a few moments.");
}

TEST_F(LoginHandlers, LegacyListFromAnEditServerOpensTheSelectionOrANewCharacter) {
    // With an edit server set, the same empty list leads to a new character instead of the
    // servers-down box.
    Config().editServerAddress = 0x7F000001;
    Feed(LegacyList({}, {}, {}));
    EXPECT_TRUE(screens.Saw("new character"));
    EXPECT_TRUE(screens.selection);  // registered, though never attached

    screens.log.clear();
    Config().autoLogIn = true;
    // The empty first name still takes up slot 0, so Ayla is added as character 1. With automatic
    // login on, the selection is shown and then played without the player choosing.
    Feed(LegacyList({"", "Ayla"}, {}, {}));
    EXPECT_TRUE(screens.Saw("add character 1 'Ayla' password"));
    EXPECT_TRUE(screens.Saw("show selection"));
    EXPECT_TRUE(screens.Saw("play selected"));
    EXPECT_EQ(LoginState().characterSlots[1].name, "Ayla");
    EXPECT_TRUE(LoginState().characterSlots[1].hasPassword);
}

TEST_F(LoginHandlers, LegacyCitiesKeepTheirTownGroupsInReceivedOrder) {
    const std::vector<ListedCity> cities = {{0, "Brit", "Inn"},  {1, "Brit", "Bank"}, {2, "Moon", "Gate"},
                                            {3, "Yew", "Abbey"}, {4, "Yew", "Court"}, {9, "Far", "Away"}};
    // The town groups are shuffled, so several seeds are tried and the checks look only at
    // neighbours within a group, never at a group's place in the list.
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        SeedRandom(seed);
        // Each round must log exactly one warning, so those of the round before are dropped.
        warnings.clear();
        Feed(LegacyList({}, {{1, "One"}}, cities));
        std::vector<std::string> texts;
        for (const StartingCity& city : LoginState().cities) texts.push_back(city.text);
        ASSERT_EQ(texts.size(), 5u);  // the index 9 is not below 6: skipped and logged
        ASSERT_EQ(warnings.size(), 1u);
        // Position of a city in the shuffled list; a text that is not there gives the list's size.
        const auto at = [&](const std::string& t) {
            return std::find(texts.begin(), texts.end(), t) - texts.begin();
        };
        // Brit's two areas must stay side by side in the order sent, whichever place the group
        // lands in.
        EXPECT_EQ(at("Brit: Bank"), at("Brit: Inn") + 1);
        EXPECT_EQ(at("Yew: Court"), at("Yew: Abbey") + 1);
        // Shuffling must not detach a city from the index the server gave it, since the index and
        // not the position identifies it.
        EXPECT_EQ(LoginState().cities[static_cast<std::size_t>(at("Moon: Gate"))].serverIndex, 2);
    }
}

TEST_F(LoginHandlers, CharacterListOpensTheSelectionAndKeepsCitiesAsReceived) {
    // Bran keeps slot 2 although slot 1 is empty. The cities are neither grouped nor shuffled
    // here, unlike those of the older list, and an entry with empty names is kept so that the
    // count stays 3.
    Feed(CharacterList({"Ayla", "", "Bran"}, {{3, "Yew", "Abbey"}, {1, "Brit", "Inn"}, {0, "", ""}}));
    EXPECT_TRUE(screens.Saw("create selection"));
    EXPECT_TRUE(screens.Saw("add character 0 'Ayla'"));
    EXPECT_TRUE(screens.Saw("add character 2 'Bran'"));
    EXPECT_TRUE(screens.Saw("show selection"));
    ASSERT_EQ(LoginState().cities.size(), 3u);
    EXPECT_EQ(LoginState().cities[0].text, "Yew: Abbey");
    EXPECT_EQ(LoginState().cities[0].serverIndex, 3);
    EXPECT_EQ(LoginState().cities[1].text, "Brit: Inn");
    EXPECT_EQ(LoginState().cities[2].text, "");

    screens.log.clear();
    // A list without characters opens character creation instead of an empty selection.
    Feed(CharacterList({}, {}));
    EXPECT_TRUE(screens.Saw("new character"));
}

TEST_F(LoginHandlers, CharacterListForAnAutomaticLoginPlaysTheFirstCharacter) {
    HandlerAppLink app;
    ServiceHub().app = &app;
    // The hues are kept per character slot. Slot 1 is filled because slot 0 is empty below and
    // Bran will be the one played.
    CApp::state().charSpeechHues[1] = 0x0123;
    CApp::state().charEmoteHues[1] = 0x0456;
    client->m_autoShardLogin = true;
    Feed(CharacterList({"", "Bran"}, {}));
    EXPECT_EQ(CApp::state().speechHue, 0x0123);  // the played character's own hues
    EXPECT_EQ(CApp::state().emoteHue, 0x0456);
    const auto bytes = Sent();
    ASSERT_EQ(bytes.size(), 73u);
    EXPECT_EQ(bytes[0], 0x5D);
    // The name field carries the account name here, not "Bran".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[5]), 6), "tester");
    // The block starts at byte 35, so this is its offset 13, where a play request from the
    // selection puts its login count. An automatic login leaves it 0.
    EXPECT_EQ(bytes[5 + 30 + 10 + 3], 0);  // no login count in the block
    EXPECT_EQ(bytes[68], 1);               // slot 1
    EXPECT_EQ(LoginState().characterSlot, 1);
    EXPECT_EQ(screens.systemLines, (std::vector<std::string>{"Connected to Velmor Test Shard with Bran"}));
}

TEST_F(LoginHandlers, CharacterListForAnAutomaticLoginWithoutCharactersClosesTheConnection) {
    client->m_autoShardLogin = true;
    Feed(CharacterList({}, {}));
    EXPECT_EQ(client->SendLength(), 0u);
    // The handler asks for the close through the record and sends nothing; the record itself is
    // still there to be read.
    EXPECT_TRUE(record->closeRequested);
    EXPECT_EQ(screens.systemLines,
              (std::vector<std::string>{"You have no characters on Velmor Test Shard!"}));
}

TEST_F(LoginHandlers, LoginRefusalsShowTheirMessageOverTheAccountLogin) {
    struct Case {
        std::uint8_t reason;
        const char* text;
        bool backToMenu;
    };
    // Reasons 0 and 9 send the player back to the main menu; 1, 2 and 3 leave the account login in
    // place.
    const Case cases[] = {
        {0,
         "Either the Account Name or Password you provided were incorrect.  If this is a new account your "
         "account "
         "may not be active yet.  Please try again shortly.",
         true},
        {1, "Someone is already using this account.", false},
        {2,
         "Your account has been blocked. Please visit www.velmoronline.com for information on reactivating "
         "your "
         "account.",
         false},
        {3, "Your account credentials are invalid. Check your user ID and password and try again.", false},
        {9, "There is some problem communicating with Tarnet. Please restart Velmor Online and try again.",
         true},
    };
    for (const Case& c : cases) {
        screens.log.clear();
        // A status box is open before each refusal, so the handler has to take it down before the
        // message goes up. The whole log is compared, so order and extra calls count too.
        screens.statusBox = "Verifying Account... ";
        Feed({0x82, c.reason});
        EXPECT_EQ(screens.log, (std::vector<std::string>{
                                   "delete status",
                                   std::string("message '") + c.text + "' owner account login" +
                                       (c.backToMenu ? " back to menu" : ""),
                               }))
            << int(c.reason);
    }
    // 254: no box; the hidden map goes quietly and the account login shows again.
    screens.log.clear();
    // The form must be hidden first, otherwise showing it again would leave nothing to see in the
    // log.
    screens.accountLoginShown = false;
    Feed({0x82, 254});
    EXPECT_EQ(screens.log, (std::vector<std::string>{"delete shard map quietly", "show account login"}));
}

TEST_F(LoginHandlers, CharacterRefusalsNeedTheSelection) {
    const std::pair<std::uint8_t, const char*> cases[] = {
        {0, "That character password is invalid."},
        {1, "That character does not exist."},
        {2, "That character is being played right now."},
        {3,
         "That character is not old enough to delete. The character must be 7 days old before it can be "
         "deleted."},
        {4, "That character is currently queued for backup and cannot be deleted."},
        {5, "Couldn't carry out your request."},
    };
    // Without a selection on screen the refusal is dropped silently; the same packet shows its
    // message once the selection is there.
    Feed({0x85, 0});
    EXPECT_TRUE(screens.messages.empty());
    screens.selection = true;
    for (const auto& [reason, text] : cases) {
        screens.messages.clear();
        Feed({0x85, reason});
        EXPECT_EQ(screens.messages, (std::vector<std::string>{text})) << int(reason);
    }
    EXPECT_TRUE(screens.Saw("message 'That character does not exist.' owner selection"));
}

TEST_F(LoginHandlers, CharacterListUpdateRefillsTheSelection) {
    screens.selection = true;
    Feed(testsupport::CharacterListUpdate({"", "", "Cora"}));
    // All five slots are removed, filled or not, before the new names are added, so no old row
    // survives. Cora keeps slot 2.
    EXPECT_EQ(screens.log,
              (std::vector<std::string>{"remove character 0", "remove character 1", "remove character 2",
                                        "remove character 3", "remove character 4", "add character 2 'Cora'",
                                        "show selection"}));
    EXPECT_EQ(LoginState().characterSlots[2].name, "Cora");
    // The stored slots are overwritten along with the rows, so empty names clear what was kept
    // before.
    EXPECT_TRUE(LoginState().characterSlots[0].name.empty());
}

TEST_F(LoginHandlers, HostilePacketsAreDroppedOrBoundedAndTheStreamGoesOn) {
    using testsupport::LoginBytes;
    // Shortens a copy of the packet and rewrites its length bytes to match. The packet is then
    // consistent as a whole, and only the handler's own checks can notice the missing fields.
    auto cut = [](LoginBytes b, std::size_t size) {
        b.resize(size);
        b[1] = static_cast<std::uint8_t>(size >> 8);
        b[2] = static_cast<std::uint8_t>(size);
        return b;
    };
    const LoginBytes list = ServerList({{1, "One", 0, 0, 1}, {2, "Two", 0, 0, 2}});
    LoginBytes overCount = list;
    // Byte 5 is the low byte of the entry count.
    overCount[5] = 0xFF;  // 255 entries claimed, two fit
    LoginBytes legacy = LegacyList({"A"}, {{1, "One"}}, {{0, "Town", "Area"}});
    LoginBytes legacyOver = legacy;
    // The city data begins where the servers are claimed to go on, so a count of 100 runs past the
    // end of the packet.
    legacyOver[305] = 100;  // servers past the length
    LoginBytes cities = CharacterList({"A"}, {{0, "T", "A"}});
    LoginBytes citiesOver = cities;
    citiesOver[304] = 200;
    // Names and towns that fill their fields without a terminator or a blank.
    LoginBytes unterminated = LegacyList({std::string(30, 'N')}, {{1, std::string(16, 'S')}},
                                         {{0, std::string(31, 'T'), std::string(31, 'A')}});
    struct Case {
        const char* what;
        LoginBytes packet;
        std::size_t warnings;
    };
    // Each cut falls inside one particular field. For "half an entry" the size is a 6-byte header,
    // one full 40-byte entry and 20 bytes of the next. Names that fill their fields are accepted
    // without a warning, as they are only shortened.
    const std::vector<Case> cases = {
        {"0xA8 without its count", cut(list, 5), 1},
        {"0xA8 count past the length", overCount, 1},
        {"0xA8 half an entry", cut(list, 6 + 40 + 20), 1},
        {"0x81 without its city count", cut(legacy, 306), 1},
        {"0x81 servers past the length", legacyOver, 1},
        {"0x81 cut inside a city", cut(legacy, legacy.size() - 10), 1},
        {"0x81 unterminated names", unterminated, 0},
        {"0xA9 without its city count", cut(cities, 304), 1},
        {"0xA9 cities past the length", citiesOver, 1},
        {"0x86 cut in a slot", cut(testsupport::CharacterListUpdate({"A"}), 100), 1},
        {"0x82 empty", {0x82}, 1},
    };
    for (const Case& c : cases) {
        warnings.clear();
        testsupport::HandledPackets().clear();
        // The delete packet serves as a probe: its handler only records that it was called.
        SetPacketHandler(PacketId::DeleteObject, testsupport::RecordPacket);
        // Handed straight to the dispatcher, so the odd packet never enters the receive buffer.
        // The probe below goes through the buffer and must still be handled.
        client->DispatchPacket(c.packet);
        EXPECT_EQ(warnings.size(), c.warnings) << c.what;
        Feed({0x1D, 0x40, 0x00, 0x00, 0x01});
        EXPECT_EQ(testsupport::HandledPackets().size(), 1u) << c.what;
        // The limits are one less than the field widths: 15 of 16 for a server name and 29 of 30
        // for a character. A city is two names of up to 30 joined by ": ", so 30 + 2 + 30 = 62.
        for (const ServerListEntry& entry : LoginState().servers)
            EXPECT_LE(entry.name.value_or("").size(), 15u) << c.what;
        for (const StartingCity& city : LoginState().cities) EXPECT_LE(city.text.size(), 62u) << c.what;
        for (const CharacterSlot& slot : LoginState().characterSlots)
            EXPECT_LE(slot.name.size(), 29u) << c.what;
    }
}

TEST_F(LoginHandlers, ARelayThatCannotAttachReturnsToTheMainMenu) {
    // Nothing listens on the game port; the client is not on that address, so it must connect.
    auto socket = plat::TcpSocket::create();
    ASSERT_TRUE(socket.ok());
    ASSERT_TRUE(socket->listen(0x7F000001, 0).ok());
    // The port is read before the close, so it is known to have been free a moment ago and the
    // connect should be refused.
    const std::uint16_t port = socket->localPort();
    socket->close();
    GetNetSettings().localAddress = 0x7F000009;
    client = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = client;
    // The record must point at the new client as well, since the relay replaces the connection it
    // finds there.
    record->connection = client;
    LoginState().reconnectEnabled = true;
    screens.statusBox = "Connecting... ";
    Feed({0x8C, 0x7F, 0, 0, 1, static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port), 0, 0, 0,
          9});
    EXPECT_TRUE(
        screens.Saw("message 'The client could not attach to the game server. It must have been taken down, "
                    "please wait a few "
                    "minutes and try again.' owner account login back to menu"));
    EXPECT_FALSE(LoginState().reconnectEnabled);
    EXPECT_FALSE(LoginState().relayed);
    // The old connection is retired and a new, closed one takes its place, so there is still a
    // current connection object to ask.
    EXPECT_NE(Connections::CurrentConnection(), client);
    EXPECT_FALSE(Connections::CurrentConnection()->IsOpen());
    EXPECT_EQ(Connections::RetiredConnection(), client);
    EXPECT_EQ(screens.title, "Connecting...");
}

TEST_F(LoginHandlers, AShardNameFromTheServerNeverLeavesTheDesktopFolder) {
    Config().accountName = "tester";
    Config().playerName = "Ayla";
    // Names that climb with "..", alone, after a folder or with backslashes. Each is short enough
    // to come through the server list uncut.
    for (const char* name : {"../x", "..", "a/../../b", "x\\..\\y"}) {
        Feed(ServerList({{1, name, 0, 0, 1}}));
        ASSERT_TRUE(LoginState().servers[0].name.has_value());
        // What the shard map keeps when the player picks the row.
        LoginState().shardName = *LoginState().servers[0].name;
        // The function may return no folder for such a name, which is accepted as well; only a
        // returned path has to be checked.
        const auto folder = PerCharacterFolder();
        if (folder) {
            // Resolves each ".." in the text without touching the disk, so a path that climbs out
            // would lose its first folder or have too few parts. The trailing slash counts as one
            // empty part.
            const auto normal = std::filesystem::path(*folder).lexically_normal();
            EXPECT_EQ(*normal.begin(), "Desktop") << name;
            EXPECT_EQ(std::distance(normal.begin(), normal.end()), 5) << name;  // 4 folders and ""
        }
    }
}
