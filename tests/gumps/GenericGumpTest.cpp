// The server-described window: the layout scanner and the element tree (dumped as text), the
// pages, buttons, switches and text entries under the mouse and keys, the reply's bytes, the
// picture it draws, and layouts that try to break it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "shared/base/gumps/GenericGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/hue.h"
#include "shared/base/ui/HTMLBox.h"
#include "support/PacketRecorder.h"
#include "support/harness/Png.h"
#include "ui/GumpFixture.h"
#include "ui/HtmlFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::HexBytes;

// Parse() expects exactly these two numbers in a reply, so a window made with another serial
// cannot be checked through it. They also stand spelled out in the byte string of the button-seven
// test.
constexpr std::uint32_t kSerial = 0x40000123;
constexpr std::uint32_t kGumpId = 0x1234;

// Arts of plain colours, so that a pixel tells which one was drawn.
constexpr std::int32_t kButtonUp = 9000, kButtonDown = 9001, kOff = 9002, kOn = 9003;
// Each colour fills whole 5-bit channels of a 555 pixel and none is 0, so a drawn pixel also
// differs from one left empty. Tests that switch to 565 must pass these through Widen565 before
// comparing.
constexpr std::uint16_t kUpColour = 0x001F, kDownColour = 0x03E0, kOffColour = 0x7C00, kOnColour = 0x7FE0;

// Each test builds windows from layout strings with Make(), drives them with direct mouse and key
// calls, and reads the outcome from the tree, the frame or the bytes queued in a socket object
// that SetUp() installs as the current connection. Nothing goes over a network: Sent() looks at
// the send buffer.
class GenericGumpTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        LoadHtmlTestFonts(m_fonts);
        // The sizes matter as much as the colours. Buttons are 20x20 and switches 10x10, and the
        // click points and window sizes in the tests are worked out from that: a button at x 30
        // ends at 50, a check box at y 50 ends at 60.
        UseGumpArt({datagen::GumpArtItem(kButtonUp, datagen::SolidShape(20, 20, kUpColour)),
                    datagen::GumpArtItem(kButtonDown, datagen::SolidShape(20, 20, kDownColour)),
                    datagen::GumpArtItem(kOff, datagen::SolidShape(10, 10, kOffColour)),
                    datagen::GumpArtItem(kOn, datagen::SolidShape(10, 10, kOnColour))});
        // Drops whatever connection was current, then installs a new one, so each test starts with
        // an empty send buffer.
        Connections::shutdown();
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
    }
    void TearDown() override {
        // The connection and the font go before the base fixture is torn down, the reverse of
        // SetUp(). The font is unloaded while m_fonts still exists, since members are destroyed
        // only after TearDown().
        Connections::shutdown();
        UnloadUnicodeFont();
        GumpFixture::TearDown();
    }

    // The default serial is the one Parse() checks; passing 0 makes a window that closes without a
    // reply. Once a click may have closed the window, look at Open() and Sent() and leave the
    // returned pointer alone.
    GenericGump* Make(std::string_view layout, std::vector<std::u16string> texts = {},
                      std::uint32_t serial = kSerial) {
        return CreateGump<GenericGump>(nullptr, serial, kGumpId, 0, 0, layout, std::move(texts));
    }
    // Press and release at one point, in the window's own coordinates. Tests about dragging, or
    // about releasing elsewhere, call the handlers separately.
    static void Click(GenericGump* g, std::int32_t x, std::int32_t y) {
        g->HandleLButtonDown(x, y);
        g->HandleLButtonUp(x, y);
    }
    // Copies everything queued since SetUp(), not just the last reply. Parse() compares the length
    // field with this whole size, so it works only when a test has sent exactly one reply.
    Bytes Sent() const { return Bytes(m_client->SendBuffer().begin(), m_client->SendBuffer().end()); }
    // True while any window is in the manager's list, not one in particular, so a test deletes its
    // earlier windows before relying on this.
    bool Open() const { return CGumpManager::firstGump != nullptr; }

    std::vector<std::uint8_t> m_fonts[3];
    // Kept by the fixture as well as by Connections, so the buffer can still be read after the
    // connection has been shut down.
    std::shared_ptr<CClientSock> m_client;
};

// A reply read back: button, switches, entries; the length field checked against the size.
struct Reply {
    std::uint32_t button = 0;
    std::vector<std::uint32_t> switches;
    std::vector<std::pair<std::uint16_t, std::u16string>> entries;
};

// Reads the packet in order, all big-endian: id byte, 16-bit length, serial, gump id, button, a
// count and that many 32-bit switch ids, then a count of entries. Without switches or entries that
// makes 1 + 2 + 5 * 4 = 23 bytes.
Reply Parse(const Bytes& bytes) {
    Reply reply;
    velmor::ByteReader r(bytes);
    EXPECT_EQ(r.readU8().value(), 0xB1);
    // The length counts the whole packet, including the id byte and the length field itself.
    EXPECT_EQ(r.readU16BE().value(), bytes.size());
    EXPECT_EQ(r.readU32BE().value(), kSerial);
    EXPECT_EQ(r.readU32BE().value(), kGumpId);
    reply.button = r.readU32BE().value();
    const std::uint32_t s = r.readU32BE().value();
    for (std::uint32_t i = 0; i < s; ++i) reply.switches.push_back(r.readU32BE().value());
    const std::uint32_t t = r.readU32BE().value();
    for (std::uint32_t i = 0; i < t; ++i) {
        const std::uint16_t id = r.readU16BE().value();
        // Counts 16-bit characters, not bytes, so an entry of n characters takes 4 + 2n bytes.
        const std::uint16_t n = r.readU16BE().value();
        std::u16string text;
        for (std::uint16_t k = 0; k < n; ++k) text.push_back(static_cast<char16_t>(r.readU16BE().value()));
        reply.entries.emplace_back(id, text);
    }
    // Both counts must account for the packet to its last byte; anything left over is a failure.
    EXPECT_EQ(r.remaining(), 0u);
    return reply;
}

// ---- scanning -------------------------------------------------------------------------------

struct ScanCase {
    const char* name;
    std::string layout;
    // The expected DumpTree() text: one line per element, with two more spaces of indent for each
    // group it lies in. An empty string means that no element was made.
    std::string tree;
};

TEST_F(GenericGumpTest, LayoutsMakeTheseTrees) {
    // The blanks and the stray x belong to the first command. It must still yield its picture from
    // the leading arguments, and the scan must go on at its closing brace so that the second
    // picture appears.
    const std::string longCommand = "{gumppic 1 2 9002" + std::string(5000, ' ') + "x}{gumppic 3 4 9003}";
    const std::vector<ScanCase> cases = {
        {"blanks and capitals", "{  GumpPic 5 6 9002}", "gumppic p0 g0 5,6 10x10 art 9002\n"},
        {"a tab ends no keyword", "{gumppic\t5 6 9002}", ""},
        {"unknown and empty keywords", "{frobnicate 1 2}{}{ }x{gumppic 1 1 9002}",
         "gumppic p0 g0 1,1 10x10 art 9002\n"},
        {"missing and non-numeric arguments", "{button 7 abc}{checkbox}",
         "button p0 g0 7,0 0x0 art 0 id 0\ncheckbox p0 g0 0,0 0x0 art 0\n"},
        {"numbers saturate", "{resizepic -2147483648 2147483647 99999999999999999999 -5 100000}",
         "resizepic p0 g0 -2147483648,2147483647 -5x100000 art 2147483647\n"},
        {"an open brace runs to the end", "{gumppic 1 2 9002", "gumppic p0 g0 1,2 10x10 art 9002\n"},
        {"a long command keeps its start", longCommand,
         "gumppic p0 g0 1,2 10x10 art 9002\ngumppic p0 g0 3,4 10x10 art 9003\n"},
        {"pages", "{gumppic 0 0 9002}{page 2}{gumppic 0 0 9003}{page x}{gumppic 1 1 9003}",
         "gumppic p0 g0 0,0 10x10 art 9002\ngumppic p2 g0 0,0 10x10 art 9003\n"
         "gumppic p0 g0 1,1 10x10 art 9003\n"},
        {"groups nest by the search",
         "{group 1}{gumppic 0 0 9002}{group 2}{checkbox 0 0 9002 9003 1 5}{group 0}"
         "{gumppic 2 2 9002}",
         "group p0 g1 0,0 0x0\n  gumppic p0 g1 0,0 10x10 art 9002\n  group p0 g2 0,0 0x0\n"
         "    checkbox p0 g2 0,0 10x10 art 9002 id 5 on\n    group p0 g0 0,0 0x0\n"
         "gumppic p0 g0 2,2 10x10 art 9002\n"},
        {"a reused group number goes to the first in the search",
         "{group 1}{group 2}{group 1}{gumppic 0 0 9002}",
         "group p0 g1 0,0 0x0\n  group p0 g2 0,0 0x0\n    group p0 g1 0,0 0x0\n  gumppic p0 g1 0,0 10x10 art "
         "9002\n"},
        {"bad text indices", "{text 1 2 5 -1}{textentry 0 0 50 18 0 9 2}{croppedtext 0 0 20 10 0 1}",
         "text p0 g0 1,2 2x20 art 5\nentry p0 g0 0,0 52x20 art 0 id 9\ncropped p0 g0 0,0 22x12 art 0 'hi'\n"},
    };
    for (const ScanCase& c : cases) {
        // The two texts serve the last case: index 1 gives 'hi', while -1 and 2 lie outside the
        // list and leave the element without text instead of dropping it.
        GenericGump* g = Make(c.layout, {u"x", u"hi"});
        EXPECT_EQ(g->DumpTree(), c.tree) << c.name;
        DeleteGump(g);
    }
}

TEST_F(GenericGumpTest, WindowFlagsFromTheLayout) {
    GenericGump* g = Make("{nomove}{noclose}{nodispose}{gumppic 0 0 9002}");
    EXPECT_EQ(g->m_movable, 0);
    EXPECT_EQ(g->m_closedByRightClick, 0);
    EXPECT_FALSE(g->IsClosable());
    EXPECT_TRUE(g->IsGenericGump());
    // The same picture without flags, to show that a window is closable unless its layout says
    // otherwise.
    GenericGump* plain = Make("{gumppic 0 0 9002}");
    EXPECT_TRUE(plain->IsClosable());
}

// ---- the reply ------------------------------------------------------------------------------

TEST_F(GenericGumpTest, TheMinimalLayoutPressedOnButtonSevenSendsItsBytes) {
    const std::string layout =
        "{nomove}{resizepic 0 0 9200 220 120}{text 20 10 0 0}{page 1}{button 20 80 247 248 1 0 7}"
        "{checkbox 100 80 210 211 1 42}{textentry 20 40 150 20 0 5 1}";
    Make(layout, {u"Hello", u"abc"});
    auto* g = static_cast<GenericGump*>(CGumpManager::firstGump);
    Click(g, 25, 85);
    // Length 0x25 is 37: 23 fixed bytes, 4 for the switch, 10 for the entry. After the serial,
    // gump id and button 7 come one switch, 0x2A = 42, and one entry with id 5 and 3 characters,
    // 0061 0062 0063 for "abc".
    EXPECT_EQ(HexBytes(Sent()),
              "B1002540000123000012340000000700000001"
              "0000002A0000000100050003006100620063");
    EXPECT_FALSE(Open());
}

TEST_F(GenericGumpTest, EntriesAndSwitchesAreReportedChildrenFirstOnEveryPage) {
    const std::string entry300(300, 'e');
    GenericGump* g = Make(
        "{page 1}{textentry 0 0 50 18 0 1 0}{textentry 0 30 50 18 0 2 1}"
        "{page 3}{group 4}{checkbox 0 0 9002 9003 1 10}{radio 0 0 9002 9003 1 11}"
        "{group 0}{checkbox 0 0 9002 9003 1 12}{textentry 0 0 50 18 0 3 2}",
        {u"one", u"", std::u16string(entry300.begin(), entry300.end())});
    // Gathering neither sends nor closes, so the content can be checked here and the window still
    // answered below. Page 3 has never been shown, yet its switches and its entry are included.
    const GumpReplyContent reply = g->GatherReply();
    EXPECT_EQ(reply.switches, (std::vector<std::uint32_t>{10, 11, 12}));
    ASSERT_EQ(reply.entries.size(), 3u);
    EXPECT_EQ(reply.entries[0].text, u"one");
    EXPECT_EQ(reply.entries[1].text, u"");
    // The 300-character text is cut to the limit when the reply is gathered, and the 239
    // characters read back below show the same cut in the bytes.
    EXPECT_EQ(reply.entries[2].text.size(), kGumpEntryLimit);
    g->CloseWithReply(kGumpId + 1, 5);  // another id: nothing
    EXPECT_TRUE(Sent().empty());
    // Closing by the gump's id sends the given number as the pressed button, here 5, along with
    // the switches and entries.
    CGumpManager::CloseGenericGumps(static_cast<std::int32_t>(kGumpId), 5);
    EXPECT_FALSE(Open());
    const Reply sent = Parse(Sent());
    EXPECT_EQ(sent.button, 5u);
    ASSERT_EQ(sent.entries.size(), 3u);
    EXPECT_EQ(sent.entries[1], (std::pair<std::uint16_t, std::u16string>{2, u""}));
    EXPECT_EQ(sent.entries[2].second.size(), 239u);
}

TEST_F(GenericGumpTest, RightClickAnswersZeroUnlessNoClose) {
    GenericGump* g = Make("{noclose}{gumppic 0 0 9002}");
    g->HandleRButtonUp(1, 1);
    EXPECT_TRUE(Open());
    EXPECT_TRUE(Sent().empty());
    DeleteGump(g);
    Make("{gumppic 0 0 9002}")->HandleRButtonUp(1, 1);
    EXPECT_FALSE(Open());
    // A right click answers as button 0, so no layout button with an id of its own is reported.
    EXPECT_EQ(Parse(Sent()).button, 0u);
}

TEST_F(GenericGumpTest, NothingIsSentWithSerialZeroOrWithoutAConnectionButTheWindowCloses) {
    Click(Make("{button 0 0 9000 9001 1 0 3}", {}, 0), 5, 5);
    EXPECT_FALSE(Open());
    // Only the current connection goes away; m_client still holds the buffer, so the last check
    // covers both clicks.
    Connections::shutdown();
    Click(Make("{button 0 0 9000 9001 1 0 3}"), 5, 5);
    EXPECT_FALSE(Open());
    EXPECT_TRUE(Sent().empty());
}

// ---- mouse ----------------------------------------------------------------------------------

TEST_F(GenericGumpTest, PageButtonsAndPageZeroElements) {
    // A page-0 button shows on page 2 too; the page-1 button takes the window to page 2, where
    // the reply button waits.
    GenericGump* g = Make(
        "{button 0 0 9000 9001 0 2 1}{page 1}{gumppic 30 0 9002}"
        "{page 2}{button 30 0 9000 9001 1 0 9}");
    // The dump lists the elements of every page, although the window shows only page 0 and page 1
    // at this point.
    EXPECT_EQ(g->DumpTree(),
              "button p0 g0 0,0 20x20 art 9000 id 1 f2\ngumppic p1 g0 30,0 10x10 art 9002\n"
              "button p2 g0 30,0 20x20 art 9000 id 9 f1\n");
    EXPECT_EQ(g->m_width, 40);  // page 1 shows the picture, not the wider button of page 2
    Click(g, 35, 5);            // the picture: nothing
    EXPECT_TRUE(Open());
    Click(g, 5, 5);
    // Changing the page also refits the window: on page 2 the button at x 30 is 20 wide, hence 50,
    // where the 10-wide picture gave 40.
    EXPECT_EQ(g->m_currentPage, 2);
    EXPECT_EQ(g->m_width, 50);
    Click(g, 5, 5);  // the page-0 button still works on page 2
    EXPECT_EQ(g->m_currentPage, 2);
    EXPECT_TRUE(Sent().empty());
    Click(g, 35, 5);
    EXPECT_FALSE(Open());
    EXPECT_EQ(Parse(Sent()).button, 9u);
}

TEST_F(GenericGumpTest, ReleaseGoesToTheElementUnderThePress) {
    GenericGump* g =
        Make("{button 0 0 9000 9001 1 0 1}{button 40 0 9000 9001 1 0 2}{button 80 0 9000 9001 0 0 3}");
    g->HandleLButtonDown(5, 5);
    // Index 5 is column 5 of row 0, inside the first button. The press alone must already have
    // redrawn it with the pressed art.
    EXPECT_EQ(g->CurrentFrame()->pixels[5], kDownColour);
    g->HandleLButtonUp(45, 5);  // over the second button: neither answers
    EXPECT_EQ(g->CurrentFrame()->pixels[5], kUpColour);
    g->HandleLButtonDown(5, 5);
    g->HandleLButtonUp(30, 5);  // outside every button
    Click(g, 85, 5);            // reply 0, page 0: a press and a release, no more
    EXPECT_TRUE(Open());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(GenericGumpTest, GroupsPagesAndSwitches) {
    // Two radios at the top, two in a group; a group's page button pages the group only.
    GenericGump* g = Make(
        "{radio 0 0 9002 9003 1 1}{radio 20 0 9002 9003 0 2}{checkbox 40 0 9002 9003 0 3}"
        "{group 5}{radio 0 20 9002 9003 1 4}{radio 20 20 9002 9003 0 5}"
        "{button 40 20 9000 9001 0 2 0}{page 2}{checkbox 0 50 9002 9003 1 6}");
    // Reads the switches afresh at each call, in tree order, which is why the expected lists keep
    // the same order whatever was clicked last.
    auto on = [&] { return g->GatherReply().switches; };
    // Switch 6 sits on the group's page 2, still hidden, and is reported all the same.
    EXPECT_EQ(on(), (std::vector<std::uint32_t>{1, 4, 6}));
    Click(g, 25, 5);  // the second top radio
    // Radios exclude each other only within their own group: 2 replaces 1, while 4 in group 5
    // stays on.
    EXPECT_EQ(on(), (std::vector<std::uint32_t>{2, 4, 6}));
    Click(g, 25, 5);  // already on: stays on
    Click(g, 45, 5);  // the check box
    Click(g, 25, 25);
    EXPECT_EQ(on(), (std::vector<std::uint32_t>{2, 3, 5, 6}));
    Click(g, 45, 5);
    EXPECT_EQ(on(), (std::vector<std::uint32_t>{2, 5, 6}));
    // Only the group's first page counts so far: its button runs from y 20 to 40. Once page 2
    // shows, the check box at y 50 stretches the window to 60.
    EXPECT_EQ(g->m_height, 40);
    Click(g, 45, 25);  // the group's page button: the group shows its page 2
    // The window's own page stays at 1, because a page button inside a group turns only that
    // group.
    EXPECT_EQ(g->m_currentPage, 1);
    EXPECT_EQ(g->m_height, 60);
    Click(g, 5, 55);
    EXPECT_EQ(on(), (std::vector<std::uint32_t>{2, 5}));
    EXPECT_EQ(g->CurrentFrame()->pixels[55u * g->m_pitch + 5], kOffColour);
}

TEST_F(GenericGumpTest, TheLastChildThatAnswersWins) {
    GenericGump* g = Make("{group 1}{checkbox 0 0 9002 9003 0 1}{checkbox 5 5 9002 9003 0 2}");
    // The boxes cover 0..9 and 5..14 in both directions, so (7, 7) lies in both. Only the later
    // one may change.
    Click(g, 7, 7);
    EXPECT_EQ(g->GatherReply().switches, (std::vector<std::uint32_t>{2}));
    EXPECT_FALSE(g->HitTest(30, 30));
    EXPECT_TRUE(g->HitTest(1, 1));
}

TEST_F(GenericGumpTest, DraggingMovesOnlyMovableWindowsAndNotOverAButton) {
    GenericGump* g = Make("{gumppic 0 0 9002}{button 20 0 9000 9001 0 0 0}");
    g->HandleLButtonDown(2, 2);
    g->HandleMouseDrag(12, 7);
    // The window started at 0, 0 and moves by the pointer's distance from the press: 12 - 2 = 10
    // across and 7 - 2 = 5 down.
    EXPECT_EQ(g->m_x, 10);
    EXPECT_EQ(g->m_y, 5);
    g->HandleLButtonUp(12, 7);
    g->HandleLButtonDown(25, 5);
    // The press at (25, 5) landed on the button, so it took no hold of the window and x stays at
    // 10.
    g->HandleMouseDrag(35, 15);
    EXPECT_EQ(g->m_x, 10);
    g->HandleLButtonUp(25, 5);
    GenericGump* fixed = Make("{nomove}{gumppic 0 0 9002}");
    fixed->HandleLButtonDown(2, 2);
    fixed->HandleMouseDrag(12, 7);
    EXPECT_EQ(fixed->m_x, 0);
}

// ---- keys -----------------------------------------------------------------------------------

TEST_F(GenericGumpTest, TypingIntoAnEntry) {
    GenericGump* g =
        Make("{textentry 0 0 200 18 0 1 0}{textentry 0 30 200 18 0 2 1}", {u"ab", std::u16string(300, u'x')});
    g->HandleKey('c');  // no focus yet
    Click(g, 5, 5);
    EXPECT_EQ(CGumpManager::focusGump, g);
    for (std::int32_t key : std::vector<std::int32_t>{'c', 9, 0xE025, 0xE9, 8, 8, 'd', 0xE02E, 'd'})
        g->HandleKey(key);
    EXPECT_EQ(g->GatherReply().entries[0].text, u"ad");
    // Enter gives up the focus, and the entry's caret state must be cleared with it.
    g->HandleKey(13);
    EXPECT_EQ(g->m_focused, kNoElement);
    EXPECT_EQ(g->Elements()[0].state, 0);
    Click(g, 5, 35);  // the full entry refuses typing
    g->HandleKey('y');
    // The element keeps all 300 characters, more than a reply carries. Typing is refused at that
    // length but backspace still works, as the 299 below shows.
    EXPECT_EQ(g->Elements()[1].text.size(), 300u);
    g->HandleKey(8);
    EXPECT_EQ(g->Elements()[1].text.size(), 299u);
}

// ---- drawing --------------------------------------------------------------------------------

TEST_F(GenericGumpTest, TextTakesColourThirtyOfTheEntryTheHueNamesAndAnOutline) {
    g_hueTable[5].colors[30] = 0x1234;  // entry 5 directly, not hue 5's entry 4
    g_hueTable[4].colors[30] = 0x4321;
    GenericGump* g =
        Make("{text 0 0 5 0}{text 0 30 65535 0}{croppedtext 0 60 12 18 5 1}{textentry 0 90 100 18 5 1 2}",
             {u"A", u"ABCDEFGH", u""});
    // Rows are m_pitch apart, which need not be the width, and the frame is fetched again at each
    // call so that a redraw is seen.
    auto at = [&](std::int32_t x, std::int32_t y) {
        return g->CurrentFrame()->pixels[static_cast<std::size_t>(y) * g->m_pitch + x];
    };
    // The glyph's block starts at column 1 (drawn at (1, 1)), rows 3..12; its outline around it.
    EXPECT_EQ(at(2, 5), 0x1234);
    // The outline is drawn as 1 rather than 0, so it can be told from a pixel that was never
    // drawn.
    EXPECT_EQ(at(0, 5), 1);
    EXPECT_EQ(at(2, 35), 0x7FFF);
    // "ABCDEFGH" in a 14-pixel box: only the dots fit.
    EXPECT_EQ(at(2, 65), 0);
    // The dots sit low in the line, at row 60 + 11, in the same hue colour as ordinary text.
    EXPECT_EQ(at(1, 71), 0x1234);
    // The focused empty entry shows its caret.
    EXPECT_EQ(at(2, 95), 0);
    Click(g, 5, 95);
    EXPECT_EQ(at(2, 95), 0x1234);
    DeleteGump(g);
    // Set before the window is made, so that its first drawing already uses the wide format. The
    // setting outlives the window, so it is put back at the end.
    Config().use565 = true;
    g = Make("{text 0 0 5 0}", {u"A"});
    EXPECT_EQ(g->CurrentFrame()->pixels[5u * g->m_pitch + 2], Widen565(0x1234));
    Config().use565 = false;
}

TEST_F(GenericGumpTest, TheRichLayoutsPicture) {
    g_hueTable[40].colors[30] = 0x7E00;
    g_hueTable[90].colors[30] = 0x03FF;
    const std::string layout =
        "{resizepic 0 0 2600 260 160}{gumppic 20 20 9000}{tilepic 50 20 1}{text 80 20 40 0}{text 80 40 90 0}"
        "{croppedtext 80 60 40 18 40 1}{textentry 20 90 150 18 90 1 2}{button 20 120 9000 9001 0 0 1}"
        "{button 50 120 9000 9001 0 0 2}{checkbox 100 120 9002 9003 1 1}{checkbox 120 120 9002 9003 0 2}"
        "{radio 140 120 9002 9003 1 3}{radio 160 120 9002 9003 0 4}{htmlgump 180 20 60 60 0 1 0}";
    // One layout is drawn in both pixel formats. A few pixels are checked by value, and the whole
    // picture is written to a PNG for looking at; only the writing is tested, not its contents.
    for (const bool wide : {false, true}) {
        Config().use565 = wide;
        GenericGump* g = Make(layout, {u"Hello there", u"A text cut short", u"typed"});
        g->HandleLButtonDown(25, 95);  // the entry takes the caret
        g->HandleLButtonUp(25, 95);
        // The release waits until the picture is written, otherwise the pressed colour would be
        // gone.
        g->HandleLButtonDown(55, 125);  // held: the pressed art
        const PixelBlock& image = *g->CurrentFrame();
        auto at = [&](std::int32_t x, std::int32_t y) {
            return image.pixels[static_cast<std::size_t>(y) * g->m_pitch + x];
        };
        auto display = [&](std::uint16_t c) { return wide ? Widen565(c) : c; };
        EXPECT_EQ(at(25, 125), display(kUpColour));
        EXPECT_EQ(at(55, 125), display(kDownColour));
        EXPECT_EQ(at(105, 125), display(kOnColour));
        EXPECT_EQ(at(125, 125), display(kOffColour));
        EXPECT_EQ(at(82, 25), display(0x7E00));
        EXPECT_EQ(at(82, 45), display(0x03FF));
        // This is a view of the frame's own pixels, not a copy, so it must be used before the
        // window is deleted.
        const plat::Surface16 picture{image.width, image.height, g->m_pitch,
                                      std::span<std::uint16_t>(g->CurrentFrame()->pixels)};
        EXPECT_TRUE(velmor::harness::writePng(
                        velmor::harness::frameDumpPath(wide ? "server_gump_565" : "server_gump_555"), picture,
                        wide ? plat::PixelFormat::RGB565 : plat::PixelFormat::RGB555)
                        .ok());
        // This button has reply 0 and page 0, so releasing it leaves the window open and g can
        // still be deleted.
        g->HandleLButtonUp(55, 125);
        DeleteGump(g);
    }
    Config().use565 = false;
}

// ---- hostile layouts ------------------------------------------------------------------------

TEST_F(GenericGumpTest, HostileLayoutsStayBounded) {
    std::string nested;
    // Each new number opens a group inside the previous one, giving a chain 6000 deep with the
    // check box at its end: 6001 elements. Scanning, gathering, clicking and deleting must all
    // cope with that depth.
    for (int i = 1; i <= 6000; ++i) nested += "{group " + std::to_string(i) + "}";
    nested += "{checkbox 0 0 9002 9003 1 77}";
    GenericGump* g = Make(nested);
    EXPECT_EQ(g->Elements().size(), 6001u);
    EXPECT_EQ(g->GatherReply().switches, (std::vector<std::uint32_t>{77}));
    Click(g, 2, 2);
    EXPECT_TRUE(g->GatherReply().switches.empty());
    DeleteGump(g);  // no recursion on the way out either

    g = Make("{resizepic -50 -50 2600 100000 100000}{gumppic 5000 5000 9002}");
    EXPECT_EQ(g->m_width, kGumpImageLimit);
    EXPECT_EQ(g->m_height, kGumpImageLimit);
    DeleteGump(g);

    // HTML boxes keep pictures of their own: each is capped, and so are all together.
    std::string boxes;
    for (int i = 0; i < 6; ++i) boxes += "{htmlgump 0 0 65535 65535 0 1 0}";
    g = Make(boxes, {u"<b>hi</b>"});
    std::int64_t pixels = 0;
    for (const GenericGumpElement& e : g->Elements()) {
        ASSERT_NE(e.html, nullptr);
        EXPECT_LE(e.html->m_width, kGumpImageLimit);
        // Widened before multiplying, so that neither a product nor the sum can overflow 32 bits.
        pixels += std::int64_t{e.html->m_width} * e.html->m_height;
    }
    // Six boxes ask for far more than this. The bound has room for four pictures of the largest
    // size and two single pixels, one for each remaining box.
    EXPECT_LE(pixels, std::int64_t{4} * kGumpImageLimit * kGumpImageLimit + 2);
    DeleteGump(g);

    std::string entries;
    // Each entry takes 4 + 2 * 10 = 24 bytes, so 3000 of them need 72000, more than the 16-bit
    // length field can state.
    for (int i = 0; i < 3000; ++i) entries += "{textentry 0 0 10 10 0 " + std::to_string(i) + " 0}";
    Click(Make(entries + "{button 100 100 9000 9001 1 0 1}", {std::u16string(10, u'z')}), 105, 105);
    const Bytes sent = Sent();
    ASSERT_LE(sent.size(), 65535u);
    const Reply reply = Parse(sent);
    // After the 23 fixed bytes there is room for 65512 / 24 = 2729 whole entries, a packet of
    // 65519 bytes. Entries are never cut in half to fill the rest.
    EXPECT_EQ(reply.entries.size(), (65535u - 23u) / 24u);
    // The ids were given out from 0 in layout order, so a last id of 2728 means the first entries
    // were kept and the later ones left out.
    EXPECT_EQ(reply.entries.back().first, reply.entries.size() - 1);
    EXPECT_TRUE(std::any_of(m_log.begin(), m_log.end(), [](const std::string& l) {
        return l.find("text entries left out") != std::string::npos;
    }));
}

TEST_F(GenericGumpTest, ManyWindowSizedTextsCostABoundedRedraw) {
    const auto logged = [&](const char* what) {
        return std::count_if(m_log.begin(), m_log.end(),
                             [&](const std::string& l) { return l.find(what) != std::string::npos; });
    };
    // One long text named by many elements: the first ones take it, the rest stay empty.
    std::string layout;
    // Every element names text 0, and they start 20 rows apart, so the number of inked rows tells
    // roughly how many were drawn.
    for (int i = 0; i < 40; ++i) layout += "{croppedtext 0 " + std::to_string(20 * i) + " 4000 4000 65535 0}";
    GenericGump* g = Make(layout, {std::u16string(3000, u'A')});
    EXPECT_EQ(g->Elements()[0].text.size(), 3000u);
    EXPECT_TRUE(g->Elements().back().text.empty());
    // Thirty elements go without text, but the log gets a single line about it, not one for each.
    EXPECT_EQ(logged("characters of text"), 1);
    // Each redraw draws what its budget allows, from the first element on, and says so once.
    EXPECT_NE(g->CurrentFrame()->pixels[5u * g->m_pitch + 2], 0);
    // Counts the rows with at least one non-zero pixel in the first 40 columns; the break keeps a
    // row from being counted twice.
    const auto drawnRows = [&] {
        std::int32_t rows = 0;
        for (std::int32_t y = 0; y < g->m_height; ++y)
            for (std::int32_t x = 0; x < 40; ++x)
                if (g->CurrentFrame()->pixels[static_cast<std::size_t>(y) * g->m_pitch + x] != 0) {
                    ++rows;
                    break;
                }
        return rows;
    };
    const std::int32_t rows = drawnRows();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 10 * 20);  // the ten elements holding the text are not all drawn
    g->Redraw();
    // The drawing budget starts anew with each redraw, so the second one must stop at the same
    // element as the first.
    EXPECT_EQ(drawnRows(), rows);
    EXPECT_EQ(logged("draws no more elements"), 1);
    DeleteGump(g);
}

TEST_F(GenericGumpTest, APressOverManyEntriesMovesTheCaretOnce) {
    std::string layout;
    for (int i = 0; i < 50; ++i) layout += "{textentry 0 0 100 18 0 " + std::to_string(i) + " 0}";
    GenericGump* g = Make(layout, {u"x"});
    Click(g, 5, 5);
    EXPECT_EQ(CGumpManager::focusGump, g);
    // An entry's state is 1 while it has the caret and 0 otherwise, so the sum is the number of
    // carets. All 50 entries cover the same spot and all lie under the press.
    std::int32_t carets = 0;
    for (const GenericGumpElement& e : g->Elements()) carets += e.state;
    EXPECT_EQ(carets, 1);
    EXPECT_EQ(g->m_focused, 49);  // the last entry under the press keeps it
    DeleteGump(g);
}

}  // namespace
