// The conference chat's packets: the patterns, the command words, the requests byte for byte
// and every row of the server's message table against a recording window.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "shared/base/chat/ChatText.h"
#include "shared/base/chat/ChatWindow.h"
#include "shared/base/handlers/ChatHandlers.h"
#include "shared/base/net/ChatPackets.h"
#include "shared/base/resources/ConfigSettings.h"
#include "support/PacketRecorder.h"

namespace {
using testsupport::HexBytes;

// Keeps units below 0x80 and turns each other unit into one '?', so the result is as long as the
// input and log lines stay plain ASCII for comparison.
std::string Narrow(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Widens one char to one unit with no decoding, which is right for ASCII text such as the patterns
// below. UTF-8 sequences would not become the characters they stand for.
std::u16string Wide(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

// Every operation the packets call, as one line each.
class RecordingWindow final : public ChatWindow {
public:
    void AddMainLine(std::u16string_view text, std::uint16_t colour) override {
        log.push_back("main '" + Narrow(text) + "' " + std::to_string(colour));
    }
    void AddChatLine(std::u16string_view text, std::int32_t type, std::int32_t nameStart,
                     std::int32_t nameEnd, std::string_view tag) override {
        log.push_back("chat '" + Narrow(text) + "' type " + std::to_string(type) + " name " +
                      std::to_string(nameStart) + ".." + std::to_string(nameEnd) + " tag '" +
                      std::string(tag) + "'");
    }
    // Reports that no translation took place and writes nothing to the log.
    bool TranslateLine(std::u16string_view, std::u16string_view) override { return false; }
    void UpdateUser(std::u16string_view name, std::uint16_t colour) override {
        log.push_back("user '" + Narrow(name) + "' " + std::to_string(colour));
    }
    void RemoveUser(std::u16string_view name) override { log.push_back("remove '" + Narrow(name) + "'"); }
    void ClearUsers() override { log.push_back("clear"); }
    void SetConferenceHeader(std::u16string_view text, std::uint16_t colour) override {
        log.push_back("header '" + Narrow(text) + "' " + std::to_string(colour));
    }
    void AddConference(std::u16string_view name, bool password) override {
        log.push_back("conference '" + Narrow(name) + "' " + (password ? "password" : "open"));
    }
    void RemoveConference(std::u16string_view name) override { log.push_back("drop '" + Narrow(name) + "'"); }
    const std::u16string& ChatName() const override { return name; }
    // The stored name is what ChatName returns, so a rename here also changes which sender counts
    // as the user in later conversation lines.
    void SetChatName(std::u16string_view n) override {
        name = n;
        log.push_back("name '" + Narrow(n) + "'");
    }
    bool IsMinimised() const override { return minimised; }
    bool NewMessageMark() const override { return mark; }
    // Nothing in this class lowers the mark again. A test that needs a second "mark" line must
    // reset the field itself.
    void MarkNewMessage() override {
        mark = true;
        log.push_back("mark");
    }
    void Close() override { log.push_back("close"); }

    // Calls in the order they arrived. Tests compare the whole vector, so an extra, missing or
    // reordered call fails them.
    std::vector<std::string> log;
    // The user's own name, matched by the "1Me" message in the self rule test.
    std::u16string name = u"Me";
    bool minimised = false;
    bool mark = false;
};

// The chat texts the tests use: patterns name their number, words are the command words.
std::u16string Text(std::int32_t number) {
    // Built on the first call and then shared. The gaps matter: a number without an entry gives an
    // empty string, which the tests use as a missing pattern or word.
    static const std::map<std::int32_t, std::string> texts = {
        {1, "Conferences"}, {23, "%1 has left"}, {57, "%1: %2"},   {58, "[%1] %2"},
        {59, "<%1> %2"},    {60, "plain %2"},    {65, "/join $"},  {66, "/conf "},
        {68, "/msg "},      {71, "/m "},         {72, "/ignore$"}, {95, "Now in %1%x!"}};
    const auto found = texts.find(number);
    return found != texts.end() ? Wide(found->second) : std::u16string();
}

// Connects the recording window and the text table to the global chat state before each test and
// disconnects them afterwards.
class ChatPackets : public ::testing::Test {
protected:
    // The configuration is reset first, because a later reset could undo the translation setting.
    // The window is registered by address, so it has to be unregistered before the fixture is
    // destroyed.
    void SetUp() override {
        ResetConfig();
        Config().translationServerAutomatic = false;
        SetChatTextSource(Text);
        SetCurrentChatWindow(&window);
    }
    // Runs after the test body, when its locals are gone. Hooks that captured those locals by
    // reference must be dropped here before another test could call them.
    void TearDown() override {
        SetCurrentChatWindow(nullptr);
        SetChatTextSource({});
        GetChatWindowHooks() = {};
        ResetConfig();
    }
    // Builds a message body: big-endian number, four tag bytes, then two strings of big-endian
    // 16-bit units, each ended by a zero unit. Number 3 with "Bob" and "" takes 2 + 4 + 8 + 2 = 16
    // bytes. Passing false for terminate omits the zero after the second string alone.
    static std::vector<std::uint8_t> Message(std::uint16_t number, std::string_view first,
                                             std::string_view second, bool terminate = true) {
        velmor::ByteWriter w;
        w.u16be(number);
        w.bytes(std::vector<std::uint8_t>{'E', 'N', 'U', 0});
        // The cast to an unsigned byte stops a negative char from being sign-extended into the
        // high half of the unit.
        for (char c : first) w.u16be(static_cast<std::uint8_t>(c));
        w.u16be(0);
        for (char c : second) w.u16be(static_cast<std::uint8_t>(c));
        if (terminate) w.u16be(0);
        return std::vector<std::uint8_t>(w.span().begin(), w.span().end());
    }
    // Returns what this one message logged and also expects the handler to succeed, even for
    // unknown numbers. The log is cleared, but the window's name, mark and minimised state carry
    // over from one call to the next.
    std::vector<std::string> Run(std::uint16_t number, std::string_view first, std::string_view second) {
        window.log.clear();
        const auto body = Message(number, first, second);
        EXPECT_TRUE(HandleChatMessage(velmor::ByteReader(body)).ok());
        return window.log;
    }
    RecordingWindow window;
};

TEST(ChatFormat, PatternsFillNamesAndTextsAndKeepToTheirCapacity) {
    struct Case {
        std::u16string pattern, name, text, out;
        std::int32_t start, end;
    };
    // Ranges are inclusive, so "Ann" at the start is 0..2. A '%' with anything but '1' after it,
    // or with nothing after it, yields the text: "%%%%" is two markers and gives "xx". With two
    // names the range is that of the last, hence 2..3 for "AlAl".
    const std::vector<Case> cases = {
        {u"%1 says %2", u"Ann", u"hi", u"Ann says hi", 0, 2},
        {u"no marker %s", u"Ann", u"hi", u"no marker hi", -1, -1},
        {u"end %", u"Ann", u"hi", u"end hi", -1, -1},
        {u"%%%%", u"Ann", u"x", u"xx", -1, -1},
        {u"%1%1", u"Al", u"", u"AlAl", 2, 3},
        {u"", u"Ann", u"hi", u"", -1, -1},
    };
    for (const Case& c : cases) {
        const ChatFormatted f = FormatChatPattern(c.pattern, c.name, c.text);
        EXPECT_EQ(f.text, c.out) << Narrow(c.pattern);
        EXPECT_EQ(f.nameStart, c.start) << Narrow(c.pattern);
        EXPECT_EQ(f.nameEnd, c.end) << Narrow(c.pattern);
    }
    // A long text fills to the capacity less one; a name cut short ends at the cut, one past
    // the cut has no range.
    const std::u16string longText(3000, u'x');
    EXPECT_EQ(FormatChatPattern(u"%2", u"", longText).text.size(), kChatFormatCapacity - 1);
    const ChatFormatted cut = FormatChatPattern(u"ab%1", longText, u"");
    EXPECT_EQ(cut.text.size(), kChatFormatCapacity - 1);
    EXPECT_EQ(cut.nameStart, 2);
    // The text holds capacity - 1 units, so its last index, and the inclusive end of the cut name,
    // is capacity - 2.
    EXPECT_EQ(cut.nameEnd, static_cast<std::int32_t>(kChatFormatCapacity) - 2);
    // The long text uses up all the room before "%1" is reached, so no unit of the name is
    // written.
    const ChatFormatted past = FormatChatPattern(u"%2%1", u"Ann", longText);
    EXPECT_EQ(past.nameStart, -1);
    EXPECT_EQ(past.nameEnd, -1);
    // 5000 percent signs make 2500 markers of two units each. The limit must hold across many
    // short insertions as well as one long one.
    std::u16string percents(5000, u'%');
    EXPECT_EQ(FormatChatPattern(percents, u"n", u"tt").text.size(), kChatFormatCapacity - 1);
}

TEST_F(ChatPackets, TypedLinesFindTheirCodeLetter) {
    struct Case {
        std::u16string line;
        char16_t code;
        std::u16string argument;
    };
    // A line without a command word gives 'a' and is kept whole. In the other rows the letter
    // follows the word's text number: 65 gives 'b', 68 gives 'e', 72 gives 'i'. The last unit of a
    // stored word is not compared, so "/ignore$" matches "/ignoreBob" and leaves "Bob".
    const std::vector<Case> cases = {
        {u"hello all", u'a', u"hello all"},
        {u"/JOIN \"Lobby\"", u'b', u"\"Lobby\""},  // another case, one space dropped
        {u"/conf  two", u'c', u" two"},            // only one leading space goes
        {u"/msg Ann hi", u'e', u"Ann hi"},
        {u"/mx", u'h', u"x"},     // the word less its last unit: "/m"
        {u"/m hi", u'h', u"hi"},  // "/msg " is tried first but does not match
        {u"/ignoreBob", u'i', u"Bob"},
        {u"", u'a', u""},
    };
    for (const Case& c : cases) {
        const ChatCommand command = MatchChatCommand(c.line);
        EXPECT_EQ(command.code, c.code) << Narrow(c.line);
        EXPECT_EQ(command.argument, c.argument) << Narrow(c.line);
    }
    // A shorter word earlier in the table shadows a longer one.
    SetChatTextSource([](std::int32_t n) {
        return n == 65 ? std::u16string(u"/m ") : n == 71 ? u"/msg " : u"";
    });
    // "/m " is compared as "/m", which also begins "/msg Ann". Number 65 comes before 71, so the
    // result is 'b' and not 'h'.
    EXPECT_EQ(MatchChatCommand(u"/msg Ann").code, u'b');
    // Missing words match nothing.
    SetChatTextSource([](std::int32_t) { return std::u16string(); });
    // An empty word is a prefix of any line, so it has to be passed over for the line to fall back
    // to 'a'.
    EXPECT_EQ(MatchChatCommand(u"/join").code, u'a');
}

TEST(ChatRequests, OpenChatAndChatTextAreWrittenByteForByte) {
    const auto empty = BuildOpenChatPacket(u"");
    ASSERT_TRUE(empty.ok());
    // 4 + 124 hex digits are 64 bytes: two leading bytes and 31 zero units. The packet keeps this
    // size however short the name is.
    EXPECT_EQ(HexBytes(empty->bytes()), "B500" + std::string(124, '0'));
    std::u16string thirty;
    for (int i = 0; i < 30; ++i) thirty.push_back(static_cast<char16_t>(u'A' + i % 26));
    // 33 units go in and 30 are kept, which leaves the last of the 31 units as terminator. Any of
    // "XYZ" in the output would mean the cut came too late.
    const auto full = BuildOpenChatPacket(thirty + u"XYZ");
    ASSERT_TRUE(full.ok());
    ASSERT_EQ(full->size(), 64u);
    std::string expected = "B500";
    for (char16_t c : thirty)
        expected += "00" + HexBytes(std::vector<std::uint8_t>{static_cast<std::uint8_t>(c)});
    EXPECT_EQ(HexBytes(full->bytes()), expected + "0000");

    const auto text = BuildChatTextPacket("ENU", u"aHi");
    ASSERT_TRUE(text.ok());
    // After B3 comes 000F, the size of the whole packet: 1 + 2 for these fields, 4 for the tag and
    // 8 for three units with their terminator make 15.
    EXPECT_EQ(HexBytes(text->bytes()),
              "B3000F454E5500006100480069"
              "0000");
}

TEST_F(ChatPackets, SystemMessagesUseTheirPatternsAndUnknownNumbersShowError) {
    const std::string system = std::to_string(Config().chatColorSystemMessage);
    // Message 3 uses text 23, and 40 uses 60, so these numbers lie 20 below their pattern. The
    // line is added before the user is removed.
    EXPECT_EQ(Run(3, "Bob", ""), (std::vector<std::string>{"main 'Bob has left' " + system, "remove 'Bob'"}));
    EXPECT_EQ(Run(40, "x", "words"), (std::vector<std::string>{"main 'plain words' " + system}));
    // Text 22 is not in the table. A known message without a pattern still adds an empty line in
    // the system colour, unlike an unknown number, which shows "Error".
    EXPECT_EQ(Run(2, "x", "y"), (std::vector<std::string>{"main '' " + system}));  // missing pattern
    const std::string error = "main 'Error' " + std::to_string(Config().chatColorText);
    // Covers both ends of the 16-bit range and 1002, a gap between the handled 1001 and 1003. The
    // arguments do not appear in the output.
    for (std::uint16_t number : {0, 42, 999, 1002, 1010, 65535})
        EXPECT_EQ(Run(number, "a", "b"), (std::vector<std::string>{error})) << number;
}

// The first unit of the first argument is the line type and the rest is the name, so "1Ann" is
// type 1 from Ann. With an empty argument the name has length zero and its inclusive range becomes
// 0..-1, distinct from the -1..-1 of a line with no name.
TEST_F(ChatPackets, ConversationLinesTakeTheirTypeAndTheSelfRule) {
    EXPECT_EQ(Run(37, "1Ann", "hello"),
              (std::vector<std::string>{"chat 'Ann: hello' type 1 name 0..2 tag 'ENU'"}));
    EXPECT_EQ(Run(37, "4Ann", "hi"), (std::vector<std::string>{"chat 'Ann: hi' type 4 name 0..2 tag 'ENU'"}));
    // The sender equals the window's own name, so type 1 sent by the server is replaced by 4. The
    // bracket in "[%1] %2" moves the name to 1..2.
    EXPECT_EQ(Run(38, "1Me", "x"), (std::vector<std::string>{"chat '[Me] x' type 4 name 1..2 tag 'ENU'"}));
    // An empty first argument is type 0 with an empty name.
    EXPECT_EQ(Run(37, "", "x"), (std::vector<std::string>{"chat ': x' type 0 name 0..-1 tag 'ENU'"}));
    // A private message while minimised sets the mark once.
    window.minimised = true;
    // The mark is set before the line is added. It stays set in the window, so the next message
    // logs its chat line alone.
    EXPECT_EQ(Run(39, "0Bob", "psst"),
              (std::vector<std::string>{"mark", "chat '<Bob> psst' type 0 name 1..3 tag 'ENU'"}));
    EXPECT_EQ(Run(39, "0Bob", "again"),
              (std::vector<std::string>{"chat '<Bob> again' type 0 name 1..3 tag 'ENU'"}));
}

TEST_F(ChatPackets, ListsHeadersAndTheWindowItself) {
    const std::string menu = std::to_string(Config().chatColorMenuOption);
    EXPECT_EQ(Run(1000, "Lobby", "1"), (std::vector<std::string>{"conference 'Lobby' password"}));
    EXPECT_EQ(Run(1000, "Lobby", "0"), (std::vector<std::string>{"conference 'Lobby' open"}));
    EXPECT_EQ(Run(1001, "Lobby", ""), (std::vector<std::string>{"drop 'Lobby'"}));
    // The leading digit picks the colour and is removed from the name: 1 is the ops colour, 2 the
    // muted one. An empty argument has no digit and gets the ordinary name colour.
    EXPECT_EQ(Run(1006, "1Ann", ""),
              (std::vector<std::string>{"user 'Ann' " + std::to_string(Config().chatColorOpsName)}));
    EXPECT_EQ(Run(1006, "2Bob", ""),
              (std::vector<std::string>{"user 'Bob' " + std::to_string(Config().chatColorMutedName)}));
    EXPECT_EQ(Run(1006, "", ""),
              (std::vector<std::string>{"user '' " + std::to_string(Config().chatColorName)}));
    EXPECT_EQ(Run(1007, "Ann", ""), (std::vector<std::string>{"remove 'Ann'"}));
    EXPECT_EQ(Run(1008, "", ""), (std::vector<std::string>{"clear", "header 'Conferences' " + menu}));
    // Text 95 is "Now in %1%x!". The unknown marker "%x" takes the message's second argument,
    // empty here, so nothing appears between the name and the exclamation mark.
    EXPECT_EQ(Run(1009, "Lobby", ""),
              (std::vector<std::string>{
                  "header 'Lobby' " + menu,
                  "main 'Now in Lobby!' " + std::to_string(Config().chatColorSystemMessage)}));
    // The recording Close just logs, so this window is still the current one when the next message
    // arrives.
    EXPECT_EQ(Run(1004, "", ""), (std::vector<std::string>{"close"}));
    // A second open keeps the window and takes the new name.
    EXPECT_EQ(Run(1005, "Newname", ""), (std::vector<std::string>{"name 'Newname'"}));
}

TEST_F(ChatPackets, WithoutAWindowOnlyThePromptAndTheOpenAct) {
    SetCurrentChatWindow(nullptr);
    std::vector<std::string> opened;
    // Captures the local vector by reference, which holds because TearDown clears the hooks before
    // another test runs.
    GetChatWindowHooks().openWindow = [&](std::u16string_view name) {
        opened.push_back("window " + Narrow(name));
    };
    GetChatWindowHooks().openNamePrompt = [&] { opened.push_back("prompt"); };
    // With no window these messages must succeed and do nothing. A hook called by one of them
    // would show up as an extra entry in the exact comparison below.
    for (std::uint16_t number : {1, 3, 37, 39, 1000, 1004, 1006, 1008, 1009, 7}) Run(number, "1Ann", "x");
    Run(1003, "", "");
    Run(1005, "Ann", "");
    EXPECT_EQ(opened, (std::vector<std::string>{"prompt", "window Ann"}));
    // Chat text has no message number in front: four tag bytes, the line type 1, then 'h' and a
    // zero unit.
    const std::vector<std::uint8_t> text = {'E', 'N', 'U', 0, 0, 1, 0, 'h', 0, 0};
    EXPECT_TRUE(HandleChatText(velmor::ByteReader(text)).ok());
    EXPECT_TRUE(window.log.empty());
}

TEST_F(ChatPackets, MalformedMessagesAreCutOrRefusedWithoutReadingPastTheirEnd) {
    // Shorter than the head.
    for (std::size_t size : {0u, 1u, 2u, 5u}) {
        const std::vector<std::uint8_t> body(size, 0);
        // The head is six bytes, two for the number and four for the tag, so five is the longest
        // size that must still be refused.
        EXPECT_FALSE(HandleChatMessage(velmor::ByteReader(body)).ok()) << size;
    }
    // No terminators: the arguments end with the packet, an odd byte is left alone.
    auto open = Message(1000, "Lobby", "", false);
    // The empty second string was written without a terminator, so the last two bytes are the zero
    // that ended "Lobby".
    open.resize(open.size() - 2);  // no terminator on the first argument either
    open.push_back('Q');
    window.log.clear();
    EXPECT_TRUE(HandleChatMessage(velmor::ByteReader(open)).ok());
    // The stray 'Q' is half a unit and is not taken as text. The second argument is therefore
    // empty, which counts as no password.
    EXPECT_EQ(window.log, (std::vector<std::string>{"conference 'Lobby' open"}));
    // Over 1023 units: cut, and the rest of the field skipped up to its terminator.
    const std::string longName(1500, 'n');
    window.log.clear();
    // 1500 units exceed the limit by 477. Unless those were skipped, the second argument would
    // start in the middle of the name.
    const auto body = Message(1001, longName, "");
    EXPECT_TRUE(HandleChatMessage(velmor::ByteReader(body)).ok());
    EXPECT_EQ(window.log, (std::vector<std::string>{"drop '" + std::string(kMaxChatTextUnits, 'n') + "'"}));
    // Chat text: short head, a long text, an unknown line type.
    const std::vector<std::uint8_t> shortText = {'E', 'N', 'U', 0, 0};
    // Five bytes are one short of this head, which is a four-byte tag and a two-byte type.
    EXPECT_FALSE(HandleChatText(velmor::ByteReader(shortText)).ok());
    velmor::ByteWriter w;
    w.bytes(std::vector<std::uint8_t>{'E', 'N', 'U', 0});
    w.u16be(77);
    for (int i = 0; i < 2000; ++i) w.u16be('t');
    window.log.clear();
    EXPECT_TRUE(HandleChatText(velmor::ByteReader(w.span())).ok());
    // The unknown type is passed on unchanged. Chat text names no sender, so the range is -1..-1,
    // and the line arrives with an empty tag although the packet carried "ENU".
    EXPECT_EQ(window.log, (std::vector<std::string>{"chat '" + std::string(kMaxChatTextUnits, 't') +
                                                    "' type 77 name -1..-1 tag ''"}));
}

// Runs without the fixture, so it resets the shared configuration itself. Types 1 and 3 are
// checked against the ops colours, while 0 and the unlisted 99 get the ordinary ones.
TEST(ChatColours, LineTypesPickTheirSettings) {
    ResetConfig();
    const auto& c = Config();
    EXPECT_EQ(ColoursOfLineType(1).text, c.chatColorOpsText);
    EXPECT_EQ(ColoursOfLineType(3).name, c.chatColorOpsName);
    EXPECT_EQ(ColoursOfLineType(2).text, c.chatColorMutedText);
    EXPECT_EQ(ColoursOfLineType(4).name, c.chatColorSelfName);
    EXPECT_EQ(ColoursOfLineType(5).name, c.chatColorSystemMessage);
    EXPECT_EQ(ColoursOfLineType(0).text, c.chatColorText);
    EXPECT_EQ(ColoursOfLineType(99).name, c.chatColorName);
}

}  // namespace
