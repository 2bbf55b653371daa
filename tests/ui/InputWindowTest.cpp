// The typed-text line: typed sequences through the window procedure giving text, mode, prefix
// and the packets at the test shard; Ctrl+Q, walking keys, paste limits, wide text with a
// surrogate pair at the limit, prompts, staff lines and the frame counter.
#include <optional>

#include "ShardLink.h"
#include "TextFixture.h"
#include "platform/Clipboard.h"
#include "shared/base/app/MainWindow.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/render/hue.h"
#include "shared/base/ui/CInputGump.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/ui/GumpManagerService.h"
#include "shared/base/ui/InputWindowService.h"
#include "shared/base/ui/ModalBoxes.h"
#include "shared/base/ui/TextOutline.h"
#include "shared/base/ui/UiSends.h"
#include "shared/base/world/WalkService.h"
#include "support/datagen/Art.h"
#include "support/datagen/Hues.h"
#include "support/harness/Png.h"

namespace {

using testshard::Bytes;

// Stands in for the walking service. WalkFromKey alone keeps anything, appending the direction to
// steps, so a test can compare both which walking keys took effect and in what order; the other
// calls are accepted and do nothing.
class WalkRecorder final : public WalkService {
public:
    void WalkPathStep() override {}
    void UpdateWalking() override {}
    void WalkFromKey(std::int32_t direction) override { steps.push_back(direction); }
    void ResetWalkState() override {}
    void ResetPlayerPosition(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void ConfirmWalkStep(std::uint8_t) override {}
    void ServerWalkStep(std::uint8_t) override {}
    void ClearResyncSent() override {}
    void RecomputeViewOffset() override {}
    std::vector<std::int32_t> steps;
};

class InputWindowTest : public TextFixture {
protected:
    // The hub gets raw pointers to the fixture's own members, so the base fixture comes up first
    // and TearDown has to take them out again before the members die. ForgetSaidLine keeps a line
    // said by an earlier test from satisfying LastSaidLine here.
    void SetUp() override {
        TextFixture::SetUp();
        ServiceHub().gumps = &m_gumps;
        ServiceHub().inputLine = &m_line;
        ServiceHub().walking = &m_walk;
        ForgetSaidLine();
        NewLine();
        // As the application installs it: a change of focus redraws the line.
        CGumpManager::Hooks().redrawInputLine = [] { RedrawLine(); };
    }
    // The focus can change while no line exists, for instance between the destroy and the create
    // in NewLine, so an absent line is passed over.
    static void RedrawLine() {
        if (CInputWindow* line = InputWindow()) line->Redraw();
    }
    // A fresh line with the fixture's party, body and player.
    void NewLine() {
        // Destroying the old line first drops its text and mode, which lets one test run several
        // cases from a clean start. The hooks are set again after the create, and those that
        // capture this read the members when called, so a test may change m_inParty or m_body
        // after NewLine.
        DestroyInputWindow();
        CreateInputWindow();
        InputWindowHooks& hooks = CInputWindow::Hooks();
        hooks.inParty = [this] { return m_inParty; };
        // Members count from 1: n = 3 gives serial 0x1003 and names[2], "Cara", which is why the
        // tell packets below start with the bytes 0, 0, 0x10, 0x03. A number outside 1 to 4, such
        // as the 9 in "/9 hi", gives no member.
        hooks.partyMember = [](std::int32_t n) -> std::optional<PartyMemberView> {
            if (n < 1 || n > 4) return std::nullopt;
            static const char* names[] = {"Ann", "Bo", "Cara", "Dov"};
            return PartyMemberView{0x1000u + static_cast<std::uint32_t>(n), names[n - 1]};
        };
        hooks.playerBody = [this] { return m_body; };
        // This serial comes back as the last field byte of the packet that "/quit" sends.
        hooks.playerSerial = [] { return 0x77u; };
    }
    void TearDown() override {
        // The line goes first, while the services it was made with are still registered, and the
        // base fixture goes last.
        DestroyInputWindow();
        m_link.Close();
        ServiceHub().gumps = nullptr;
        ServiceHub().inputLine = nullptr;
        ServiceHub().walking = nullptr;
        ForgetSaidLine();
        TextFixture::TearDown();
    }
    // Every queued event through the window procedure, as the main loop passes them.
    void Pump() {
        plat::Event event;
        while (m_session.window().pollEvent(event)) MainWindowProc(event);
    }
    // Pumping at once means the effects are in place when Type returns. Control characters go in
    // the same way: "\r" enters the line, "\b" is Backspace and "\x1b" is Escape.
    void Type(std::u16string_view text) {
        m_session.input().type(text);
        Pump();
    }
    // A key press and the character it makes are separate events here. A test that needs both,
    // such as Ctrl+Q or Escape, calls Key and then Type with the character.
    void Key(std::uint32_t key, std::uint8_t modifiers = plat::ModNone) {
        m_session.input().keyPress(key, modifiers);
        Pump();
    }
    // Dereferences without a check, so it may be called just between NewLine and TearDown.
    CInputWindow& Line() { return *InputWindow(); }
    std::u16string Shown() { return Line().Gump() != nullptr ? Line().Gump()->m_shown : u""; }

    // A wide text as the party packets carry it: big-endian units and a 0 terminator.
    static Bytes BigEndian(std::u16string_view text) {
        // Works on UTF-16 units, high byte first: u"hi" becomes 0, 'h', 0, 'i', 0, 0.
        Bytes out;
        for (char16_t u : text) {
            out.push_back(static_cast<std::uint8_t>(u >> 8));
            out.push_back(static_cast<std::uint8_t>(u & 0xFF));
        }
        out.push_back(0);
        out.push_back(0);
        return out;
    }
    static Bytes Party(std::uint8_t command, Bytes fields) {
        // Bytes 1 and 2 are left at 0 until the fields are in and the size is known. Party(2, {0,
        // 0, 0, 0x77}) has 6 + 4 = 10 bytes, so they become 0 and 10; the length counts the whole
        // packet, header included.
        Bytes packet{0xBF, 0, 0, 0x00, 0x06, command};
        packet.insert(packet.end(), fields.begin(), fields.end());
        packet[1] = static_cast<std::uint8_t>(packet.size() >> 8);
        packet[2] = static_cast<std::uint8_t>(packet.size() & 0xFF);
        return packet;
    }

    CGumpManagerService m_gumps;
    InputWindowService m_line;
    WalkRecorder m_walk;
    ShardLink m_link;
    bool m_inParty = false;
    // With body 400 the characters '.' and '=' are plain text; with 987 they switch the line to
    // staff mode.
    std::int32_t m_body = 400;
};

struct TypedCase {
    const char16_t* typed;
    bool party;
    std::int32_t body;
    const char16_t* text;
    SpeechMode mode;
    const char16_t* prefix;
};

TEST_F(InputWindowTest, TypedSequencesGiveTextModeAndPrefix) {
    // A speech mark counts only when a space follows it directly at the start: "! " yells, while
    // "!a " stays normal text. "/" needs no space, and neither do the staff marks. The mark and
    // its space leave the text and appear as the prefix instead.
    const TypedCase cases[] = {
        {u"! ", false, 400, u"", SpeechMode::Yell, u"Yell: "},
        {u"!a", false, 400, u"!a", SpeechMode::Normal, u""},
        {u"!a ", false, 400, u"!a ", SpeechMode::Normal, u""},
        {u": waves", false, 400, u"waves", SpeechMode::Emote, u"Emote: "},
        {u"; psst", false, 400, u"psst", SpeechMode::Whisper, u"Whisper: "},
        {u"' hi", false, 400, u"hi", SpeechMode::Normal, u""},
        {u"/", false, 400, u"", SpeechMode::Party, u"Party: "},
        {u"/3 hi", true, 400, u"3 hi", SpeechMode::Party, u"Tell [Cara]: "},
        {u"/9 hi", true, 400, u"9 hi", SpeechMode::Party, u"Party: "},  // no member 9
        {u".go", false, 400, u".go", SpeechMode::Normal, u""},
        {u".go", false, 987, u"go", SpeechMode::Staff, u"C: "},
        {u"=go", false, 987, u"go", SpeechMode::Staff, u"C: "},
    };
    for (const TypedCase& c : cases) {
        // Copying the units one by one into a narrow string is enough because the typed cases are
        // plain ASCII.
        SCOPED_TRACE(std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed)));
        NewLine();
        m_inParty = c.party;
        m_body = c.body;
        Type(c.typed);
        EXPECT_EQ(Line().Text(), c.text);
        EXPECT_EQ(Line().Mode(), c.mode);
        EXPECT_EQ(Line().Prefix(), c.prefix);
        // The gump shows prefix, text and a "_" caret in one string, so "! " shows as "Yell: _"
        // although Text() is empty.
        EXPECT_EQ(Shown(), std::u16string(c.prefix) + c.text + u"_");
    }
}

TEST_F(InputWindowTest, EnterSendsByModeAndTheShardSeesThePartyPackets) {
    ASSERT_TRUE(m_link.Open());
    // Enter sends the line, empties it and puts the mode back to normal, so each line in this test
    // starts with its own mark. A normal line is said with type 0, a yelled one with type 9.
    Type(u"hello\r");
    EXPECT_EQ(LastSaidLine().text, u"hello");
    EXPECT_EQ(LastSaidLine().type, 0);
    EXPECT_EQ(Line().Text(), u"");
    Type(u"! help\r");
    EXPECT_EQ(LastSaidLine().text, u"help");
    EXPECT_EQ(LastSaidLine().type, 9);
    EXPECT_EQ(Line().Mode(), SpeechMode::Normal);

    m_inParty = true;
    Type(u"/3 hi\r");
    // The member number is taken off the text: "/3 hi" goes to serial 0x1003 with just "hi" as its
    // text.
    EXPECT_EQ(m_link.Next(), Party(3, [] {
                  Bytes f{0, 0, 0x10, 0x03};
                  Bytes t = BigEndian(u"hi");
                  f.insert(f.end(), t.begin(), t.end());
                  return f;
              }()));
    Type(u"/list\r");
    Type(u"/who\r");
    EXPECT_EQ(m_link.Next(), Party(4, BigEndian(u"who")));  // "/list" sent nothing before it
    // The same command 2 serves both removal and leaving: "/rem" sends serial 0, "/quit" sends the
    // player's own 0x77. "/add" also sends serial 0, under command 1.
    Type(u"/rem\r");
    EXPECT_EQ(m_link.Next(), Party(2, {0, 0, 0, 0}));
    Type(u"/quit\r");
    EXPECT_EQ(m_link.Next(), Party(2, {0, 0, 0, 0x77}));
    Type(u"/add\r");
    EXPECT_EQ(m_link.Next(), Party(1, {0, 0, 0, 0}));
    RequestHelp();
    const Bytes help = m_link.Next();
    // An assert, because indexing help[0] needs a packet to be there.
    ASSERT_EQ(help.size(), 258u);
    EXPECT_EQ(help[0], 0x9B);

    // Out of the party: notes to self and system lines, and nothing sent.
    m_inParty = false;
    // The member number is cut here too, so the note reads "hi" and not "3 hi".
    Type(u"/3 hi\r");
    EXPECT_EQ(TextManager::Lines().back().text, "Note to self: hi");
    Type(u"/who\r");
    EXPECT_EQ(TextManager::Lines().back().text, "Note to self: who");
    Type(u"/rem\r");
    EXPECT_EQ(TextManager::Lines().back().text, "You are not in a party.");
    Type(u"/accept\r");
    EXPECT_EQ(TextManager::Lines().back().text, "No one has invited you to be in a party.");
}

TEST_F(InputWindowTest, WithUnicodeSpeechATellCarriesTheWholeLine) {
    ASSERT_TRUE(m_link.Open());
    Config().unicodeSpeech = true;
    m_inParty = true;
    // Unlike the narrow case above, the text keeps its "3 " while the serial is still that of
    // member 3. The accented letter travels as the two bytes 0, 0xE9.
    Type(u"/3 h\u00e9\r");
    Bytes fields{0, 0, 0x10, 0x03};
    const Bytes text = BigEndian(u"3 h\u00e9");
    fields.insert(fields.end(), text.begin(), text.end());
    EXPECT_EQ(m_link.Next(), Party(3, fields));
    Type(u"caf\u00e9\r");
    EXPECT_EQ(LastSaidLine().text, u"caf\u00e9");
    EXPECT_TRUE(LastSaidLine().wide);
}

TEST_F(InputWindowTest, PromptsAreAnsweredInTheirForm) {
    ASSERT_TRUE(m_link.Open());
    // The two numbers come back in the reply, and the flag picks its form: false gives 0x9A, true
    // gives 0xC2. In the expected bytes, 1 for the id, 2 for the length, 4 + 4 for the numbers, 4
    // for type 1 and "yes" with its terminator make 19.
    Line().SetPrompt(0x01020304, 7, false);
    EXPECT_TRUE(m_line.PromptPending());
    Type(u"yes\r");
    EXPECT_EQ(m_link.Next(), (Bytes{0x9A, 0, 19, 1, 2, 3, 4, 0, 0, 0, 7, 0, 0, 0, 1, 'y', 'e', 's', 0}));
    EXPECT_FALSE(m_line.PromptPending());
    // Escape cancels a pending prompt with type 0 and no text, in the wide form for 0xC2.
    Line().SetPrompt(9, 8, true);
    Key(plat::vk::Escape);
    Type(u"\x1b");
    const Bytes reply = m_link.Next();
    // The size is asserted before reply[14] is read. That index is the low byte of the type: 1 + 2
    // + 4 + 4 bytes come before the type, which fills 11 to 14.
    ASSERT_EQ(reply.size(), 19u);
    EXPECT_EQ(reply[0], 0xC2);
    EXPECT_EQ(reply[14], 0);  // type 0
    EXPECT_FALSE(m_line.PromptPending());
}

TEST_F(InputWindowTest, WideLinesAnswerAnAsciiPromptWithoutTheirWideCharacters) {
    ASSERT_TRUE(m_link.Open());
    Config().unicodeSpeech = true;
    Line().SetPrompt(0x01020304, 7, false);
    // The narrow form has no place for the accented letter, so "caf" goes out and the length is 19
    // again, as for "yes".
    Type(u"caf\u00e9\r");
    EXPECT_EQ(m_link.Next(), (Bytes{0x9A, 0, 19, 1, 2, 3, 4, 0, 0, 0, 7, 0, 0, 0, 1, 'c', 'a', 'f', 0}));
    Line().SetPrompt(0x01020304, 8, true);
    Type(u"caf\u00e9\r");
    const Bytes reply = m_link.Next();
    ASSERT_GE(reply.size(), 8u);
    EXPECT_EQ(reply[0], 0xC2);
    // The wide reply writes its units low byte first and ends without a terminator, the reverse of
    // the party packets. Four letters take the last 8 bytes, hence the size check above.
    EXPECT_EQ(Bytes(reply.end() - 8, reply.end()), (Bytes{'c', 0, 'a', 0, 'f', 0, 0xE9, 0}));
    EXPECT_FALSE(m_line.PromptPending());
    EXPECT_TRUE(Line().Text().empty());
}

TEST_F(InputWindowTest, StaffLinesNeedTheStaffBodyAndStayAsWritten) {
    ASSERT_TRUE(m_link.Open());
    // Set after NewLine has run; the playerBody hook reads the member at the time of typing.
    m_body = 987;
    std::string shard;
    CInputWindow::Hooks().connectToShardByName = [&](const std::string& name) { shard = name; };
    Type(u"=next now\r");
    // The command word is dropped and the rest sent as narrow text: 1 + 2 + 1 + 4 bytes for "now"
    // and its 0 make the length 8.
    EXPECT_EQ(m_link.Next(), (Bytes{0x12, 0, 8, 218, 'n', 'o', 'w', 0}));
    Type(u".con Far Shore\r");
    // The rest of the line is the name as typed, with its space and capitals kept.
    EXPECT_EQ(shard, "Far Shore");
    Type(u"=hello\r");
    // A staff word that is no command is said as ordinary speech. The '=' that had moved to the
    // prefix while typing is put back in front.
    EXPECT_EQ(LastSaidLine().text, u"=hello");
    EXPECT_EQ(LastSaidLine().type, 0);
}

TEST_F(InputWindowTest, BackspaceCtrlQAndTheWalkingKeys) {
    // Leaves yell mode with the text "a", so a single Backspace empties the line.
    Type(u"! a");
    Type(u"\b");
    EXPECT_EQ(Line().Text(), u"");
    EXPECT_EQ(Line().Mode(), SpeechMode::Normal);  // emptied: back to normal
    Key(plat::vk::Up);
    Key(plat::vk::Home);
    // On an empty line Up asks for direction 0 and Home for direction 7.
    EXPECT_EQ(m_walk.steps, (std::vector<std::int32_t>{0, 7}));
    Type(u"x");
    Key(plat::vk::Up);
    EXPECT_EQ(m_walk.steps.size(), 2u);  // not while the line holds text
    // Removes the "x" and says an emote, which becomes the line that Ctrl+Q recalls further down.
    Type(u"\b: waves\r");
    // Ctrl+Q with text typed does nothing; on an empty line it brings back line and mode, and
    // its own character is dropped.
    Type(u"ab");
    Key('Q', plat::ModCtrl);
    Type(u"\x11");
    EXPECT_EQ(Line().Text(), u"ab");
    Type(u"\b\b");
    Key('Q', plat::ModCtrl);
    Type(u"\x11");
    // The recalled text comes without its ": " mark, because the mode is restored on its own.
    EXPECT_EQ(Line().Text(), u"waves");
    EXPECT_EQ(Line().Mode(), SpeechMode::Emote);
    // False means the line did not take the key, so Alt+S stays free for others.
    EXPECT_FALSE(m_line.OnKeyDown('S', plat::ModAlt, false));
}

TEST_F(InputWindowTest, TheLineStopsAtItsLimitsAndOutsideTheGame) {
    // 140 letters go past the unit limit, and the pixel width may stop the line even earlier, so
    // the first check is an upper bound and not an exact count.
    Type(std::u16string(140, u'i'));
    EXPECT_LE(Line().Text().size(), kInputLineUnits);
    std::int32_t width = 0, height = 0, baseline = 0;
    const std::string narrow(Line().Text().begin(), Line().Text().end());
    FontManager::CalcInfo(kInputLineFont, narrow.c_str(), width, height, baseline);
    // The line without its last letter has to be narrower than the limit. The last one accepted
    // may reach past it, since the limit is compared with the width before the letter is added.
    EXPECT_LT(width - FontManager::GetCharWidth(kInputLineFont, 'i'), kInputLineMaxWidth);
    NewLine();
    GetLoginLink().inGame = false;
    Type(u"abc");
    EXPECT_EQ(Line().Text(), u"");
    // Outside the game the walking key is still reported as handled, yet no step is recorded.
    EXPECT_TRUE(m_line.OnKeyDown(plat::vk::Up, 0, false));
    EXPECT_TRUE(m_walk.steps.empty());
}

TEST_F(InputWindowTest, ASurrogatePairIsTakenOrRefusedWhole) {
    Config().unicodeSpeech = true;
    // Narrow dots, so that the unit limit comes before the width limit.
    Type(std::u16string(126, u'.'));
    // The pair needs two units, so 126 is the last length at which it fits: 126 + 2 = 128.
    ASSERT_EQ(Line().Text().size(), 126u);
    Type(u"\U0001F600");
    EXPECT_EQ(Line().Text().size(), 128u);
    EXPECT_EQ(Line().Text().substr(126), u"\U0001F600");
    Type(u"\b");
    EXPECT_EQ(Line().Text().size(), 126u);  // the pair goes as one
    // The dot is accepted and makes 127. One unit is left, so both halves of the pair have to go,
    // or the line would end in half a character.
    Type(u".\U0001F600");
    EXPECT_EQ(Line().Text().size(), 127u);  // no room for both halves: neither is kept
    Type(u"\b\xDE00");                      // a lone second half is dropped
    EXPECT_EQ(Line().Text().size(), 126u);
}

TEST_F(InputWindowTest, PasteKeepsItsLimitsAndPassesOnlyTextTabAndReturns) {
    std::vector<std::int32_t> codes;
    // Collects the codes in the order the paste passes them on.
    CInputWindow::Hooks().typedKey = [&](std::int32_t code) { codes.push_back(code); };
    // Clears the codes first, so each expectation sees one paste alone.
    const auto paste = [&](const std::u16string& text) {
        codes.clear();
        plat::setClipboardText(text);
        PasteClipboardText();
    };
    paste(std::u16string(300, u'x'));
    // The cap depends on the focus: 240 codes with none, 80 for an input control and 1000 for
    // another gump, as the three long pastes show.
    EXPECT_EQ(codes.size(), 240u);  // no focus gump
    paste(u"ab\ncd");
    EXPECT_EQ(codes, (std::vector<std::int32_t>{'a', 'b', 13}));  // LF is a CR, and ends it
    paste(u"ab\r\ncd");
    EXPECT_EQ(codes, (std::vector<std::int32_t>{'a', 'b', 13}));
    // Of the control characters only the tab gets through; 0x11, Backspace and Escape are dropped,
    // so pasted text cannot act as keys.
    paste(u"a\x11\b\x1b\tb\u00f8");
    EXPECT_EQ(codes, (std::vector<std::int32_t>{'a', 9, 'b', 0xF8}));  // 0xF8 stays 248
    struct Field final : public TestWindow {
        Field() : TestWindow(0, 0, 10, 10, 1) {}
        // This answer is what selects the cap of 80.
        bool IsInputControlGump() const override { return true; }
    };
    CGumpManager::SetFocus(CreateGump<Field>(nullptr));
    paste(std::u16string(300, u'x'));
    EXPECT_EQ(codes.size(), 80u);
    CGumpManager::SetFocus(Window(0, 0, 10, 10, 1));
    paste(std::u16string(1200, u'x'));
    EXPECT_EQ(codes.size(), 1000u);
    // With a focus gump that is no input control a return does not end the paste. CR LF still
    // counts as one return, so two codes 13 come out and not three.
    paste(u"a\r\nb\nc");
    EXPECT_EQ(codes, (std::vector<std::int32_t>{'a', 13, 'b', 13, 'c'}));  // passed on
}

TEST_F(InputWindowTest, TheFrameCounterPrintsTheRateThreeWide) {
    Config().frameCounter = true;
    Type(u"hi");
    // Redraws 50 ms apart make 1000 / 50 = 20 frames a second. Padded to three places and followed
    // by " fps " that is 8 characters, which is where the typed text starts.
    for (int i = 0; i < 3; ++i) {
        m_session.clock().advance(50);
        Line().Redraw();
    }
    EXPECT_EQ(Shown().substr(0, 8), u" 20 fps ");
    EXPECT_EQ(Shown().substr(8), u"hi_");
    // Without time passing the rate is 0.
    Line().Redraw();
    EXPECT_EQ(Shown().substr(0, 8), u"  0 fps ");
}

TEST_F(InputWindowTest, TheLineSitsOnTheBottomAndHidesItsCaretForAFocusGump) {
    Type(u"hi");
    CInputGump* gump = Line().Gump();
    ASSERT_NE(gump, nullptr);
    EXPECT_EQ(gump->m_y + gump->m_height, GraphicManager::GetGamePlayHeight());
    EXPECT_GT(gump->m_width, 2);
    CGumpManager::SetFocus(Window(0, 0, 10, 10, 1));
    // No Redraw call is needed: the change of focus runs the redrawInputLine hook installed in
    // SetUp, and the caret goes.
    EXPECT_EQ(Shown(), u"hi");
    // The wide line is outlined: every drawn pixel has the outline around it.
    Config().unicodeSpeech = true;
    Line().Redraw();
    // Taken after the redraw, so that it is the picture drawn with the wide font.
    const PixelBlock& block = *gump->m_frames[0];
    EXPECT_EQ(gump->m_height, 20);  // 18 + 2
    bool outlined = false;
    // 1 is the colour of the outline; a single such pixel is enough to pass.
    for (std::uint16_t p : block.pixels) outlined = outlined || p == 1;
    EXPECT_TRUE(outlined);
}

TEST(TextOutline, OutlinesNeighboursOnceAndLeavesTheBorder) {
    std::vector<std::uint16_t> pixels(5 * 5, 0);
    // The centre of the 5 by 5 block, index 2 * 5 + 2 = 12.
    pixels[2 * 5 + 2] = 0x7FFF;
    AddTextOutline(pixels, 5, 5, 1);
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 5; ++x) {
            // The eight neighbours turn to 1. They must not be outlined in their turn, or the
            // outermost pixels, expected to stay 0, would be filled as well.
            const bool ring = std::abs(x - 2) <= 1 && std::abs(y - 2) <= 1 && !(x == 2 && y == 2);
            EXPECT_EQ(pixels[static_cast<std::size_t>(y * 5 + x)],
                      ring ? 1 : (x == 2 && y == 2 ? 0x7FFF : 0));
        }
    std::vector<std::uint16_t> flat(4 * 2, 5);
    AddTextOutline(flat, 4, 2, 1);  // two rows: nothing
    EXPECT_EQ(flat, std::vector<std::uint16_t>(8, 5));
}

}  // namespace

namespace {

// A frame left for people to look at: a message box, a yes/no box, the typed line and the
// cursor over a patterned world.
TEST_F(InputWindowTest, AFrameWithTheBoxesTheLineAndTheCursorIsLeftAsPng) {
    // The cache is closed before the art files are rewritten and started again afterwards. Hues
    // and cursors are loaded after that, so they come from the new files.
    CDHDCache::shutdown();
    datagen::WriteSampleArt(m_install);
    datagen::WriteSampleHues(m_install);
    WriteGumpArt({datagen::GumpArtItem(2070, datagen::PanelShape(180, 110, datagen::Rgb555(20, 16, 8)))});
    StartCache();
    HueManager::startup();
    MouseManager::LoadCursors();
    DisplayWindow().window = &m_session.window();
    GraphicManagerHooks().drawCursor = MouseManager::DrawCursor;
    GraphicManagerHooks().restoreCursorBackground = MouseManager::RestoreCursorBackground;
    PaintWorld();

    CGump* box =
        CGumpManager::ShowModalMessage("The world is saving, please wait.", nullptr, false, false, false);
    ASSERT_NE(box, nullptr);
    box->m_y -= 140;
    CreateGump<CYesNoGump>(nullptr, "Quit the game?", nullptr, nullptr, 0);
    // The typed line hides its caret while a gump has the focus, so any focus the boxes took is
    // dropped before typing.
    CGumpManager::KillFocus();
    Line().SetSpeechStyle(0x02B2, 3);
    Type(u"hello world");
    MouseManager::SetCursorKind(17);
    MouseManager::SetCursorEnabled(true);
    m_session.input().mouseMove(420, 330);
    Pump();
    // Puts the pointer at the place the pixel check below relies on, just before the frame is
    // drawn.
    MouseManager::SetMousePosition(420, 330);
    DrawFrame();
    const plat::Surface16 frame = m_session.display().lastFrame();
    ASSERT_EQ(frame.width, 640);
    // The pointer's picture pixel (2, 2) lies one pixel below and right of its hot spot (1, 1).
    const CursorPicture& pointer = MouseManager::Picture(false, 9 + 23);
    // With the hot spot at (1, 1) and the pointer at (420, 330), picture pixel (2, 2) lands on
    // screen pixel (421, 331). The picture's rows are 20 wide, so its index is 2 * 20 + 2 = 42.
    EXPECT_EQ(frame.pixels[static_cast<std::size_t>(331 * frame.pitch + 421)], pointer.pixels[2 * 20 + 2]);
    EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("boxes_frame"), frame).ok());
    // InputWindowTest::TearDown does not touch these two hooks, so the test takes them out itself;
    // a later frame would otherwise still draw the cursor.
    GraphicManagerHooks().drawCursor = nullptr;
    GraphicManagerHooks().restoreCursorBackground = nullptr;
}

}  // namespace
