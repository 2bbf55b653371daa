// The profile window: its layout and frames, editing one's own profile (and never another's),
// the key table and its limit, the update sent on closing only for a changed own profile, the
// two presses that restore the icon, scrolling and resizing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "shared/base/gumps/ProfileGump.h"
#include "shared/base/gumps/ResizeGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/CButtonGump.h"
#include "support/PacketRecorder.h"
#include "support/datagen/FontsUnicode.h"
#include "ui/GumpFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::HexBytes;

// The serial decides whose profile a window shows; kOwn comes back as 00000042 in the update
// packet below.
constexpr std::uint32_t kOwn = 0x00000042, kOther = 0x00000077;

// The sizes and colours here are what the tests measure. The 280 pixel pieces give the window its
// width and 2516 gives the icon its 30 x 24. Pieces 92 to 97 are each filled with 0x1000 plus
// their number, so a test can tell from a frame's pixels which of them was drawn.
std::vector<datagen::Item> ProfileArts() {
    std::vector<datagen::Item> arts;
    arts.push_back(datagen::GumpArtItem(2080, datagen::PanelShape(280, 40, 0x2108)));
    for (std::int32_t n = 2081; n <= 2083; ++n)
        arts.push_back(datagen::GumpArtItem(n, datagen::SolidShape(280, 30, static_cast<std::uint16_t>(n))));
    arts.push_back(datagen::GumpArtItem(2084, datagen::PanelShape(280, 40, 0x2109)));
    arts.push_back(datagen::GumpArtItem(2093, datagen::ButtonShape(16, 16, 0x7C00)));
    arts.push_back(datagen::GumpArtItem(2094, datagen::ButtonShape(16, 16, 0x03E0)));
    arts.push_back(datagen::GumpArtItem(2095, datagen::ButtonShape(16, 16, 0x001F)));
    arts.push_back(datagen::GumpArtItem(2516, datagen::PanelShape(30, 24, 0x4210)));
    arts.push_back(datagen::GumpArtItem(31, datagen::ButtonShape(14, 16, 0x5555)));
    for (std::int32_t n = 92; n <= 97; ++n)
        arts.push_back(
            datagen::GumpArtItem(n, datagen::SolidShape(12, 20, static_cast<std::uint16_t>(0x1000 + n))));
    return arts;
}

// Windows made here belong to the gump manager: a test deletes one when closing is what it
// examines, and leaves the others to TearDown. What a window sends piles up in m_client, where
// Sent() reads it.
class ProfileGumpTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        UseGumpArt(ProfileArts());
        UnicodeUseFontData(1, datagen::SampleUnicodeFontFile());
        UnicodeSetFont(1);
        // Time stands still unless a test advances this clock, so nothing depends on how fast the
        // tests run.
        plat::installClock(&m_clock);
        InstallResizeGumpHooks();
        Connections::shutdown();
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
    }
    void TearDown() override {
        // The windows go first, while the connection, the clock and the font are still in place
        // for them.
        CGumpManager::shutdown();
        Connections::shutdown();
        plat::installClock(nullptr);
        UnloadUnicodeFont();
        GumpFixture::TearDown();
    }
    // The own flag also picks the serial, so the two cannot disagree.
    CProfileGump* Open(bool own, std::u16string profile = u"Brave and bold",
                       std::u16string fixed = u"Joined") {
        return CreateGump<CProfileGump>(nullptr, "Lord Tester", fixed, profile, own, own ? kOwn : kOther);
    }
    // The press and the release are at the same point, inside the 280 x 300 window, so this is a
    // click and not a drag.
    static void Click(CProfileGump* p) {
        p->HandleLButtonDown(50, 150);
        p->HandleLButtonUp(50, 150);
    }
    // Everything sent so far in the test, as hex. The fixture holds its own reference to the
    // socket, so this works even after the current connection has been dropped.
    std::string Sent() const { return HexBytes(m_client->SendBuffer()); }

    plat::ManualClock m_clock{1000};
    std::shared_ptr<CClientSock> m_client;
};

TEST_F(ProfileGumpTest, ItOpensAtItsPlaceWithTheArtWidthItsChildrenAndTheIcon) {
    CProfileGump* p = Open(false);
    EXPECT_EQ(p->m_x, 170);
    EXPECT_EQ(p->m_y, 90);
    EXPECT_EQ(p->m_width, 280);
    EXPECT_EQ(p->m_height, 300);
    EXPECT_EQ(p->m_minimizedWidth, 30);
    EXPECT_EQ(p->m_minimizedHeight, 24);
    EXPECT_STREQ(p->m_debugName, "profile gump");
    ASSERT_NE(p->m_thumb, nullptr);
    EXPECT_EQ(p->m_thumb->m_x, 256);
    EXPECT_EQ(p->m_thumb->m_y, 72);
    std::vector<std::pair<std::int32_t, std::int32_t>> buttons;
    for (CGump* c = p->m_firstChild; c != nullptr; c = c->m_next)
        if (c->IsButtonGump()) buttons.emplace_back(c->m_x, c->m_y);
    // Sorted, so the check does not depend on the order in which the children are linked. The
    // lower button is 16 high and sits 3 above the bottom edge: 300 - 16 - 3 = 281.
    std::sort(buttons.begin(), buttons.end());
    EXPECT_EQ(buttons, (std::vector<std::pair<std::int32_t, std::int32_t>>{{137, 0}, {137, 300 - 16 - 3}}));
    // Six is the length of "Joined", so the caret stands at its end.
    EXPECT_EQ(p->m_caret, 6);  // the fixed text is what another's window points at
    EXPECT_TRUE(p->IsProfileGump());
    EXPECT_TRUE(p->IsClosable());
    EXPECT_EQ(FindProfileGump(kOther), p);
}

// The click does not start editing, and without editing the key leaves the text alone. The text is
// then the same as the one received, so closing has nothing to report.
TEST_F(ProfileGumpTest, AnothersProfileNeverEditsAndClosingItSendsNothing) {
    CProfileGump* p = Open(false);
    Click(p);
    EXPECT_FALSE(p->m_editing);
    p->HandleKey('x');
    EXPECT_EQ(p->m_profileText, u"Brave and bold");
    DeleteGump(p);
    EXPECT_EQ(Sent(), "");
}

// The click leaves the caret after "Hi", so '!' is added at the end; home moves it to 0 and 'O'
// goes in front. Deleting the window is what sends the update, and its length 12 + 8 = 20 shows as
// 0014.
TEST_F(ProfileGumpTest, TheOwnProfileEditsOnAPressAndSendsTheChangedTextOnClosing) {
    CProfileGump* p = Open(true, u"Hi");
    Click(p);
    EXPECT_TRUE(p->m_editing);
    EXPECT_EQ(CGumpManager::focusGump, p);
    p->HandleKey('!');
    p->HandleKey(0xE024);  // home
    p->HandleKey('O');
    EXPECT_EQ(p->m_profileText, u"OHi!");
    DeleteGump(p);
    // B8 | 12 + 2 * 4 | 1 | serial | 1 | 4 | the units, big-endian
    EXPECT_EQ(Sent(),
              "B80014010000004200010004004F00480069"
              "0021");
}

// The decision rests on comparing the text with the one received, not on whether keys were
// pressed: 'x' followed by backspace (8) brings "Hi" back and counts as no change.
TEST_F(ProfileGumpTest, AnOwnProfileUnchangedOrChangedBackSendsNothing) {
    DeleteGump(Open(true));
    CProfileGump* p = Open(true, u"Hi");
    Click(p);
    p->HandleKey('x');
    p->HandleKey(8);
    EXPECT_EQ(p->m_profileText, u"Hi");
    DeleteGump(p);
    EXPECT_EQ(Sent(), "");
}

// The text has changed here, so an update would be due. With the current connection gone, closing
// has to skip it without failing.
TEST_F(ProfileGumpTest, WithoutAConnectionNothingIsSent) {
    CProfileGump* p = Open(true, u"Hi");
    Click(p);
    p->HandleKey('x');
    Connections::CurrentConnection().reset();
    DeleteGump(p);
    EXPECT_EQ(Sent(), "");
}

// Each row opens its own window on "abc", puts the caret in place, sends one key and checks the
// text, the caret and whether a redraw followed. Backspace at caret 2, for example, removes 'b'
// and leaves "ac" with the caret at 1. Keys that can do nothing, such as left at 0 or delete at
// the end, must not cause a redraw.
TEST_F(ProfileGumpTest, TheKeyTable) {
    struct Case {
        const char* name;
        std::int32_t caret;
        std::int32_t key;
        std::u16string text;
        std::int32_t caretAfter;
        bool redraws;
    };
    const std::vector<Case> cases{
        {"backspace at 0", 0, 8, u"abc", 0, false},
        {"backspace", 2, 8, u"ac", 1, true},
        {"delete at the end", 3, 0xE02E, u"abc", 3, false},
        {"delete", 0, 0xE02E, u"bc", 0, true},
        {"tab", 1, 9, u"abc", 1, false},
        {"end", 0, 0xE023, u"abc", 3, true},
        {"down", 0, 0xE028, u"abc", 3, true},
        {"home", 2, 0xE024, u"abc", 0, true},
        {"up", 2, 0xE026, u"abc", 0, true},
        {"left at 0", 0, 0xE025, u"abc", 0, false},
        {"right at the end", 3, 0xE027, u"abc", 3, false},
        {"right", 1, 0xE027, u"abc", 2, true},
        {"enter", 1, 13, u"a\rbc", 2, true},
        {"a letter", 3, 'd', u"abcd", 4, true},
        {"a character without a glyph", 1, 0xE000 + 0x70, u"abc", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProfileGump* p = Open(true, u"abc");
        Click(p);
        // Set directly, so the row does not depend on where the click put the caret.
        p->m_caret = c.caret;
        // Taken after the click, so that redraws made by opening and clicking are not counted for
        // the key.
        const std::int32_t before = p->m_redraws;
        p->HandleKey(c.key);
        EXPECT_EQ(p->m_profileText, c.text);
        EXPECT_EQ(p->m_caret, c.caretAfter);
        EXPECT_EQ(p->m_redraws > before, c.redraws);
        p->m_profileTextReceived = p->m_profileText;  // nothing to send
        DeleteGump(p);
    }
}

TEST_F(ProfileGumpTest, TypingStopsAt511UnitsAndTheEndStaysInView) {
    CProfileGump* p = Open(true, u"");
    Click(p);
    // Every seventh key is a space, which gives the text places to break between words. Of the 600
    // keys the first 511 are taken and the remaining 89 change nothing.
    for (int i = 0; i < 600; ++i) p->HandleKey(i % 7 == 6 ? ' ' : 'w');
    EXPECT_EQ(p->m_profileText.size(), kProfileTypedMax);
    EXPECT_EQ(p->m_caret, 511);
    // A scroll above 0 shows that the view followed the caret down, and it must still lie within
    // the range.
    EXPECT_GT(p->m_scroll, 0);
    EXPECT_GE(p->m_scrollRange, p->m_scroll);
}

// Escape (27) must both end the editing and give up the keyboard focus.
TEST_F(ProfileGumpTest, EscapeEndsEditingThroughTheLostFocus) {
    CProfileGump* p = Open(true);
    Click(p);
    ASSERT_TRUE(p->m_editing);
    p->HandleKey(27);
    EXPECT_FALSE(p->m_editing);
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
}

// The gaps run from no time at all to one that carries the clock past what 32 bits can count. The
// second press must restore the window after each of them, so no double-click time may be
// involved.
TEST_F(ProfileGumpTest, TwoPressesRestoreTheIconWhateverTheTimeBetween) {
    for (const std::uint32_t gap : {0u, 1u, 3600000u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(gap);
        CProfileGump* p = Open(false);
        p->Minimize();
        ASSERT_TRUE(p->m_minimized);
        // The icon is 30 x 24, so (29, 23) is its last pixel and x = 30 is already outside.
        EXPECT_TRUE(p->HitTest(29, 23));
        EXPECT_FALSE(p->HitTest(30, 23));
        p->HandleLButtonDown(2, 2);
        p->HandleLButtonUp(2, 2);
        // One press alone must leave the icon as it is.
        EXPECT_TRUE(p->m_minimized);
        m_clock.advance(gap);
        p->HandleLButtonDown(2, 2);
        p->HandleLButtonUp(2, 2);
        EXPECT_FALSE(p->m_minimized);
        DeleteGump(p);
    }
}

TEST_F(ProfileGumpTest, AnEmptyFixedTextDrawsNoLowerBar) {
    // Counts the pixels of one colour in the window's first frame; each comparison adds 0 or 1.
    auto countBarPixels = [](CProfileGump* p, std::uint16_t colour) {
        int n = 0;
        for (std::uint16_t px : p->m_frames[0]->pixels) n += px == colour;
        return n;
    };
    CProfileGump* with = Open(false, u"x", u"Fixed");
    CProfileGump* without = Open(false, u"x", u"");
    // Piece 95 belongs to the lower bar and 92 to the upper one. The last check makes sure that
    // the window without a fixed text has still drawn its upper bar, so a blank frame would not
    // pass.
    EXPECT_GT(countBarPixels(with, 0x1000 + 95), 0);
    EXPECT_EQ(countBarPixels(without, 0x1000 + 95), 0);
    EXPECT_GT(countBarPixels(without, 0x1000 + 92), 0);
}

TEST_F(ProfileGumpTest, AResizeThatLeavesLessToScrollCutsTheScroll) {
    std::u16string longText;
    for (int i = 0; i < 60; ++i) longText += u"many words ";
    CProfileGump* p = Open(false, longText);
    ASSERT_GT(p->m_scrollRange, 0);
    // Position 100 of 100 is the very end, where a shrinking range would leave the scroll too far
    // down if it were not cut.
    p->HandleScroll(100, 100, nullptr);
    EXPECT_EQ(p->m_scroll, p->m_scrollRange);
    const std::int32_t thumbEnd = p->m_thumb->m_maxY;
    // The height goes from 300 to 700, so the thumb's track must grow by the same 400. The taller
    // window shows more lines, and the range gets smaller.
    p->Resize(p->m_width, 700, 0);
    EXPECT_EQ(p->m_thumb->m_maxY, thumbEnd + 400);
    EXPECT_LE(p->m_scroll, p->m_scrollRange);
    // A short text without a fixed part fits in the window, so there is nothing to scroll.
    CProfileGump* small = Open(false, u"short", u"");
    EXPECT_EQ(small->m_scrollRange, 0);
}

// With the window's top at 460 only 20 pixels are left below it, less than the minimum height of
// 220. The maximum is then raised to the minimum instead of falling under it. The width is fixed
// by giving both its limits the present width.
TEST_F(ProfileGumpTest, TheGripAsksForAFrameNoLowerThanTheMinimum) {
    CProfileGump* p = Open(false);
    p->m_y = 460;  // low on a 480-pixel screen
    OpenScrollResizeGump(*p);
    auto* frame = dynamic_cast<CResizeGump*>(MouseManager::Capture());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_minHeight, 220);
    EXPECT_EQ(frame->m_maxHeight, 220);
    EXPECT_EQ(frame->m_minWidth, p->m_width);
    EXPECT_EQ(frame->m_maxWidth, p->m_width);
    // The frame outlives the window it resizes, so deleting the window must clear the frame's
    // target; otherwise the frame would keep a pointer to a deleted gump.
    DeleteGump(p);
    EXPECT_EQ(frame->Target(), nullptr);
}

// One byte of id, two of length, a zero byte and four of serial make the eight.
TEST_F(ProfileGumpTest, TheRequestIsEightBytes) {
    auto packet = BuildProfileRequestPacket(0x01020304);
    ASSERT_TRUE(packet);
    EXPECT_EQ(HexBytes(packet->bytes()),
              "B8000800"
              "01020304");
}

}  // namespace
