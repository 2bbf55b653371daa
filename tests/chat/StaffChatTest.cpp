// The staff chat: command lines, received lines, the GM chat they drive, and the connection to
// a scripted staff-chat server on loopback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ServiceFakes.h"
#include "platform/Net.h"
#include "shared/base/chat/GMChatGump.h"
#include "shared/base/chat/GMChatSession.h"
#include "shared/base/chat/MessengerStore.h"
#include "shared/base/chat/StaffChat.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/CGMSSock.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/ui/DesktopSave.h"
#include "support/ClientFixture.h"
#include "support/testshard/StaffChatServer.h"

#include "StaffChatExchange.h"

namespace {

// Exercises the staff chat at three depths: formatting command lines, handing received lines
// straight to the handler, and full traffic over a loopback link to a scripted server. The fixture
// swaps the notice and question hooks for recorders, so what the player would see ends up in
// `events`, journal lines in `fakes` and report lines in `log`. Tests that use the link first make
// a game connection, set the messenger id and server address, and then enter the world. They then
// alternate client polls and server pumps until a condition holds. The state involved is global,
// which is why set-up and tear-down reset it around each fixture test.
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text)
        out.push_back(c == u'\r' ? '^' : c == u'\n' ? '~' : c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Copies unit by unit without decoding, so it suits the plain ASCII lines used here. A byte above
// 0x7F would be sign-extended where char is signed.
std::u16string Wide(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

// Enters behind the socket and its line splitting, so the text goes in without the zero unit that
// ends a line on the wire.
void Line(std::string_view text) {
    const std::u16string wide = Wide(text);
    HandleGMSLine(wide);
}

// Shared ground for the tests that need the journal, the hooks or a connection. Its hooks and
// observer capture `this`, so they must not be called once the fixture is gone.
class StaffChat : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        fakes.Install();
        GetNetSettings() = NetSettings{};
        GetNetSettings().editServer = true;  // the main link sends no seed to the stand-in game server
        // Lines that arrive over the socket reach the same function that Line() calls directly, so
        // both routes are held to the same results.
        GMSLink::SetLineHandler(HandleGMSLine);
        GetStaffChatHooks().openGMChat = OpenGMChatSession;
        GetStaffChatHooks().showNotice = [this](const char* text, std::int32_t x, std::int32_t y) {
            events.push_back(std::string("notice '") + text + "' at " + std::to_string(x) + "," +
                             std::to_string(y));
        };
        // Keeps the callback instead of answering. A test waits until `answer` is set, which shows
        // that the request arrived, and then calls it as the player's choice would.
        GetStaffChatHooks().askQuestion = [this](const char* text, std::int32_t x, std::int32_t y,
                                                 std::function<void(bool)> answer) {
            events.push_back(std::string("question '") + text + "' at " + std::to_string(x) + "," +
                             std::to_string(y));
            this->answer = std::move(answer);
        };
        // The returned handle is kept because TearDown must unregister the observer, which writes
        // into this fixture's `log`.
        m_observer = QZReport::addObserver([this](const QZReport::Line& line) { log.push_back(line.text); });
    }
    // The observer goes first, so reports made while the links shut down are no longer collected.
    // The base fixture is torn down last, mirroring SetUp, where it comes first.
    void TearDown() override {
        QZReport::removeObserver(m_observer);
        ResetStaffChatState();
        ResetMessengerStores();
        GMSLink::shutdown();
        Connections::shutdown();
        ClearServiceHub();
        GetNetSettings() = NetSettings{};
        ClientFixture::TearDown();
    }
    // A game connection to a loopback listener, so that the staff chat's gate opens.
    void ConnectGame() {
        // Listening on port 0 lets the system pick a free port, which localPort() then reports.
        // Nothing accepts the connection: the listen backlog is enough for Connect to succeed on
        // 127.0.0.1. A failed ASSERT here leaves this helper but not the calling test.
        auto created = plat::TcpSocket::create();
        ASSERT_TRUE(created.ok());
        m_game = std::move(*created);
        ASSERT_TRUE(m_game.listen(0x7F000001, 0).ok());
        auto main = std::make_shared<CClientSock>();
        ASSERT_EQ(main->Connect(0x7F000001, m_game.localPort()), 1);
        Connections::CurrentConnection() = main;
    }
    // Gives up with false after 200 rounds, so callers wrap it in ASSERT_TRUE before they index
    // server.Lines() or use a chat that might not exist yet.
    template <typename Done>
    bool Exchange(testshard::StaffChatServer& server, Done done) {
        return ExchangeWithStaffChat(server, done);
    }
    // Counts matching lines, not matches: a line that holds the part twice still adds 1.
    int Count(std::string_view part) const {
        int n = 0;
        for (const std::string& line : log) n += line.find(part) != std::string::npos;
        return n;
    }

    ServiceFakes fakes;
    // Hook calls in the order they happened, so a test can compare a whole sequence as well as the
    // last entry.
    std::vector<std::string> events;
    std::vector<std::string> log;
    std::function<void(bool)> answer;
    // A member, not a local of ConnectGame, so that the listener stays open for the rest of the
    // test.
    plat::TcpSocket m_game;
    int m_observer = 0;
};

// Runs without the fixture, so it has to reset the staff-chat state itself at the end. In the
// expected text ^ is CR and ~ is LF. Commands 2, 9 and 13 leave the given text out, command 7 puts
// it on a line of its own, and the unassigned numbers 0 and 99 give an ECHO line.
TEST(StaffChatCommands, EveryNumberFormsItsLine) {
    struct Case {
        std::int32_t number;
        std::string line;
    };
    const std::vector<Case> cases = {
        {1, "/g t^~"},  {2, "/b ^~"},   {3, "/a t^~"},  {4, "/d t^~"},    {5, "/v t^~"},     {6, "/r t^~"},
        {7, "/x^~t^~"}, {8, "/o t^~"},  {9, "/s ^~"},   {10, "/i t^~"},   {11, "/e t^~"},    {12, "/m t^~"},
        {13, "/y ^~"},  {14, "/j t^~"}, {15, "/q t^~"}, {0, "ECHO: t^~"}, {99, "ECHO: t^~"},
    };
    for (const Case& c : cases) {
        std::u16string buffer;
        EXPECT_TRUE(FormatGMSCommand(buffer, c.number, u"t"));
        EXPECT_EQ(Narrow(buffer), c.line) << c.number;
    }
    EXPECT_EQ(MessengerListState(), 1);  // set by command 9
    // Lines append to what the buffer holds; one that would pass the capacity is refused whole.
    std::u16string buffer = u"x";
    EXPECT_TRUE(FormatGMSCommand(buffer, 12, u"ab", 9));  // "x" + "/m ab\r\n" + terminator = 9
    EXPECT_EQ(Narrow(buffer), "x/m ab^~");
    // The buffer already holds 8 units. "/m a\r\n" would add 6 and the terminator 1, and 15 is
    // over the limit of 9, so not even part of the line is written.
    EXPECT_FALSE(FormatGMSCommand(buffer, 12, u"a", 9));
    EXPECT_EQ(Narrow(buffer), "x/m ab^~");
    std::u16string big;
    // The text alone is as long as the capacity, so the prefix, line end and terminator push it
    // over whatever value the constant has.
    EXPECT_FALSE(FormatGMSCommand(big, 12, std::u16string(kGMSCommandCapacity, u'z')));
    EXPECT_TRUE(big.empty());
    ResetStaffChat();
}

// The case of the command letter does not matter, and the shown text starts at index 3: "/kxy"
// skips the x and shows "y". The trailing CR LF is cut off. An unknown letter and a line of one
// unit leave no trace in the journal.
TEST_F(StaffChat, ReceivedLinesActByTheirFirstTwoUnits) {
    Line("/K the shard restarts\r\n");
    Line("/k");    // two units: an empty text
    Line("/kxy");  // three units: index 3 is the end
    Line("/Zunknown");
    Line("h");
    EXPECT_EQ(fakes.journal.With("system"),
              (std::vector<std::string>{"system 'the shard restarts' hue 43 font 3",
                                        "system '' hue 43 font 3", "system 'y' hue 43 font 3"}));
    Line("/h");
    Line("/Hx page.html");
    Line("/fx");
    Line("/b  list");  // the address book takes it
    // Four lines went in but three calls are recorded, because the "/b" line fills the address
    // book instead. In "/Hx page.html" the space at index 3 does not become part of the page name.
    EXPECT_EQ(MessengerCalls().size(), 3u);
    EXPECT_EQ(Narrow(MessengerCalls()[0]), "h:");
    EXPECT_EQ(Narrow(MessengerCalls()[1]), "h:page.html");
    EXPECT_EQ(Narrow(MessengerCalls()[2]), "f:");
    EXPECT_EQ(MessengerAddressCount(), 1u);
}

TEST_F(StaffChat, AGMChatRequestIsAskedAndItsIdIsReadSafely) {
    struct Case {
        std::string line;
        std::int32_t id;
        std::string name;
    };
    // The id is clamped to the 32-bit range, so 99999999999 becomes 2147483647, and a sign without
    // digits gives 0. The name is all that follows the id, inner spaces included. The lowest value
    // is written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
    const std::vector<Case> cases = {
        {"/i  42 Ann", 42, "Ann"},
        {"/i  -7 Bob Ray", -7, "Bob Ray"},
        {"/i  99999999999 Max", 2147483647, "Max"},
        {"/i  -99999999999 Min", -2147483647 - 1, "Min"},
        {"/i  -", 0, ""},
        {"/i  12", 12, ""},
        {"/i", 0, ""},
    };
    // The cases share one pending request, so their order matters: the bare "/i" must bring the id
    // back from 12 to 0, which shows that nothing is carried over from the line before.
    for (const Case& c : cases) {
        Line(c.line);
        EXPECT_EQ(PendingGMChat().id, c.id) << c.line;
        EXPECT_EQ(Narrow(PendingGMChat().name), c.name) << c.line;
    }
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "question 'A GM is requesting a chat session.' at 245,190");
    // With a window open a request changes nothing.
    OpenGMChatSession(5, u"Zed");
    Line("/i  1 Other");
    // The last case left the pending id at 0, so a request that got through would show here as 1.
    EXPECT_EQ(PendingGMChat().id, 0);
    CloseGMChatSession();
}

TEST_F(StaffChat, LinesWithoutTerminatorsOrTooLongAreHandledSafely) {
    std::vector<std::uint8_t> bytes = testshard::StaffChatLineBytes(u"/kodd");
    // "/kodd" is 5 units, or 10 bytes, plus 2 for the zero unit. Both of those go and one stray
    // byte is added, so 11 bytes arrive. The half unit is ignored, and index 3 onwards gives "dd".
    bytes.pop_back();  // no zero unit, and an odd byte left
    bytes.pop_back();
    bytes.push_back('Z');
    HandleGMSLineBytes(bytes);
    EXPECT_EQ(fakes.journal.With("system"), (std::vector<std::string>{"system 'dd' hue 43 font 3"}));
    std::u16string huge = u"/k";
    huge.append(CGMSSock::kMaxLineUnits - 2, u'x');
    HandleGMSLineBytes(testshard::StaffChatLineBytes(huge));  // exactly 30000 units: shown
    huge.push_back(u'x');
    HandleGMSLineBytes(testshard::StaffChatLineBytes(huge));  // 30001: dropped
    EXPECT_EQ(fakes.journal.Count("system"), 2);
    EXPECT_EQ(Count("over 30000 units was dropped"), 1);

    // Through the receive buffer: a line that fills it without a terminator is dropped, and the
    // rest of it up to the next terminator too; the next line gets through.
    CGMSSock sock;
    // Each pair of these bytes forms the unit 0x6161, so no zero unit turns up anywhere in the
    // full buffer.
    std::vector<std::uint8_t> fill(CGMSSock::kBufferSize, 'a');
    EXPECT_EQ(sock.InjectReceived(fill), fill.size());
    sock.SplitLines();
    // The buffer must be emptied although no line was found. Otherwise there would be no room to
    // receive the terminator that ends the oversized line.
    EXPECT_EQ(sock.ReceiveLength(), 0u);
    const auto tail = testshard::StaffChatLineBytes(u"rest of it");
    sock.InjectReceived(tail);
    const auto next = testshard::StaffChatLineBytes(u"/knext");
    sock.InjectReceived(next);
    // Both lines are in the buffer for this one call, so skipping has to stop exactly at the first
    // terminator. Stopping late would swallow "/knext" as well.
    sock.SplitLines();
    EXPECT_EQ(fakes.journal.With("system").back(), "system 'ext' hue 43 font 3");
    EXPECT_EQ(fakes.journal.Count("system"), 3);
    EXPECT_EQ(Count("longer than the receive buffer"), 1);
    // A 30001-unit line inside the buffer is dropped with its own line.
    sock.InjectReceived(testshard::StaffChatLineBytes(huge));
    sock.SplitLines();
    // The buffer route words its report differently from HandleGMSLineBytes, so this count does
    // not include the line dropped earlier.
    EXPECT_EQ(Count("of 30001 units was dropped"), 1);
    EXPECT_EQ(fakes.journal.Count("system"), 3);
}

TEST_F(StaffChat, WithoutAnEndpointNothingOpensAndTheLogSaysSoOnce) {
    // The game connection and the messenger id are both in place, so the empty server setting is
    // the one thing left that keeps the link closed.
    ConnectGame();
    Config().messengerId = 42;
    Config().staffChatServer.clear();
    GMSLink::EnterWorld();
    ASSERT_TRUE(GMSLink::Connection());
    EXPECT_FALSE(GMSLink::Connection()->IsOpen());
    // 61 seconds is past the 60-second retry wait, so this poll may try again. The count of 1
    // below shows that a repeated attempt does not repeat the report.
    clock.advance(61000);
    GMSLink::Connection()->SelectPoll();
    EXPECT_EQ(Count("no StaffChatServer is set"), 1);
    // With the link closed the command is refused, not queued: 0 comes back and the send buffer
    // stays empty, so nothing stale goes out on a later connection.
    EXPECT_EQ(SendGMSCommand(12, u"hello"), 0u);
    EXPECT_EQ(GMSLink::Connection()->SendLength(), 0u);
    // A bad value is refused too.
    EXPECT_FALSE(ParseStaffChatServer("host,99999", 5300));
    // A host of blanks counts as missing. Below, a value without a port takes the second argument,
    // 5300, and blanks around host and port are trimmed.
    EXPECT_FALSE(ParseStaffChatServer(" ,80", 5300));
    EXPECT_EQ(ParseStaffChatServer("example.org", 5300)->port, 5300);
    EXPECT_EQ(ParseStaffChatServer(" 127.0.0.1 , 6000 ", 5300)->port, 6000);
}

// Follows one link through a whole life: request, chat, end, a second chat, a lost server,
// reconnection and leaving the world. server.Lines() keeps growing throughout, so the indexes 0 to
// 5 depend on the order of the steps, and a command added in between would shift those after it.
TEST_F(StaffChat, AGMChatOverTheStaffChatServer) {
    testshard::StaffChatServer server;
    ASSERT_NE(server.port(), 0);
    ConnectGame();
    Config().messengerId = 42;
    Config().staffChatServer = "127.0.0.1," + std::to_string(server.port());
    GMSLink::EnterWorld();
    ASSERT_TRUE(GMSLink::Connection() && GMSLink::Connection()->IsOpen());
    ASSERT_TRUE(server.Accept(2000));

    const std::u16string longName(300, u'N');
    server.SendLine(u"/i  42 Ann");
    ASSERT_TRUE(Exchange(server, [&] { return answer != nullptr; }));
    answer(true);
    ASSERT_NE(OpenGMChat(), nullptr);
    // Agreeing is what sends the first command: the client answers the request by returning its id
    // and name in an "/i" line.
    ASSERT_TRUE(Exchange(server, [&] { return server.Lines().size() >= 1; }));
    EXPECT_EQ(Narrow(server.Lines()[0]), "/i 42 Ann^~");
    // The bytes themselves: low byte first, CR LF, then a zero unit.
    const auto expected = testshard::StaffChatLineBytes(u"/i 42 Ann\r\n");
    // Must stay fatal, because std::equal reads as many bytes from received() as `expected` holds.
    ASSERT_GE(server.received().size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), server.received().begin()));

    OpenGMChat()->TypeLine(u"hello");
    server.SendLine(u"/m 42 Ann how can I help?");
    // Waits for both directions, since either the typed line or the staff member's reply may get
    // through first.
    ASSERT_TRUE(
        Exchange(server, [&] { return server.Lines().size() >= 2 && OpenGMChat()->lines().size() >= 2; }));
    EXPECT_EQ(Narrow(server.Lines()[1]), "/m 42 Ann hello^~");
    EXPECT_EQ(Narrow(OpenGMChat()->lines().back()), "Ann: how can I help?");

    // One byte per send, then the end of the chat.
    server.SendBytes(testshard::StaffChatLineBytes(u"/K bye\r\n"), true);
    server.SendLine(u"/e");
    // An "/e" from the server both closes the chat and makes the client send its own "/e" with the
    // id and name. That reply is the third line.
    ASSERT_TRUE(Exchange(server, [&] { return OpenGMChat() == nullptr && server.Lines().size() >= 3; }));
    EXPECT_EQ(fakes.journal.With("system").back(), "system 'bye' hue 43 font 3");
    EXPECT_EQ(events.back(), "notice 'The GM has ended this chat session.' at 245,190");
    EXPECT_EQ(Narrow(server.Lines()[2]), "/e 42 Ann^~");

    // A 300-unit name is cut to 256 in every command.
    OpenGMChatSession(7, longName);
    OpenGMChat()->TypeLine(u"x");
    CloseGMChatSession();
    ASSERT_TRUE(Exchange(server, [&] { return server.Lines().size() >= 6; }));
    const std::string cut(256, 'N');
    EXPECT_EQ(Narrow(server.Lines()[3]), "/i 7 " + cut + "^~");
    EXPECT_EQ(Narrow(server.Lines()[4]), "/m 7 " + cut + " x^~");
    EXPECT_EQ(Narrow(server.Lines()[5]), "/e 7 " + cut + "^~");

    // A dropped server is tried again only after 60 seconds.
    testshard::StaffChatServer second;
    server.Drop();
    Config().staffChatServer = "127.0.0.1," + std::to_string(second.port());
    // The client learns of the drop by polling. The bound of 200 keeps a missed disconnect from
    // hanging the test, and the check below then fails instead.
    for (int i = 0; i < 200 && GMSLink::Connection()->IsOpen(); ++i) GMSLink::Connection()->SelectPoll();
    EXPECT_FALSE(GMSLink::Connection()->IsOpen());
    clock.advance(30000);
    GMSLink::Connection()->SelectPoll();
    EXPECT_FALSE(GMSLink::Connection()->IsOpen());
    // 30000 + 31000 = 61000 ms since the drop was noticed, just past the wait. The poll at 30
    // seconds had to leave the link closed.
    clock.advance(31000);
    GMSLink::Connection()->SelectPoll();
    EXPECT_TRUE(GMSLink::Connection()->IsOpen());
    EXPECT_TRUE(second.Accept(2000));
    // Leaving the world forgets the id and closes the link.
    GMSLink::LeaveWorld();
    EXPECT_FALSE(GMSLink::Connection()->IsOpen());
    EXPECT_EQ(GMSLink::ServiceValue(), -1);
}

// Repeats the chat with the real window in place of the bare session, so keys, displayed text and
// the saved window place are covered too.
TEST_F(StaffChat, TheGMChatWindowTalksOverTheStaffChatServer) {
    testshard::StaffChatServer server;
    ASSERT_NE(server.port(), 0);
    ConnectGame();
    Config().messengerId = 42;
    Config().staffChatServer = "127.0.0.1," + std::to_string(server.port());
    InstallGMChatWindow();
    // Set before the window opens, because the place is read on opening: x 30, y 40, width 300,
    // height 200.
    SavedMessengerPlace(DesktopType::GMChat) = DesktopRecord{DesktopType::GMChat, 30, 40, 300, 200};
    GMSLink::EnterWorld();
    ASSERT_TRUE(server.Accept(2000));
    // Looks the window up afresh on each use, because it goes away when the chat ends. With no
    // chat window open the cast gives null, which the last wait relies on.
    const auto window = [] { return dynamic_cast<GMChatGump*>(CurrentGMChatWindow()); };

    server.SendLine(u"/i  42 Ann");
    ASSERT_TRUE(Exchange(server, [&] { return answer != nullptr; }));
    answer(true);
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(
        (std::vector<std::int32_t>{window()->m_x, window()->m_y, window()->m_width, window()->m_height}),
        (std::vector<std::int32_t>{30, 40, 300, 200}));
    EXPECT_EQ(window()->Title().GetText(), u"VELMOR ONLINE GM CHAT");
    EXPECT_EQ(window()->MainText().m_lines.front().text, u"Welcome to Velmor Online GM chat!");
    // Typed and entered in the window's input line.
    for (char16_t key : std::u16string_view(u"hello\r")) window()->HandleKey(key);
    // The carriage return sends the line and empties the input. The line itself is checked on the
    // server side below.
    EXPECT_EQ(window()->Input().GetText(), u"");
    server.SendLine(u"/m 42 Ann how can I help?");
    ASSERT_TRUE(Exchange(
        server, [&] { return server.Lines().size() >= 2 && window()->MainText().m_lines.size() >= 2; }));
    EXPECT_EQ(Narrow(server.Lines()[0]), "/i 42 Ann^~");
    EXPECT_EQ(Narrow(server.Lines()[1]), "/m 42 Ann hello^~");
    EXPECT_EQ(Narrow(window()->MainText().m_lines.back().text), "Ann: how can I help?");
    // A second request while it is open opens no second window.
    answer = nullptr;
    // Calls the hook directly, past the handler that already ignores requests while a chat is
    // open, so the hook's own guard is tested. The session must keep id 42.
    GetStaffChatHooks().openGMChat(43, u"Bob");
    EXPECT_EQ(window()->Session().id(), 42);

    // Its place goes into the desktop; the staff member's end closes it with command 11.
    window()->Move(5, 0, false);
    // Without this flag the loop would pass even if the desktop held no chat record at all. The
    // move by 5 turns x from 30 into 35, and y stays 40.
    bool written = false;
    for (const DesktopRecord& rec : CollectDesktop().records)
        if (rec.type == DesktopType::GMChat) {
            written = true;
            EXPECT_EQ((std::vector<std::int32_t>{rec.x, rec.y, rec.open}),
                      (std::vector<std::int32_t>{35, 40, 1}));
        }
    EXPECT_TRUE(written);
    server.SendLine(u"/e");
    ASSERT_TRUE(Exchange(server, [&] { return window() == nullptr && server.Lines().size() >= 3; }));
    EXPECT_EQ(Narrow(server.Lines()[2]), "/e 42 Ann^~");
    // The saved place and the desktop hooks live outside the fixture, so they are put back here to
    // keep them from reaching a later test.
    SavedMessengerPlace(DesktopType::GMChat) = DesktopRecord{DesktopType::GMChat, -1};
    MessengerDesktopHooks() = {};
}

// Received lines are handed in directly, while the commands they trigger travel over the real link
// and are read back from the server.
TEST_F(StaffChat, MessengerLinesFillTheStoresAndAskTheService) {
    testshard::StaffChatServer server;
    ConnectGame();
    Config().messengerId = 42;
    Config().staffChatServer = "127.0.0.1," + std::to_string(server.port());
    GMSLink::EnterWorld();
    ASSERT_TRUE(server.Accept(2000));
    MessengerStoreHooks& hooks = GetMessengerStoreHooks();
    hooks.systemLine = [this](const char* text) { events.push_back(std::string("system ") + text); };
    hooks.relayoutWindows = [this] { events.push_back("relayout"); };
    hooks.redrawPaperdolls = [this] { events.push_back("paperdolls"); };
    hooks.rebuildAddressLists = [this] { events.push_back("addresses"); };
    // Waits for at least n lines in total since the test began, not n further ones.
    const auto sent = [&](std::size_t n) {
        return Exchange(server, [&] { return server.Lines().size() >= n; });
    };

    // A list with the address-book notice: the notice is deleted on the service and the book
    // asked for after the list, and the rest is stored.
    Line(
        "/s  30\nFrom: \"0\"<0@0>(0)\r\nSubject: new_address changed\r\n"
        "31\nTo: \"anna\" <a1>\r\nFrom: \"bob\" <b2>\r\nDate: Fri, Mar 16 12:34:56 2001 PST\r\n"
        "Subject: hi\r\nRead: 0\r\n");
    ASSERT_TRUE(sent(2));
    EXPECT_EQ(Narrow(server.Lines()[0]), "/o 30^~");
    EXPECT_EQ(Narrow(server.Lines()[1]), "/b ^~");
    EXPECT_TRUE(MessengerAddressBookStale());
    EXPECT_EQ(MessengerListState(), 2);
    // Of the two entries only 31 is stored, as 30 was the notice. The list state moves to 2 once a
    // list has arrived, and asking for one puts it at 1.
    ASSERT_EQ(MessengerMessageCount(), 1u);
    EXPECT_EQ(Narrow(CopyMessengerMessage(0)->dateText), "3/16/01");
    // The new-message line comes from "Read: 0" in entry 31, and it follows the two redraws.
    EXPECT_EQ(events, (std::vector<std::string>{"paperdolls", "relayout", "system You have a new message."}));
    // A list with nothing unread says nothing, and replaces the old one.
    events.clear();
    Line("/S  32\nRead: 1\n");
    EXPECT_EQ(events, (std::vector<std::string>{"paperdolls", "relayout"}));
    EXPECT_FALSE(MessengerAddressBookStale());
    ASSERT_EQ(MessengerMessageCount(), 1u);
    // The count is 1 both before and after, so the id is what proves that message 31 was replaced
    // and not kept.
    EXPECT_EQ(CopyMessengerMessage(0)->id, 32);

    Line("/b  \"carol\" <k7> (Shard A)\n.\n");
    // The lone dot ends the list and is not counted as an entry.
    ASSERT_EQ(MessengerAddressCount(), 1u);
    EXPECT_EQ(Narrow(CopyMessengerAddress(0)->name), "carol");
    EXPECT_EQ(events.back(), "addresses");

    // A body is taken only while the messages window is open.
    std::vector<std::int32_t> arrived;
    hooks.bodyArrived = [&](std::int32_t index) { arrived.push_back(index); };
    // No messagesWindowOpen hook is set yet, which counts as closed, so the body of a message that
    // does exist is still turned away.
    Line("/r  32\r\n\r\nearly");
    EXPECT_EQ(CopyMessengerMessage(0)->bodyLoaded, 0);
    bool open = true;
    hooks.messagesWindowOpen = [&] { return open; };
    Line("/r  32\r\nDEAD\r\n");  // gone from the service: the list is asked for again
    ASSERT_TRUE(sent(3));
    EXPECT_EQ(Narrow(server.Lines()[2]), "/s ^~");
    EXPECT_EQ(MessengerListState(), 1);
    Line("/r  32\r\nX: y\r\n\r\nthe body\r\n.\r\n");
    // The hook gets the message's position in the store, 0, not its id 32. The stored body starts
    // after the blank line that ends the headers and stops before the closing dot line.
    EXPECT_EQ(arrived, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(Narrow(*CopyMessengerMessage(0)->body), "the body");
    // "/p" offers a new list, which is asked for at once.
    Line("/p");
    ASSERT_TRUE(sent(4));
    EXPECT_EQ(Narrow(server.Lines()[3]), "/s ^~");
    // An exact count, so it also catches a command sent needlessly by one of the earlier lines,
    // such as the body that came too early.
    EXPECT_EQ(server.Lines().size(), 4u);
}

TEST_F(StaffChat, TheHelpMailGoesOutAsCommandSeven) {
    MessengerMail mail;
    mail.address = u"gm@velmor";
    mail.name = u"Help";
    mail.third = u"Stuck";
    mail.fourth = u"Please";
    mail.title = u"Help Email";
    mail.senderId = u"gm@velmor";
    LoginState().shardName = "Velmor Test Shard";
    Config().messengerMailDomain = "messenger.velmor";
    EXPECT_EQ(
        Narrow(BuildMessengerMailText(mail)),
        "To: <gm@velmor> \"Help\" (dummy)^~From: <gm@velmor@messenger.velmor> \"QZ Player of Velmor Test "
        "Shard\"^~Subject: Stuck^~^~Please");
    mail.windowFlags[1] = true;
    mail.senderId.clear();
    Config().accountName = "acct";
    Config().messengerId = 9;
    EXPECT_EQ(
        Narrow(BuildMessengerMailText(mail)),
        "To: <gm@velmor> \"Help\" (dummy)^~From: <9@messenger.velmor> \"acct\"^~Subject: Stuck^~^~Please");
}

}  // namespace
