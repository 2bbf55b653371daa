// The HTML box: the key editor, and through scripted input the placeholder, Shift-drag
// resizing, anchors, web and staff links and the button press of a read-only box.
#include "GumpFixture.h"
#include "HtmlFixture.h"
#include "platform/Process.h"
#include "shared/base/app/HandlerAppLink.h"
#include "shared/base/app/MainWindow.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/ui/ChatScrollBar.h"
#include "shared/base/ui/GumpManagerService.h"
#include "shared/base/ui/HTMLBox.h"
#include "shared/base/ui/MouseService.h"
#include "support/harness/Png.h"

namespace {

// A window that keeps the button presses its children report.
class PressWindow final : public TestWindow {
public:
    using TestWindow::TestWindow;
    // The base version is not called, so the list holds nothing but what the children passed in,
    // in order. A test can check both the value and how often it came.
    void HandleButtonPress(std::int32_t value) override { presses.push_back(value); }
    std::vector<std::int32_t> presses;
};

// The sample frame art 3500 has 8-pixel corners, and art 252 (the bar's width) is 10 wide: a
// 200 x 100 box at (10, 10) of a window at (100, 100) lays its text out from screen (118, 118).
constexpr std::int32_t kWindowX = 100, kWindowY = 100, kBoxX = 10, kBoxY = 10;
constexpr std::int32_t kTextLeft = kWindowX + kBoxX + 8, kTextTop = kWindowY + kBoxY + 8;

// Each test starts with one 300 x 200 window and no box. Much of what the boxes use is global:
// hooks, clipboard, modifiers, visited links, recorded URLs and services. SetUp and TearDown
// therefore reset it on both sides of a test, and a new test that touches further global state
// needs the same.
class HTMLBoxTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        // The buffers are members, so they outlast TearDown, which unloads the fonts before the
        // fixture is destroyed.
        LoadHtmlTestFonts(m_fonts);
        ForgetVisitedLinks();
        DisplayWindow().window = &m_session.window();
        ServiceHub().gumps = &m_gumps;
        ServiceHub().mouse = &m_mouse;
        InstallHtmlBoxAppHooks();
        // The lambda keeps a pointer to this fixture, which is why TearDown puts default hooks
        // back before the fixture goes away.
        HTMLBox::Hooks().sendStaffCommand = [this](const std::u16string& c) { m_commands.push_back(c); };
        HTMLBox::Clipboard().clear();
        plat::clearRecordedUrls();
        m_window = CreateGump<PressWindow>(nullptr, kWindowX, kWindowY, 300, 200, 0x0421);
    }
    void TearDown() override {
        HTMLBox::Hooks() = HTMLBoxHooks{};
        HTMLBox::Clipboard().clear();
        // Some tests write the modifiers directly instead of sending a key event. Without this
        // reset a Shift left down would change how the next test's keys are taken.
        MainWindow().modifiers = 0;
        plat::clearRecordedUrls();
        ClearServiceHub();
        DisplayWindow().window = nullptr;
        GumpFixture::TearDown();
        ForgetVisitedLinks();
        UnloadUnicodeFont();
    }
    // Makes a 200 x 100 box as a child of m_window, with its bounds set before the text. The id is
    // the value a button box reports to the window. Every call uses the same place, so boxes made
    // in one test overlap unless the earlier one is deleted.
    HTMLBox* Box(std::uint32_t flags, std::u16string_view html, std::int32_t id = 0) {
        HTMLBox* box = CreateHTMLBox(m_window, id, flags, false);
        box->SetBounds(kBoxX, kBoxY, 200, 100);
        box->SetText(html, 0x7FFF);
        return box;
    }
    // Runs one input step without drawing a frame. The queued events go through the window
    // procedure first, then the cursor is tracked by a direct call, and the mouse update works
    // from that state. Tests that look at pixels read the box's own frame or ask for a drawn frame
    // themselves.
    void Tick() {
        m_session.clock().advance(50);
        plat::Event event;
        while (m_session.window().pollEvent(event)) MainWindowProc(event);
        MouseManager::TrackSystemCursor();
        Mouse().Update();
    }
    void Click(std::int32_t x, std::int32_t y) {
        m_session.input().click(x, y);
        Tick();
    }

    std::vector<std::uint8_t> m_fonts[3];
    CGumpManagerService m_gumps;
    MouseManagerService m_mouse;
    PressWindow* m_window = nullptr;
    std::vector<std::u16string> m_commands;
};

// One key press with the state before and after it. Equal caret and selectionEnd mean no
// selection. With Shift the caret stays and selectionEnd moves, so selectionEnd may lie before the
// caret, as in "shift home", which ends with 2 and 0.
struct KeyCase {
    const char* name;
    std::uint32_t flags;
    std::u16string text;
    std::int32_t caret, selectionEnd;
    std::int32_t key;
    bool shift;
    std::u16string after;
    std::int32_t caretAfter, selectionAfter;
};

// Each value is 0xE000 plus the Windows virtual key code: Left is 0x25, so 0xE025. That lies in
// Unicode's private use area, so editing keys and typed characters can share the one argument of
// HandleKey.
constexpr std::int32_t kLeft = 0xE025, kUp = 0xE026, kRight = 0xE027, kDown = 0xE028, kHome = 0xE024,
                       kEnd = 0xE023, kInsert = 0xE02D, kDelete = 0xE02E;

TEST_F(HTMLBoxTest, KeysEditTheFirstRun) {
    const std::u16string hundred(100, u'a');
    // Offsets count the line break as a character. In "ab\ncd" the second line starts at 3, so
    // Down from column 1 gives 3 + 1 = 4. A tab becomes four spaces, moving the caret from 1 to 5.
    // A caret of 9 in "abc" is first held at 3, so the typed x lands at the end and leaves it at
    // 4.
    const std::vector<KeyCase> cases = {
        {"shift left at 0", 0, u"abc", 0, 0, kLeft, true, u"abc", 0, 0},
        {"left", 0, u"abc", 2, 2, kLeft, false, u"abc", 1, 1},
        {"left at 0", 0, u"abc", 0, 0, kLeft, false, u"abc", 0, 0},
        {"shift right", 0, u"abc", 1, 1, kRight, true, u"abc", 1, 2},
        {"right at the end", 0, u"abc", 3, 3, kRight, false, u"abc", 3, 3},
        {"home", 0, u"abc", 2, 2, kHome, false, u"abc", 0, 0},
        {"shift home", 0, u"abc", 2, 2, kHome, true, u"abc", 2, 0},
        {"shift end", 0, u"abc", 1, 1, kEnd, true, u"abc", 1, 3},
        {"end", 0, u"abc", 1, 1, kEnd, false, u"abc", 3, 3},
        {"down", 0, u"ab\ncd", 1, 1, kDown, false, u"ab\ncd", 4, 4},
        {"shift up", 0, u"ab\ncd", 4, 4, kUp, true, u"ab\ncd", 4, 1},
        {"up from the first line", 0, u"ab\ncd", 1, 1, kUp, false, u"ab\ncd", 1, 1},
        {"single line ignores down", kHtmlBoxSingleLine, u"ab", 1, 1, kDown, false, u"ab", 1, 1},
        {"single line ignores enter", kHtmlBoxSingleLine, u"ab", 1, 1, 13, false, u"ab", 1, 1},
        {"enter", 0, u"ab", 1, 1, 13, false, u"a\nb", 2, 2},
        {"delete", 0, u"abc", 1, 1, kDelete, false, u"ac", 1, 1},
        {"delete a selection", 0, u"abc", 2, 0, kDelete, false, u"c", 0, 0},
        {"backspace", 0, u"abc", 2, 2, 8, false, u"ac", 1, 1},
        {"backspace at 0", 0, u"abc", 0, 0, 8, false, u"abc", 0, 0},
        {"tab", 0, u"ab", 1, 1, 9, false, u"a    b", 5, 5},
        {"a character replaces the selection", 0, u"abc", 0, 2, u'x', false, u"xc", 1, 1},
        {"no glyph, no character", 0, u"abc", 0, 0, 0x263A, false, u"abc", 0, 0},
        {"caret past the end", 0, u"abc", 9, 9, u'x', false, u"abcx", 4, 4},
        {"read-only", kHtmlBoxReadOnly, u"abc", 1, 1, kLeft, false, u"abc", 1, 1},
        {"read-only typing", kHtmlBoxReadOnly, u"abc", 1, 1, u'x', false, u"abc", 1, 1},
        {"single line takes its 101st", kHtmlBoxSingleLine, hundred, 100, 100, u'b', false, hundred + u"b",
         101, 101},
        {"but not its 102nd", kHtmlBoxSingleLine, hundred + u"b", 101, 101, u'b', false, hundred + u"b", 101,
         101},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        HTMLBox* box = Box(c.flags | kHtmlPlain, c.text);
        // Writing the fields directly allows states that keys would not reach, such as the caret
        // past the end.
        box->m_caret = c.caret;
        box->m_selectionEnd = c.selectionEnd;
        // Set for every case, also to none, so that Shift does not carry over from the case
        // before.
        MainWindow().modifiers = c.shift ? plat::ModShift : plat::ModNone;
        box->HandleKey(c.key);
        EXPECT_EQ(*box->Text(), c.after);
        EXPECT_EQ(box->m_caret, c.caretAfter);
        EXPECT_EQ(box->m_selectionEnd, c.selectionAfter);
        // The checks above do not stop the loop when they fail, so the box is deleted here in
        // either case and the next one starts alone in the window.
        DeleteGump(box);
    }
}

TEST_F(HTMLBoxTest, ClipboardIsSharedAndPastesAreCut) {
    HTMLBox* first = Box(kHtmlPlain, u"hello");
    first->m_caret = 1;
    first->m_selectionEnd = 3;
    MainWindow().modifiers = plat::ModShift;
    // Shift+Delete takes offsets 1 up to but not including 3 of "hello", which is "el".
    first->HandleKey(kDelete);  // cut
    EXPECT_EQ(*first->Text(), u"hlo");
    EXPECT_EQ(HTMLBox::Clipboard(), u"el");
    HTMLBox* second = Box(kHtmlPlain, u"xy");
    second->m_caret = second->m_selectionEnd = 1;
    // The paste goes in between x and y, and the caret moves past the two new characters: 1 + 2 =
    // 3.
    second->HandleKey(kInsert);
    EXPECT_EQ(*second->Text(), u"xely");
    EXPECT_EQ(second->m_caret, 3);
    MainWindow().modifiers = plat::ModShift | plat::ModCtrl;  // Shift counts only alone
    second->HandleKey(kInsert);
    EXPECT_EQ(*second->Text(), u"xely");

    HTMLBox* line = Box(kHtmlPlain | kHtmlBoxSingleLine, std::u16string(99, u'a'));
    HTMLBox::Clipboard() = u"wxyz";
    line->m_caret = line->m_selectionEnd = 99;
    MainWindow().modifiers = plat::ModShift;
    // A paste into a single-line box fills it up to 100 characters, so 99 leaves room for just the
    // w. Typing goes one further: the key cases above accept a 101st character.
    line->HandleKey(kInsert);
    EXPECT_EQ(*line->Text(), std::u16string(99, u'a') + u"w");
}

TEST_F(HTMLBoxTest, FirstClickEmptiesThePlaceholderAndTypingFollows) {
    HTMLBox* box = Box(kHtmlPlain, u"Type here");
    Tick();
    Click(kTextLeft + 30, kTextTop + 5);
    EXPECT_EQ(*box->Text(), u"");
    EXPECT_EQ(CGumpManager::focusGump, box);
    m_session.input().type(u"abc");
    Tick();
    EXPECT_EQ(*box->Text(), u"abc");
    // One press more than there are characters: selectionEnd goes 2, 1, 0 and then stays at 0,
    // while the caret keeps its place at 3.
    for (int i = 0; i < 4; ++i) m_session.input().keyPress(plat::vk::Left, plat::ModShift);
    Tick();
    EXPECT_EQ(box->m_caret, 3);
    EXPECT_EQ(box->m_selectionEnd, 0);
    // A second click does not empty it again.
    Click(kTextLeft + 6, kTextTop + 5);
    EXPECT_EQ(*box->Text(), u"abc");
    // The click also drops the selection's old caret: it now stands after the first letter.
    EXPECT_EQ(box->m_caret, 1);
}

TEST_F(HTMLBoxTest, ShiftDragResizesDownTo30By30) {
    HTMLBox* box = Box(0, u"text");
    box->m_shiftResizes = true;
    Tick();
    // The middle of the box, well away from its edges, so the resize does not depend on gripping a
    // border.
    const std::int32_t x = kWindowX + kBoxX + 100, y = kWindowY + kBoxY + 50;
    m_session.input().mouseMove(x, y, plat::ModShift);
    Tick();
    m_session.input().mouseDown(plat::MouseButton::Left, x, y, plat::ModShift);
    Tick();
    // Stops here if the press did not start a resize, since the sizes below would then say
    // nothing.
    ASSERT_TRUE(box->m_resizing);
    for (int step = 1; step <= 4; ++step) {
        // The size follows the distance from the press point, not from the last step. Step 1 gives
        // 200 - 45 = 155 by 100 - 20 = 80, and step 4 would give 20 x 20.
        m_session.input().mouseMove(x - 45 * step, y - 20 * step, plat::ModShift);
        Tick();
    }
    m_session.input().mouseUp(plat::MouseButton::Left, x - 180, y - 80, plat::ModShift);
    Tick();
    // 155 x 80, 110 x 60, 65 x 40; then 20 x 20 is refused.
    EXPECT_EQ(box->m_width, 65);
    EXPECT_EQ(box->m_height, 40);
    EXPECT_EQ(HTMLBox::lastSize.x, 65);
    EXPECT_EQ(HTMLBox::lastSize.y, 40);
    // The left edge stays put: a Shift drag changes the size and does not move the box.
    EXPECT_EQ(box->m_x, kBoxX);
}

TEST_F(HTMLBoxTest, AnchorLinksScrollTheBox) {
    std::u16string html = u"<A HREF=\"#end\">jump</A>";
    for (int i = 0; i < 20; ++i) html += u"<BR>";
    html += u"<A NAME=\"end\">e</A>";
    HTMLBox* box = Box(kHtmlBoxReadOnly, html);
    Tick();
    // 21 lines in 84 pixels of text: a range of 378 - 84.
    EXPECT_EQ(box->m_scrollRange, 294);
    Click(kTextLeft + 2, kTextTop + 5);
    // The anchor is on the line after 20 breaks, at 20 * 18 = 360.
    EXPECT_EQ(box->m_scrollPos, 294);  // the anchor's 360, held at the range
    EXPECT_TRUE(plat::recordedUrls().empty());
    // Step code 0 goes up by one line: 294 - 18 = 276.
    box->HandleScrollStep(0, nullptr);
    EXPECT_EQ(box->m_scrollPos, 276);
    // The position is scaled by the bar's range, so a range of 0 needs its own answer, the top of
    // the text.
    box->HandleScrollPos(5, 0, nullptr);  // a bar without a range
    EXPECT_EQ(box->m_scrollPos, 0);
    // Halfway along the bar is half of the box's range: 294 * 50 / 100 = 147.
    box->HandleScrollPos(50, 100, nullptr);
    EXPECT_EQ(box->m_scrollPos, 147);
}

TEST_F(HTMLBoxTest, WebLinksOpenOnlyHttpAndStaffLinksSendCommands) {
    Box(kHtmlBoxReadOnly,
        u"<A HREF=\"http://example.com/\u00E4\">w</A> <A HREF=\"file:///etc/passwd\">f</A> "
        u"<A INT HREF=\"page 7\">s</A>");
    Tick();
    Click(kTextLeft + 1, kTextTop + 5);  // w
    ASSERT_EQ(plat::recordedUrls().size(), 1u);
    // The letter outside ASCII is sent as its two UTF-8 bytes, C3 A4, each percent-encoded.
    EXPECT_EQ(plat::recordedUrls()[0], "http://example.com/%C3%A4");
    Click(kTextLeft + 14, kTextTop + 5);  // f
    // The count is still 1, so the file link was not opened, and the log line below shows that it
    // was refused rather than missed by the click.
    EXPECT_EQ(plat::recordedUrls().size(), 1u);
    EXPECT_TRUE(std::any_of(m_log.begin(), m_log.end(), [](const std::string& l) {
        return l.find("file:///etc/passwd' not opened") != std::string::npos;
    }));
    // A link with INT hands its HREF text unchanged to the sendStaffCommand hook and records no
    // URL.
    Click(kTextLeft + 27, kTextTop + 5);  // s
    EXPECT_EQ(plat::recordedUrls().size(), 1u);
    ASSERT_EQ(m_commands.size(), 1u);
    EXPECT_EQ(m_commands[0], u"page 7");
}

TEST_F(HTMLBoxTest, ReadOnlyButtonBoxStillReportsPresses) {
    HTMLBox* box = Box(kHtmlBoxReadOnly | kHtmlBoxButton, u"press me", 77);
    Tick();
    Click(kTextLeft + 5, kTextTop + 5);
    EXPECT_EQ(m_window->presses, std::vector<std::int32_t>{77});
    EXPECT_EQ(m_window->m_buttonValue, 77);
    EXPECT_EQ(*box->Text(), u"press me");  // the placeholder stays: nothing is edited
    EXPECT_NE(CGumpManager::focusGump, box);
    // Screen point (350, 250) is still inside the window, which reaches to (400, 300), but beyond
    // the box, which ends at (310, 210).
    Click(kWindowX + 250, kWindowY + 150);  // outside the box: no press
    EXPECT_EQ(m_window->presses.size(), 1u);
}

TEST_F(HTMLBoxTest, FrameScrollBarAndHighlight) {
    HTMLBox* box = Box(0, u"abc");
    PixelBlock& frame = *box->m_frames[0];
    // Reads the box's own pixels in box coordinates, with 200 as the row length because that is
    // the box's width. The reference to the frame is kept across the Redraw calls below.
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return frame.pixels[static_cast<std::size_t>(y * 200 + x)];
    };
    EXPECT_EQ(at(5, 5), datagen::FramePieceColour(3500, 0));
    EXPECT_EQ(at(12, 52), datagen::FramePieceColour(3500, 4));
    EXPECT_EQ(at(8, 8 + kGlyphTop), 0x7FFF);  // the first letter over the centre piece
    ASSERT_NE(box->m_scrollBar, nullptr);
    EXPECT_EQ(box->m_scrollBar->m_x, 190);
    // The bar takes the last 10 pixels and the frame's edge 8 more: 200 - 10 - 8 = 182.
    EXPECT_EQ(box->m_textRect.right, 182);
    box->m_highlighted = true;
    box->Redraw();
    EXPECT_EQ(at(8, 8 + kGlyphTop), 0);  // inverted white
    // A frame with a piece missing is not drawn at all; the text still is.
    box->m_highlighted = false;
    // Entry 4 is the centre piece. Without it the corner at (5, 5) stays 0 too, although its own
    // piece is still there.
    box->m_frameArt[4] = 9999;
    box->Redraw();
    EXPECT_EQ(at(5, 5), 0);
    EXPECT_EQ(at(8, 8 + kGlyphTop), 0x7FFF);
    // Single-line and 0x2000 boxes take the 3000 frame, 0x80 none and 0x4 no bar.
    EXPECT_EQ(Box(kHtmlBoxSingleLine, u"")->m_frameArt[0], 3000);
    HTMLBox* bare = Box(kHtmlBoxNoFrame | kHtmlBoxNoScrollBar, u"");
    EXPECT_EQ(bare->m_scrollBar, nullptr);
    EXPECT_EQ(bare->m_textRect.left, 0);
    EXPECT_EQ(bare->m_textRect.right, 200);
}

// The picture of a framed box for a person to look at: headings, styles, colours, alignment,
// a quote, a visited and an unvisited link, a selection and the caret, and the scroll bar.
TEST_F(HTMLBoxTest, LeavesAPictureOfRenderedHtml) {
    // Replaces the fonts that SetUp loaded, for every font index, so the styles below are drawn
    // from the sample font file.
    for (std::int32_t font = 0; font < kUnicodeFontCount; ++font)
        UnicodeUseFontData(font, datagen::SampleUnicodeFontFile());
    AddVisitedLink(u"http://visited.example/");
    HTMLBox* box = CreateHTMLBox(m_window, 1, 0, false);
    box->m_placeholder = false;
    box->SetBounds(5, 5, 290, 190);
    box->SetText(
        u"<H1>A heading</H1> <B>bold</B> <I>italic</I> <U>underlined</U> "
        u"<B><BASEFONT COLOR=LIME>green</B> <SMALL>small</SMALL>"
        u"<CENTER>a centred paragraph</CENTER><DIV ALIGN=RIGHT>right-aligned</DIV>"
        u"<BQ>an indented quote in its colour</BQ>"
        u"<A HREF=\"http://visited.example/\">visited link</A> <A HREF=\"http://new.example/\">new link</A>"
        u"<BR>more lines<BR>to scroll<BR>and more<BR>and the end",
        0x7FFF);
    // In "A heading" offsets 2 to 9 cover the second word. The fields are set directly, so Redraw
    // has to follow before the selection shows.
    box->m_caret = 2;
    box->m_selectionEnd = 9;
    box->Redraw();
    const std::vector<std::uint16_t> shown = DrawnFrame();
    const std::int32_t windowWidth = CGumpManager::WindowWidth();
    std::vector<std::uint16_t> pixels;
    bool linkSeen = false, visitedSeen = false;
    const HTMLDocument& doc = *box->Document();
    for (std::int32_t y = 0; y < 200; ++y)
        for (std::int32_t x = 0; x < 300; ++x) {
            // The drawn frame is the whole screen, so rows are windowWidth apart. This cuts out
            // the 300 x 200 window at (100, 100).
            const std::uint16_t p =
                shown[static_cast<std::size_t>((kWindowY + y) * windowWidth + kWindowX + x)];
            // One pixel of exactly the link colour is enough, so the check does not depend on
            // where the text is laid out.
            linkSeen = linkSeen || p == doc.m_linkColour;
            visitedSeen = visitedSeen || p == doc.m_visitedColour;
            pixels.push_back(p);
        }
    EXPECT_TRUE(linkSeen);
    EXPECT_TRUE(visitedSeen);
    EXPECT_GT(box->m_scrollRange, 1);
    const plat::Surface16 picture{300, 200, 300, pixels};
    EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath("html_box"), picture).ok());
}

}  // namespace
