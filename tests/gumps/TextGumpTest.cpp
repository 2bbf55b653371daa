// The journal window: following the newest line until scrolled, the lock and its release,
// an empty journal, few lines from the top, the oldest line dropped while shown, paging to the
// pressed point, the thumb at the end of its track, and the kind queries and kind 7.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "shared/base/gumps/TextGump.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/GumpFactory.h"
#include "ui/TextFixture.h"

namespace {

// Checks the journal window against positions worked out from the lines it shows. Each test opens
// the window through the gump manager as kind 7, feeds lines through TextManager and then calls
// the window's scroll, press or resize handlers directly. The lines belong to TextManager, so the
// window's first line is a pointer into that list and is compared by address. SetUp needs the art
// and the registered factory before a window can open, and TearDown shuts the gumps down before it
// clears the hooks and the factory entry.
class TextGumpTest : public TextFixture {
protected:
    void SetUp() override {
        TextFixture::SetUp();
        UseGumpArt({datagen::GumpArtItem(2080, datagen::PanelShape(270, 40, 0x2108)),
                    datagen::GumpArtItem(2094, datagen::ButtonShape(16, 16, 0x03E0)),
                    datagen::GumpArtItem(2096, datagen::PanelShape(30, 24, 0x0596)),
                    datagen::GumpArtItem(31, datagen::ButtonShape(14, 16, 0x5555))});
        RegisterCommunityWindows();
    }
    void TearDown() override {
        CGumpManager::shutdown();
        // The hooks and the factory entry are global, so they are cleared here to keep this
        // window's callbacks out of the next test.
        TextManager::WindowHooks() = JournalWindowHooks{};
        GumpFactoryTable().journal = nullptr;
        TextFixture::TearDown();
    }
    static CTextGump* Open() {
        // The cast gives null both when nothing opened and when kind 7 made some other gump.
        return dynamic_cast<CTextGump*>(CGumpManager::OpenGump(nullptr, 7, nullptr, false, false));
    }
    static void Add(int count, int from = 0) {
        for (int i = from; i < from + count; ++i)
            TextManager::AddText(("line " + std::to_string(i)).c_str(), 5);
    }
    // Where the newest line ends, one past its last row.
    static std::int32_t NewestEnd(const CTextGump& j) {
        // Starts above the text area by the part of the first line that is scrolled off, then adds
        // the heights from that line to the newest. With an offset of 5 and three lines of 12
        // pixels left, the result is top + 31.
        std::int32_t y = j.m_text.top - j.m_firstLineOffset;
        bool on = false;
        for (const JournalLine& line : TextManager::Lines()) {
            on = on || &line == j.m_firstLine;
            if (on) y += j.LineHeight(line);
        }
        return y;
    }
    static bool Locked(CTextGump& j) { return j.ScrollLocked(); }
};

TEST_F(TextGumpTest, KindSevenMakesTheJournalWindow) {
    CTextGump* j = Open();
    ASSERT_NE(j, nullptr);
    EXPECT_STREQ(j->m_debugName, "text gump");
    EXPECT_TRUE(j->IsTextGump());
    EXPECT_TRUE(j->IsTransparent());
    EXPECT_TRUE(j->IsClosable());
    EXPECT_EQ(j->m_width, 272);
    EXPECT_EQ(j->m_text.right, 272 - 49);
    // The lower margin stays at 78 pixels whatever the height: 222 at the opening height of 300,
    // and 322 after the resize to 400 further down.
    EXPECT_EQ(j->m_text.bottom, 300 - 78);
}

TEST_F(TextGumpTest, AnEmptyJournalDrawsOnlyItsBackgroundAndScrollingOnlyLocks) {
    CTextGump* j = Open();
    EXPECT_EQ(j->m_firstLine, nullptr);
    j->ScrollDown();
    j->ScrollUp();
    // Half way along the track has no line to point to here, so the first line must stay null and
    // the thumb must return to its start.
    j->HandleScroll(50, 100, j->m_thumb);
    EXPECT_EQ(j->m_firstLine, nullptr);
    EXPECT_TRUE(Locked(*j));
    EXPECT_EQ(j->m_thumb->m_y, j->m_thumb->m_minY);
}

TEST_F(TextGumpTest, FewLinesStartAtTheTopAndManyEndThreePixelsAboveTheBottom) {
    CTextGump* j = Open();
    Add(2);
    EXPECT_EQ(j->m_firstLine, &TextManager::Lines().front());
    EXPECT_EQ(j->m_firstLineOffset, 0);
    // Numbering goes on from 2, which makes 62 lines, more than the 222-pixel-high window can
    // show.
    Add(60, 2);
    EXPECT_NE(j->m_firstLine, &TextManager::Lines().front());
    EXPECT_EQ(NewestEnd(*j), j->m_text.bottom - 3);
}

TEST_F(TextGumpTest, ALockedWindowStaysAndReleasingTheLockJumpsToTheNewest) {
    CTextGump* j = Open();
    Add(60);
    j->ScrollUp();
    ASSERT_TRUE(Locked(*j));
    // Kept to compare by address. The 63 lines of this test stay under the 100 at which the oldest
    // is dropped, so this entry remains in the list.
    const JournalLine* kept = j->m_firstLine;
    const std::int32_t offset = j->m_firstLineOffset;
    Add(3, 60);
    EXPECT_EQ(j->m_firstLine, kept);
    EXPECT_EQ(j->m_firstLineOffset, offset);
    j->m_scrollLock->m_currentFrame = 0;  // the toggle released
    j->ToggleScrollLock();
    // Releasing the lock moves the window at once, without waiting for another line.
    EXPECT_EQ(NewestEnd(*j), j->m_text.bottom - 3);
    Add(1, 63);
    EXPECT_EQ(NewestEnd(*j), j->m_text.bottom - 3);
}

TEST_F(TextGumpTest, DroppingTheShownOldestLineMovesTheWindowToTheNext) {
    CTextGump* j = Open();
    Add(100);
    j->HandleScroll(0, 100, j->m_thumb);
    ASSERT_EQ(j->m_firstLine, &TextManager::Lines().front());
    const JournalLine* second = &*std::next(TextManager::Lines().begin());
    Add(1, 100);
    EXPECT_EQ(j->m_firstLine, second);
    EXPECT_EQ(j->m_firstLineOffset, 0);
}

TEST_F(TextGumpTest, TheThumbAtTheEndLeavesTheLastRowOfTheNewestLineAtTheTop) {
    CTextGump* j = Open();
    Add(40);
    j->HandleScroll(100, 100, j->m_thumb);
    EXPECT_EQ(j->m_firstLine, &TextManager::Lines().back());
    EXPECT_EQ(j->m_firstLineOffset, j->LineHeight(TextManager::Lines().back()) - 1);
}

TEST_F(TextGumpTest, PagingBelowTheThumbStopsAtThePressedPoint) {
    CTextGump* j = Open();
    Add(100);
    j->HandleScroll(0, 100, j->m_thumb);
    // The text ends 49 pixels from the right edge, so 30 from the edge lies in the scroll column,
    // below the thumb that was just sent to the top.
    const std::int32_t x = j->m_width - 30, y = j->m_text.top + 60;
    j->HandleLButtonDown(x, y);
    for (int tick = 0; tick < 40; ++tick) j->HandleMouseTick();
    // Both button shapes in the test art are 16 high, so 8 is half a thumb: its middle may reach
    // the pressed point but not pass it.
    EXPECT_LE(j->m_thumb->m_y, y - 8);
    EXPECT_GT(j->m_thumb->m_y, j->m_thumb->m_minY);
    EXPECT_NE(j->m_firstLine, &TextManager::Lines().back());
    j->HandleLButtonUp(x, y);
}

TEST_F(TextGumpTest, ResizingKeepsFollowingTheNewestLine) {
    CTextGump* j = Open();
    Add(60);
    j->Resize(j->m_width, 400, 0);
    EXPECT_EQ(j->m_text.bottom, 400 - 78);
    EXPECT_EQ(NewestEnd(*j), j->m_text.bottom - 3);
    // The lock button keeps its distance from the lower edge, going from 232 to 332 as the window
    // grows by 100.
    EXPECT_EQ(j->m_scrollLock->m_y, 300 - 16 - 52 + 100);
}

}  // namespace
