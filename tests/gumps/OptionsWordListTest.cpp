// The options window's profanity list as the wide edit list: opened under its caption, filled
// with the stored words and a blank row, typed into, saved and reset by the page's defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/base/gumps/UnicodeEditList.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/ui/MacroManager.h"
#include "shared/base/ui/OptionsGump.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/OptionsSection.h"
#include "ui/GumpFixture.h"

namespace {

// Stands in for the stored profanity list: the window reads its words from m_stored and hands them
// back to m_saved through the FilterLists hooks, so a test can compare what went in with what came
// out.
class OptionsWordListTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        datagen::WriteSampleUnicodeFonts(m_install);
        HueManager::startup();
        // The macro list outlives a single test, so it is emptied here and again in TearDown.
        TheMacros().FreeMacros();
        InstallUnicodeEditListHooks();
        FilterLists().obsceneWords = [this] { return m_stored; };
        FilterLists().saveObsceneWords = [this](std::vector<std::u16string> words) {
            m_saved = std::move(words);
            ++m_saves;
        };
    }
    void TearDown() override {
        // The windows go first, while the hooks and fonts they were built with are still in place.
        CGumpManager::shutdown();
        // The two hooks capture this fixture, so they must be dropped before it is destroyed.
        FilterLists() = {};
        GumpFactoryTable().wideEditList = nullptr;
        CGumpManager::Hooks().loseFocus = {};
        TheMacros().FreeMacros();
        HueManager::shutdown();
        UnloadUnicodeFont();
        GumpFixture::TearDown();
    }
    OptionsGump& Open() {
        const std::vector<std::u16string> strings = datagen::SampleOptionsSection();
        auto options = std::make_unique<OptionsGump>(
            ParseOptionsSection([&strings](std::int32_t n) -> const std::u16string* {
                // The pointers handed out lead into the local strings, which live until Open
                // returns; an index outside the section yields null.
                return n >= 0 && static_cast<std::size_t>(n) < strings.size() ? &strings[n] : nullptr;
            }));
        OptionsGump* raw = options.release();
        // The unique_ptr has already given the window up, so it outlives this function and stays
        // open until CGumpManager::shutdown.
        raw->AddTo(nullptr);
        return *raw;
    }
    static CUnicodeEditListGump& Words(OptionsGump& options) {
        auto* list = dynamic_cast<CUnicodeEditListGump*>(options.wordList());
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // m_saved starts with a word no test stores, so saving an empty list can be told from not
    // saving.
    std::vector<std::u16string> m_stored, m_saved{u"stale"};
    int m_saves = 0;
};

TEST_F(OptionsWordListTest, TheListIsTheWideEditListAndSavesItsWords) {
    const std::u16string wide = u"d\u00E4mn\u4E00\xD800";  // a lone surrogate comes back too
    m_stored = {u"drat", wide};
    OptionsGump& options = Open();
    CUnicodeEditListGump& words = Words(options);
    EXPECT_EQ(words.m_x, 122);
    EXPECT_EQ(words.m_y, 141);
    EXPECT_EQ(words.LineTexts(), (std::vector<std::u16string>{u"drat", wide, u""})) << "a blank row last";
    EXPECT_NE(words.m_page, OptionsGump::kFiltersPage) << "hidden under its caption at first";
    options.SetPage(OptionsGump::kFiltersPage);
    options.HandleButtonPress(static_cast<int>(OptionsButton::ShowProfanityList));
    EXPECT_EQ(words.m_page, OptionsGump::kFiltersPage);

    // Typing into the blank row appends another; a stored word longer than a slot is cut on saving.
    CUnicodeInputControlGump* blank = words.Rows().back();
    blank->HandleLButtonDown(2, 2);
    blank->HandleLButtonUp(2, 2);
    for (char16_t c : std::u16string(u"gosh")) blank->HandleKey(c);
    // Four rows: the two stored words, the row now holding "gosh" and the new blank one.
    EXPECT_EQ(words.LineTexts().size(), 4u);
    words.Rows().front()->SetText(std::u16string(35, u'x'));
    options.HandleButtonPress(static_cast<int>(OptionsButton::Apply));
    // The 35 letters come back as 29, and the trailing blank row is left out, so four rows give
    // three words.
    EXPECT_EQ(m_saved, (std::vector<std::u16string>{std::u16string(29, u'x'), wide, u"gosh"}));

    // The page's defaults leave one blank row: nothing is saved.
    options.HandleButtonPress(static_cast<int>(OptionsButton::Defaults));
    EXPECT_EQ(words.LineTexts(), std::vector<std::u16string>{u""});
    options.HandleButtonPress(static_cast<int>(OptionsButton::Apply));
    EXPECT_TRUE(m_saved.empty());
}

TEST_F(OptionsWordListTest, EightyWordsFillTheListAndTheLastIsKept) {
    // After 26 words the letters start again, so "wA" occurs at 0, 26, 52 and 78. The comparison
    // below therefore also proves that duplicates and their order survive.
    for (int i = 0; i < 80; ++i)
        m_stored.push_back(u"w" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
    OptionsGump& options = Open();
    EXPECT_EQ(Words(options).Rows().size(), 80u) << "no room for the blank row";
    options.HandleButtonPress(static_cast<int>(OptionsButton::Apply));
    EXPECT_EQ(m_saved, m_stored);
}

TEST_F(OptionsWordListTest, WithoutTheListTheStoredWordsAreNotOverwritten) {
    // This has to happen before Open, which builds the window. Without a list, Apply must leave
    // the save hook alone, or an empty list would replace "drat".
    GumpFactoryTable().wideEditList = nullptr;
    m_stored = {u"drat"};
    OptionsGump& options = Open();
    EXPECT_EQ(options.wordList(), nullptr);
    options.HandleButtonPress(static_cast<int>(OptionsButton::Apply));
    EXPECT_EQ(m_saves, 0);
}

}  // namespace
