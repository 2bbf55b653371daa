// The wide edit list: rows that grow and shrink the list, scrolling, selection, and the keys
// and clicks of a row.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "shared/base/gumps/UnicodeEditList.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "support/DisplayFixture.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/GumpArt.h"

namespace {

constexpr std::int32_t kEnd = 0xE023, kLeft = 0xE025, kRight = 0xE027, kDelete = 0xE02E;

class UnicodeEditListTest : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        datagen::WriteSampleUnicodeFonts(m_install);
        datagen::WriteSampleGumpArt(m_install);
        CDHDCache::shutdown();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        HueManager::startup();
        CGumpManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        InstallUnicodeEditListHooks();
        // As the options window opens it, with its words and one empty row.
        m_list = std::make_unique<CUnicodeEditListGump>(122, 141, 2431, 80, 30).release();
        m_list->AddTo(nullptr);
        for (const char16_t* word : {u"darn", u"heck", u"drat"}) m_list->AddLine(word, 0);
        m_list->AddLine(u"", 0);
    }
    void TearDown() override {
        CGumpManager::shutdown();
        CGumpManager::Hooks().loseFocus = {};
        HueManager::shutdown();
        UnloadUnicodeFont();
        DisplayFixture::TearDown();
    }
    CUnicodeInputControlGump* Row(std::size_t i) const {
        auto it = m_list->Rows().begin();
        std::advance(it, static_cast<std::ptrdiff_t>(i));
        return *it;
    }
    std::vector<std::u16string> Words() const { return m_list->LineTexts(); }
    static void Type(CUnicodeInputControlGump& row, std::u16string_view text) {
        for (char16_t c : text) row.HandleKey(c);
    }

    CUnicodeEditListGump* m_list = nullptr;
};

TEST_F(UnicodeEditListTest, TheListHoldsItsWordsAndOneEmptyRowAndTypingIntoTheLastAppendsOne) {
    EXPECT_EQ(Words(), (std::vector<std::u16string>{u"darn", u"heck", u"drat", u""}));
    EXPECT_EQ(Row(0)->m_x, 10);
    EXPECT_EQ(Row(0)->m_y, 7);
    EXPECT_EQ(Row(3)->m_y, 7 + 3 * 29);
    EXPECT_EQ(m_list->m_width, 170);
    CUnicodeInputControlGump* last = Row(3);
    last->HandleLButtonDown(1, 5);
    EXPECT_EQ(CGumpManager::focusGump, last);
    EXPECT_EQ(m_list->Selected(), last);
    EXPECT_EQ(last->m_hue, 88);
    Type(*last, u"g");
    EXPECT_EQ(Words(), (std::vector<std::u16string>{u"darn", u"heck", u"drat", u"g", u""}));
    Type(*last, u"osh");
    EXPECT_EQ(m_list->Rows().size(), 5u);  // only the first character appends
    // The caret is drawn while the row holds the focus, in colour 1 of hue 902.
    const auto& px = last->m_frames[0]->pixels;
    EXPECT_GT(std::count(px.begin(), px.end(), HueColor(901, 1)), 0);
    EXPECT_GT(std::count(px.begin(), px.end(), HueColor(87, 1)), 0);
}

TEST_F(UnicodeEditListTest, EmptyingAMiddleRowRemovesItAndPutsTheCaretAtTheEndOfTheRowAbove) {
    CUnicodeInputControlGump* middle = Row(1);
    middle->HandleLButtonDown(100, 5);
    middle->HandleKey(kEnd);
    for (int i = 0; i < 4; ++i) middle->HandleKey(8);  // the row goes with its last character
    EXPECT_EQ(Words(), (std::vector<std::u16string>{u"darn", u"drat", u""}));
    EXPECT_EQ(CGumpManager::focusGump, Row(0));
    EXPECT_EQ(Row(0)->m_caretIndex, 4);
    EXPECT_EQ(Row(1)->m_y, 7 + 29);
    // The first row emptied hands the focus to the next one.
    Row(0)->HandleLButtonDown(100, 5);
    Row(0)->HandleKey(kEnd);
    for (int i = 0; i < 4; ++i) Row(0)->HandleKey(8);
    EXPECT_EQ(Words(), (std::vector<std::u16string>{u"drat", u""}));
    EXPECT_EQ(CGumpManager::focusGump, Row(0));
}

TEST_F(UnicodeEditListTest, EightyRowsAtMostAndHiddenRowsScroll) {
    for (int i = 0; i < 100; ++i)
        m_list->AddLine(u"w" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)), i);
    EXPECT_EQ(m_list->Rows().size(), 80u);
    Type(*m_list->Rows().back(), u"x");
    EXPECT_EQ(m_list->Rows().size(), 80u);
    EXPECT_EQ(m_list->ScrollDownButton()->m_visible, 1);
    EXPECT_EQ(m_list->ScrollUpButton()->m_visible, 0);
    EXPECT_EQ(Row(8)->m_visible, 0);  // 7 + 8 * 29 + 29 passes 240
    m_list->ScrollDown();
    EXPECT_EQ(m_list->FirstShownIndex(), 1);
    EXPECT_EQ(Row(0)->m_visible, 0);
    EXPECT_EQ(Row(8)->m_visible, 1);
    EXPECT_EQ(m_list->ScrollUpButton()->m_visible, 1);
    m_list->ScrollUp();
    EXPECT_EQ(m_list->FirstShownIndex(), 0);
    EXPECT_EQ(m_list->ScrollUpButton()->m_visible, 0);
    // Tab walks down and scrolls at the bottom.
    Row(7)->HandleLButtonDown(1, 5);
    Row(7)->HandleKey(9);
    EXPECT_EQ(CGumpManager::focusGump, Row(8));
    EXPECT_EQ(m_list->FirstShownIndex(), 1);
}

TEST_F(UnicodeEditListTest, TheKeysOfARow) {
    CUnicodeInputControlGump* row = Row(0);
    row->HandleLButtonDown(0, 5);  // left of the text: the first shown character
    EXPECT_EQ(row->m_caretIndex, 0);
    // Backspace at 0 removes nothing but still tells the list (which keeps the row).
    row->HandleKey(8);
    EXPECT_EQ(row->Text(), u"darn");
    row->HandleKey(kDelete);
    EXPECT_EQ(row->Text(), u"arn");
    row->HandleKey(kRight);
    Type(*row, u"X");
    EXPECT_EQ(row->Text(), u"aXrn");
    // A glyph the font lacks, and typing at the maximum length, do nothing.
    UnicodeSetFont(1);
    ASSERT_FALSE(UnicodeHasGlyph(0x0001));
    row->HandleKey(0x0001);
    EXPECT_EQ(row->Text(), u"aXrn");
    Type(*row, std::u16string(40, u'z'));
    EXPECT_EQ(row->Text().size(), 30u);
    // Left at the first shown character scrolls back by 8.
    row->HandleKey(kEnd);
    ASSERT_GT(row->m_firstShownChar, 8);
    const std::int32_t first = row->m_firstShownChar;
    while (row->m_caretIndex > first) row->HandleKey(kLeft);
    row->HandleKey(kLeft);
    EXPECT_EQ(row->m_firstShownChar, first - 8);
}

TEST_F(UnicodeEditListTest, StoredLinesKeepTheirLengthAndAsciiBytesWidenWithTheirSign) {
    m_list->AddLine(std::u16string(50, u'q'), 7);
    EXPECT_EQ(m_list->Rows().back()->Text().size(), 50u);  // stored words are not cut to 30
    m_list->AddLine(std::u16string(300, u'q'), 0);
    EXPECT_EQ(m_list->Rows().back()->Text().size(), 181u);
    m_list->AddLineAscii(std::string(1023, 'a'), 0);
    EXPECT_EQ(m_list->Rows().back()->Text().size(), 181u);
    m_list->AddLineAscii("\xE9t\xE9", 0);
    EXPECT_EQ(m_list->Rows().back()->Text(), (std::u16string{char16_t(0xFFE9), u't', char16_t(0xFFE9)}));
    // Losing the focus gives the selected row its hue back.
    Row(0)->HandleLButtonDown(1, 5);
    EXPECT_EQ(Row(0)->m_hue, 88);
    CGumpManager::KillFocus();
    EXPECT_EQ(Row(0)->m_hue, 902);
    EXPECT_EQ(m_list->Selected(), nullptr);
}

}  // namespace
