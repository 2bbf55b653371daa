// The escalate form: its place and controls, the packet of the send button byte for byte, the
// key table and the 255-character limit, the view following the typing, the caret, the click
// and focus rules, the right click, cancel and the resize.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gumps/HelpQueueFixture.h"
#include "shared/base/gumps/ResizeGump.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/CButtonGump.h"

namespace {

// Opens the form on top of the help queue's fixture, which supplies the clock and the record of
// sent bytes.
class EscalateGumpTest : public HelpQueueFixture {
protected:
    CEscalateGump* Open() { return CreateGump<CEscalateGump>(nullptr, 14, 0u); }
    // A press and release in the form, `gap` ms after the previous one.
    void Click(CEscalateGump* form, std::uint32_t gap = 1000) {
        // The clock moves before the press, so with the default gap two calls are two single
        // clicks. A shorter gap could make the second press a double click.
        m_clock.advance(gap);
        form->HandleLButtonDown(50, 150);
        form->HandleLButtonUp(50, 150);
    }
    static void Type(CEscalateGump* form, std::u16string_view text) {
        // Each UTF-16 unit goes in as one key. Values such as 0xE024 are editing keys, so a text
        // typed this way must not contain them.
        for (char16_t c : text) form->HandleKey(c);
    }
    static std::int32_t WrappedHeight(const std::u16string& text, std::int32_t width) {
        std::int32_t w = 0, h = 0, third = 0;
        // Only the height is wanted; the other two results are dropped. Measuring here keeps the
        // expected places right whatever the font's row height is.
        UnicodeCalcInfoWrap(text.c_str(), width, w, h, third);
        return h;
    }
};

}  // namespace

TEST_F(EscalateGumpTest, ItOpensAtItsPlaceWithTheThumbTheTwoButtonsAndTheGrip) {
    CEscalateGump* form = Open();
    EXPECT_STREQ(form->m_debugName, "escalate gump");
    EXPECT_EQ(form->m_x, 170);
    EXPECT_EQ(form->m_y, 90);
    std::int32_t w = 0, h = 0;
    // The form is as wide as its background art, so the expected width is read from the art
    // instead of being written down.
    GetGumpArtSize(2080, w, h);
    EXPECT_EQ(form->m_width, w);
    EXPECT_EQ(form->m_height, 300);
    ASSERT_NE(form->m_thumb, nullptr);
    EXPECT_EQ(form->m_thumb->m_x, 256);
    std::vector<std::vector<std::int32_t>> buttons;
    for (CGump* c = form->m_firstChild; c != nullptr; c = c->m_next)
        if (c->IsButtonGump()) {
            auto* b = static_cast<CButtonGump*>(c);
            buttons.push_back({b->m_x, b->m_y, b->m_value, b->m_artHover});
        }
    // Sorted by x, so the comparison doesn't depend on the order in which the form adds its
    // children.
    std::sort(buttons.begin(), buttons.end());
    std::int32_t gw = 0, gh = 0;
    GetGumpArtSize(2094, gw, gh);
    // Each entry is x, y, value and hover art. The middle one is the grip: its value is 0 and it
    // ends 3 pixels above the form's bottom, so its y depends on the height of its art.
    EXPECT_EQ(buttons, (std::vector<std::vector<std::int32_t>>{
                           {65, 240, 21, 2076}, {137, 300 - gh - 3, 0, 2095}, {190, 240, 20, 2073}}));
    EXPECT_TRUE(form->IsEscalateGump() && form->IsClosable() && form->IsTransparent());
    EXPECT_EQ(Narrow(form->m_prompt), "Enter call escalation text to be passed to the GQ menu.");
}

TEST_F(EscalateGumpTest, SendingWritesTheCodeTheByteLengthAndTheUnitsLowByteFirst) {
    struct Case {
        std::u16string text;
        std::string hex;
    };
    // The packet's own length is in bytes 2 and 3, high byte first: 9 with no text, 9 + 4 = 13
    // (000D) for "Hi". The text's length is in bytes, not characters, so "Hi" gives 04. The
    // characters follow low byte first, as in AC20 for U+20AC.
    const Case cases[] = {
        {u"", "120009EF3134000000"},
        {u"Hi",
         "12000DEF31340000044800"
         "6900"},
        {u"\u20AC", "12000BEF3134000002AC20"},
    };
    for (const Case& c : cases) {
        ClearSent();
        // Sending closes the form, so each case needs a new one, and the old pointer must not be
        // used after the press.
        CEscalateGump* form = Open();
        // Sets the text directly, without focus or the key table, so only the packet is tested.
        form->m_text = c.text;
        form->HandleButtonPress(kEscalateSendId);
        EXPECT_EQ(SentHex(), c.hex);
        EXPECT_EQ(OpenForm(), nullptr);
    }
    ClearSent();
    CEscalateGump* form = Open();
    form->HandleButtonPress(kEscalateCancelId);
    EXPECT_EQ(OpenForm(), nullptr);
    EXPECT_EQ(SentHex(), "") << "cancel sends nothing";
}

TEST_F(EscalateGumpTest, TheKeyTable) {
    CEscalateGump* form = Open();
    // Keys are typed only once a click has given the form the focus.
    Click(form);
    ASSERT_TRUE(form->m_hasFocus);
    Type(form, u"abc");
    form->HandleKey(13);
    EXPECT_EQ(form->m_text, u"abc\r") << "Enter is a character and sends nothing";
    EXPECT_EQ(SentHex(), "");
    // Tab is swallowed: it neither adds a character nor moves text.
    form->HandleKey(9);
    EXPECT_EQ(form->m_text, u"abc\r");
    struct Step {
        std::int32_t key;
        std::u16string text;
        std::int32_t caret;
    };
    // Each step starts from the text and caret the one before it left. Home puts the caret at 0,
    // Delete takes the "a" after it, Right passes the "b" and Backspace removes it. A second
    // Backspace at 0 does nothing. "x" goes in at the caret, between "c" and the return. Down then
    // ends at 3 and Up at 0, where Left has no effect.
    const Step steps[] = {
        {0xE024, u"abc\r", 0}, {0xE02E, u"bc\r", 0}, {0xE027, u"bc\r", 1}, {8, u"c\r", 0},
        {8, u"c\r", 0},        {0xE023, u"c\r", 2},  {0xE025, u"c\r", 1},  {'x', u"cx\r", 2},
        {0xE028, u"cx\r", 3},  {0xE026, u"cx\r", 0}, {0xE025, u"cx\r", 0},
    };
    for (const Step& s : steps) {
        form->HandleKey(s.key);
        EXPECT_EQ(form->m_text, s.text) << "key " << s.key;
        EXPECT_EQ(form->m_caret, s.caret) << "key " << s.key;
    }
    // Escape must clear both the form's own flag and the manager's pointer, or keys would still be
    // sent to a form that shows no focus.
    form->HandleKey(27);
    EXPECT_FALSE(form->m_hasFocus);
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
}

TEST_F(EscalateGumpTest, The256thCharacterIsRefusedAndDeletingStillWorks) {
    CEscalateGump* form = Open();
    Click(form);
    Type(form, std::u16string(255, u'a'));
    ASSERT_EQ(form->m_text.size(), 255u);
    // A letter not in the text, so the search below shows it was refused and did not replace
    // another. Enter counts towards the limit as well.
    form->HandleKey('b');
    form->HandleKey(13);
    EXPECT_EQ(form->m_text.size(), 255u);
    EXPECT_EQ(form->m_text.find(u'b'), std::u16string::npos);
    form->HandleKey(8);
    // Delete removes the character after the caret, and at the end there is none, so Home comes
    // first. Backspace and Delete take 255 down to 253.
    form->HandleKey(0xE024);
    form->HandleKey(0xE02E);
    EXPECT_EQ(form->m_text.size(), 253u);
}

TEST_F(EscalateGumpTest, TypingAtTheEndKeepsTheLastRowAtTheBottomOfTheClip) {
    CEscalateGump* form = Open();
    Click(form);
    EXPECT_EQ(form->m_scroll, 0);
    // 40 times 5 is 200 characters, under the limit of 255, so every one is accepted and the text
    // is long enough to scroll.
    for (int i = 0; i < 40; ++i) Type(form, u"word ");
    ASSERT_GT(form->m_scroll, 0);
    EXPECT_EQ(form->m_keptScroll, form->m_scroll);
    const std::int32_t prompt = WrappedHeight(form->m_prompt, form->m_width - 160);
    const std::int32_t text = WrappedHeight(form->m_text, form->m_width - 90);
    // The text starts below the prompt, at 85 plus the prompt's height less the scroll. Its bottom
    // must meet the lower edge of the clip, 70 above the form's bottom. Prompt and text wrap at
    // different widths, so they are measured separately.
    EXPECT_EQ(85 + prompt - form->m_scroll + text, form->m_height - 70);
    EXPECT_EQ(form->m_thumb->Position(), form->m_thumb->Range()) << "the thumb at the end of its track";
    // Home goes to the top; End comes back to where the typing left the view.
    form->HandleKey(0xE024);
    EXPECT_EQ(form->m_scroll, 0);
    // Going Home leaves m_keptScroll as it was, and that is where End finds the place to return
    // to.
    form->HandleKey(0xE023);
    EXPECT_EQ(form->m_scroll, form->m_keptScroll);
}

TEST_F(EscalateGumpTest, TheCaretShowsOnlyWithTheFocusAndAText) {
    CEscalateGump* form = Open();
    Click(form);
    ASSERT_TRUE(form->m_hasFocus);
    // -1 means that no caret is drawn. An empty text has none even with the focus.
    EXPECT_EQ(form->m_caretX, -1) << "no caret on an empty text";
    Type(form, u"Hi");
    EXPECT_GE(form->m_caretX, 40);
    form->HandleKey(27);
    EXPECT_EQ(form->m_caretX, -1);
}

TEST_F(EscalateGumpTest, ClicksSwitchTheFocusAsTheFormsRulesSay) {
    CEscalateGump* form = Open();
    Click(form);
    EXPECT_TRUE(form->m_hasFocus);
    EXPECT_EQ(CGumpManager::focusGump, form);
    Click(form);
    EXPECT_FALSE(form->m_hasFocus) << "a click with the focus removes it";
    Click(form);
    EXPECT_TRUE(form->m_hasFocus);
    // Escape takes the focus but leaves the click state set. The next click therefore only resets
    // that state to 0, and it takes one more to get the focus back.
    form->HandleKey(27);
    Click(form);
    EXPECT_FALSE(form->m_hasFocus) << "after Escape the first click only clears the click state";
    EXPECT_EQ(form->m_clickState, 0);
    Click(form);
    EXPECT_TRUE(form->m_hasFocus);
}

TEST_F(EscalateGumpTest, ASecondPressWithinTheDoubleClickTimeCountsAcrossTheTickWrap) {
    // Starts 256 ms before the tick counter wraps. The second press comes at tick 0x80, a smaller
    // number than the first, and only an unsigned difference still gives 0x180 = 384 ms.
    m_clock.set(0xFFFFFF00u);
    CEscalateGump* form = Open();
    form->HandleLButtonDown(50, 150);
    EXPECT_EQ(form->m_clickState, 1);
    m_clock.advance(0x180);  // past the wrap, within the double-click time
    // Pressed again without a release between: the press itself is what counts as the second
    // click.
    form->HandleLButtonDown(50, 150);
    EXPECT_EQ(form->m_clickState, 2);
}

TEST_F(EscalateGumpTest, ARightClickKeepsTheForm) {
    CEscalateGump* form = Open();
    form->HandleRButtonDown(50, 150);
    form->HandleRButtonUp(50, 150);
    // The form is closable, yet the right click must leave this same form open.
    EXPECT_EQ(OpenForm(), form);
}

TEST_F(EscalateGumpTest, ResizingChangesOnlyTheHeightAndTheBottomControlsFollow) {
    CEscalateGump* form = Open();
    const std::int32_t width = form->m_width;
    const std::int32_t thumbMax = form->m_thumb->m_maxY;
    // The asked width is 50 more and must be ignored. The height grows by 100, and the end of the
    // thumb's track moves down by as much.
    form->Resize(width + 50, 400, 0);
    EXPECT_EQ(form->m_width, width);
    EXPECT_EQ(form->m_height, 400);
    EXPECT_EQ(form->m_thumb->m_maxY, thumbMax + 100);
    std::vector<std::int32_t> ys;
    for (CGump* c = form->m_firstChild; c != nullptr; c = c->m_next)
        if (c->IsButtonGump()) ys.push_back(c->m_y);
    std::sort(ys.begin(), ys.end());
    std::int32_t gw = 0, gh = 0;
    GetGumpArtSize(2094, gw, gh);
    // The two buttons move from 240 to 340 and the grip keeps its 3 pixels from the new bottom.
    EXPECT_EQ(ys, (std::vector<std::int32_t>{340, 340, 400 - gh - 3}));
    // The grip asks for a frame between 220 and the window's height less y less 20, width fixed.
    for (CGump* c = form->m_firstChild; c != nullptr; c = c->m_next)
        if (c->IsButtonGump() && static_cast<CButtonGump*>(c)->m_value == 0)
            static_cast<CButtonGump*>(c)->m_callback(*static_cast<CButtonGump*>(c));
    // The grip's callback makes a resize frame that captures the mouse, so the frame is found
    // through the capture.
    auto* frame = dynamic_cast<CResizeGump*>(MouseManager::Capture());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_minHeight, 220);
    EXPECT_EQ(frame->m_minWidth, width);
    EXPECT_EQ(frame->m_maxWidth, width);
    // 480 - 90 - 20 = 370: from the form's y of 90, the frame can't grow past 20 pixels above the
    // window's bottom.
    EXPECT_EQ(frame->m_maxHeight, 480 - 90 - 20);
    // Removed here so that it doesn't keep the mouse capture after the test.
    DeleteGump(frame);
}
