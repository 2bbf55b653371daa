// The options window: its size and place, tabs by their opaque pixels, items shown within the
// page and scrolled, clicks and drags reaching the items, defaults, the macro page's working
// copy, and applying.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Event.h"
#include "resources/LogCapture.h"
#include "shared/base/foundation/CUnicodeString.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigOptions.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/SettingsFile.h"
#include "shared/base/ui/EditList.h"
#include "shared/base/ui/GumpManagerService.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/MacroManager.h"
#include "shared/base/ui/OptionsGump.h"
#include "shared/base/ui/ToggleControl.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/OptionsSection.h"
#include "support/harness/Png.h"
#include "ui/GumpFixture.h"

namespace {

OptionsSection SectionOf(const std::vector<std::u16string>& strings) {
    return ParseOptionsSection([&strings](std::int32_t n) -> const std::u16string* {
        return n >= 0 && static_cast<std::size_t>(n) < strings.size() ? &strings[n] : nullptr;
    });
}

// The tests open the window through the gump factory and then call its handlers directly with
// points inside the window, so the mouse manager takes no part. The macro store is shared by the
// whole process, so it is emptied both before and after a test.
class OptionsGumpTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        ResetConfigOptions();
        std::vector<datagen::Item> art;
        for (auto [number, width] : {std::pair{202, 30},
                                     {203, 35},
                                     {208, 20},
                                     {209, 20},
                                     {210, 20},
                                     {211, 20},
                                     {212, 20},
                                     {213, 10},
                                     {214, 50},
                                     {215, 10},
                                     {216, 8}})
            art.push_back(datagen::GumpArtItem(number, datagen::SolidShape(width, 20, 0x7FFF)));
        // Tabs: rings, whose middles are transparent.
        for (std::int32_t tab = 217; tab <= 237; ++tab)
            art.push_back(datagen::GumpArtItem(tab, datagen::RingShape(40, 60, 0x3DEF)));
        WriteGumpArt(art);
        datagen::WriteSampleUnicodeFonts(m_install);
        TheMacros().FreeMacros();
    }
    void TearDown() override {
        TheMacros().FreeMacros();
        UnloadUnicodeFont();
        GumpFixture::TearDown();
    }
    // Opens kind 5000 through the factory. If a window is already open, OpenGump returns that one
    // and not one built from the new strings, so a test that wants a fresh window deletes the old
    // one first.
    OptionsGump& Open(std::vector<std::u16string> strings = datagen::SampleOptionsSection()) {
        m_strings = std::move(strings);
        // The factory reads m_strings when it is called, which is why they are a member and are
        // set first.
        GumpFactoryTable().options = [this] { return std::make_unique<OptionsGump>(SectionOf(m_strings)); };
        CGump* gump = CGumpManager::OpenGump(nullptr, 5000, nullptr, false, false);
        EXPECT_NE(gump, nullptr);
        return *static_cast<OptionsGump*>(gump);
    }
    std::vector<std::u16string> m_strings;
};

TEST_F(OptionsGumpTest, KindFiveThousandIsSizedFromItsArtsAndCentred) {
    OptionsGump& options = Open();
    EXPECT_TRUE(options.IsOptionsGump());
    // Art 203 is 35 wide and art 202 is 30, so the width is 620 and the window stands 10 from the
    // left edge of a 640 screen.
    EXPECT_EQ(options.m_width, 35 + 30 + 555);
    EXPECT_EQ(options.m_height, 480);
    EXPECT_EQ(options.m_x, (640 - 620) / 2);
    EXPECT_EQ(options.m_y, 0);
    EXPECT_EQ(options.page(), 0);
    // The sample section has eight items and the last is on page 4, which leaves seven for page 0.
    EXPECT_EQ(options.shownItems(), 7);
    EXPECT_EQ(&Open(), &options) << "a second open brings the same window";
}

TEST_F(OptionsGumpTest, ATabIsHitOnItsOpaquePixelsOnly) {
    OptionsGump& options = Open();
    options.HandleLButtonDown(10 + 20, 309 + 30);  // the middle of page 4's ring
    options.HandleLButtonUp(0, 0);
    EXPECT_EQ(options.page(), 0);
    // The tab of page 4 has its corner at (10, 309). Its ring is 40 x 60, so the press at (20, 30)
    // within it fell through the hole, while (1, 1) is on the rim.
    options.HandleLButtonDown(10 + 1, 309 + 1);
    options.HandleLButtonUp(0, 0);
    EXPECT_EQ(options.page(), 4);
    EXPECT_EQ(options.m_page, 4);
    options.HandleLButtonDown(options.m_width - 57 + 1, 45 + 1);
    EXPECT_EQ(options.page(), 5);
    // The two page numbers are not the same thing: on page 4 both are 4, but on page 5 m_page is
    // 0.
    EXPECT_EQ(options.m_page, 0);
}

TEST_F(OptionsGumpTest, ItemsClickAndSlidersFollowTheDrag) {
    OptionsGump& options = Open();
    const OptionsSection& section = options.section();
    const std::int32_t boxHeight = section.items[0]->GetHeight();
    options.HandleLButtonDown(75, OptionsGump::kItemsTop + 2);
    options.HandleLButtonUp(0, 0);
    EXPECT_FALSE(static_cast<CheckboxOptionItem&>(*section.items[0]).value());

    const auto& slider = static_cast<const SliderOptionItem&>(*section.items[1]);
    // Items are stacked without a gap from kItemsTop, so the second one starts where the first
    // one's height ends.
    const std::int32_t sliderTop = OptionsGump::kItemsTop + boxHeight;
    options.HandleLButtonDown(150, sliderTop + 5);
    // The press gave the drag to the slider, which now follows x alone: 10 is left of the bar and
    // gives 0, 600 is right of it and gives 255 although y = 0 is not on the item.
    options.HandleMouseDrag(10, sliderTop + 5);
    EXPECT_EQ(slider.value(), 0);
    options.HandleMouseDrag(600, 0);
    EXPECT_EQ(slider.value(), 255);
    options.HandleLButtonUp(600, 0);
    const std::int32_t x = options.m_x;
    options.HandleMouseDrag(100, 100);
    EXPECT_EQ(options.m_x, x) << "after the release nothing follows";
}

TEST_F(OptionsGumpTest, AFullPageShowsWhatFitsAndScrollsWithoutDividingByZero) {
    std::vector<std::u16string> strings{u"", u"##", u"#TAB1", u"Many", u"Check boxes"};
    for (int i = 0; i < 20; ++i) {
        strings.push_back(u"Box");
        strings.push_back(u"#CHECKBOX%Sound");
    }
    strings.push_back(u"#END");
    OptionsGump& options = Open(strings);
    options.SetPage(1);
    const std::int32_t height = options.section().items[0]->GetHeight();
    // As the check boxes have equal heights, the number that fits is the page height divided by
    // one item, without the remainder.
    const std::int32_t fit = (OptionsGump::kItemsBottom - OptionsGump::kItemsTop) / height;
    EXPECT_EQ(options.shownItems(), fit);
    // The 20 items can be scrolled until the last stands alone at the top, so the greatest first
    // item is 20 - 1 = 19.
    EXPECT_EQ(options.maxFirstItem(), 19);
    options.ScrollStep(0);
    EXPECT_EQ(options.firstItem(), 0);
    for (int i = 0; i < 25; ++i) options.ScrollStep(1);
    EXPECT_EQ(options.firstItem(), 19);
    EXPECT_EQ(options.shownItems(), 1);
    // The pair is a position and the length of its range. A range of 0 leaves the page where it
    // is; 5 of 10 gives 5 * 19 / 10 = 9 in whole numbers.
    options.ScrollTo(5, 0);
    EXPECT_EQ(options.firstItem(), 19);
    options.ScrollTo(5, 10);
    EXPECT_EQ(options.firstItem(), 9);

    // The scroll bar's buttons step the page and its thumb follows.
    OptScrollBar* bar = options.scrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_x, 565);
    EXPECT_EQ(bar->m_y, 45);
    options.SetPage(1);  // already shown: nothing changes
    // Going to another page and back starts the list at its first item again, which puts the thumb
    // at 0.
    options.SetPage(3);
    options.SetPage(1);
    EXPECT_EQ(bar->m_thumb->Position(), 0);
    static_cast<OptScrollBarOwner&>(options).ScrollStep(1, *bar);
    EXPECT_EQ(options.firstItem(), 1);
    EXPECT_GT(bar->m_thumb->Position(), 0);
    // Page 2 has no items and so no range; the thumb must be placed without dividing by
    // maxFirstItem(), which is 0.
    options.SetPage(2);
    EXPECT_EQ(options.maxFirstItem(), 0);
    EXPECT_EQ(bar->m_thumb->Position(), 0);
}

TEST_F(OptionsGumpTest, ApplySavesTheIgnoreListWithoutItsNewRow) {
    std::vector<IgnoredSpeaker> saved;
    std::vector<IgnoredSpeaker> stored{{"Alice", 5}, {"Bob", 6}};
    // The hooks return and fill locals of this test, so they are cleared at the end, after the
    // windows that use them are gone.
    FilterLists().ignored = [&] { return stored; };
    FilterLists().saveIgnored = [&](std::vector<IgnoredSpeaker> list) { saved = std::move(list); };
    Config().obscenityFilter = true;

    OptionsGump& options = Open();
    ASSERT_NE(options.ignoreList(), nullptr);
    EXPECT_EQ(options.ignoreList()->m_rowCount, 3) << "two names and \"(new)\"";
    EXPECT_EQ(options.ignoreList()->m_page, OptionsGump::kFiltersPage);
    EXPECT_TRUE(options.obscenityToggle()->m_isOn);
    options.SetPage(OptionsGump::kFiltersPage);
    options.HandleButtonPress(static_cast<int>(OptionsButton::Defaults));
    EXPECT_FALSE(options.obscenityToggle()->m_isOn) << "the page's defaults switch the filter off";
    options.passwordOnToggle()->m_isOn = true;
    options.HandleButtonPress(static_cast<int>(OptionsButton::Apply));
    EXPECT_EQ(saved, stored);
    EXPECT_FALSE(Config().obscenityFilter);
    EXPECT_TRUE(Config().filterPWOn);
    // Without this, the Open below would return the same window, filled from the old list.
    DeleteGump(&options);

    // A full stored list of twenty keeps every name.
    stored.clear();
    // Twenty names fill the list, so there is no "(new)" row and the count is 20, not 21. Apply
    // must then not drop the last row, or name19 would be lost.
    for (std::uint32_t i = 0; i < 20; ++i) stored.push_back({"name" + std::to_string(i), i + 1});
    OptionsGump& full = Open();
    EXPECT_EQ(full.ignoreList()->m_rowCount, 20);
    full.HandleButtonPress(static_cast<int>(OptionsButton::Apply));
    EXPECT_EQ(saved, stored);
    DeleteGump(&full);
    FilterLists() = {};
}

TEST_F(OptionsGumpTest, TheProfanityCaptionOpensNothingWithoutAWideList) {
    // The list is a game window (its tests are with the game windows'); here no maker is set.
    std::vector<std::u16string> saved{u"stale"};
    FilterLists().obsceneWords = [] { return std::vector<std::u16string>{u"drat"}; };
    FilterLists().saveObsceneWords = [&](std::vector<std::u16string> words) { saved = std::move(words); };
    OptionsGump& options = Open();
    EXPECT_EQ(options.wordList(), nullptr);
    ASSERT_NE(options.profanityPicture(), nullptr);
    EXPECT_EQ(options.profanityPicture()->m_page, OptionsGump::kFiltersPage);
    options.SetPage(OptionsGump::kFiltersPage);
    options.HandleButtonPress(static_cast<int>(OptionsButton::ShowProfanityList));
    options.HandleButtonPress(static_cast<int>(OptionsButton::Defaults));
    options.HandleButtonPress(static_cast<int>(OptionsButton::Apply));
    EXPECT_EQ(saved, std::vector<std::u16string>{u"stale"}) << "the stored words stay";
    DeleteGump(&options);
    FilterLists() = {};
}

TEST_F(OptionsGumpTest, TheFilterPasswordGuardsTheFiltersPageAndIsChangedTwiceTyped) {
    Config().filterPWOn = false;
    OptionsGump& open = Open();
    EXPECT_EQ(open.passwordPrompt(), nullptr);
    open.SetPage(OptionsGump::kFiltersPage);
    EXPECT_EQ(open.m_page, OptionsGump::kFiltersPage) << "no password: no prompt";
    DeleteGump(&open);

    // The password is set before Open because the window decides while it is being built whether
    // to make the prompt.
    Config().filterPWOn = true;
    Config().filterPassword = "s3cret";
    OptionsGump& options = Open();
    ASSERT_NE(options.passwordPrompt(), nullptr);
    EXPECT_TRUE(options.passwordPrompt()->m_masked);
    options.SetPage(OptionsGump::kFiltersPage);
    EXPECT_EQ(options.m_page, OptionsGump::kPasswordPromptPage);
    // Differs from the stored password in the case of one letter, which is enough to be refused.
    options.passwordPrompt()->m_text = "S3cret";
    options.HandleButtonPress(static_cast<int>(OptionsButton::CheckPassword));
    ASSERT_NE(CGumpManager::modalGump, nullptr) << "Password incorrect!";
    DeleteGump(CGumpManager::modalGump);
    EXPECT_EQ(options.m_page, OptionsGump::kPasswordPromptPage);
    options.passwordPrompt()->m_text = "s3cret";
    options.HandleButtonPress(static_cast<int>(OptionsButton::CheckPassword));
    EXPECT_EQ(options.m_page, OptionsGump::kFiltersPage);

    // The change page starts empty; two different texts change nothing.
    options.newPassword(0)->m_text = "left over";
    options.HandleButtonPress(static_cast<int>(OptionsButton::ChangePassword));
    EXPECT_EQ(options.m_page, OptionsGump::kNewPasswordPage);
    EXPECT_EQ(options.newPassword(0)->m_text, "");
    options.newPassword(0)->m_text = "newpass";
    options.newPassword(1)->m_text = "newpas";
    options.HandleButtonPress(static_cast<int>(OptionsButton::SetPassword));
    ASSERT_NE(CGumpManager::modalGump, nullptr) << "Passwords did not match!";
    DeleteGump(CGumpManager::modalGump);
    EXPECT_EQ(Config().filterPassword, "s3cret");
    EXPECT_EQ(options.m_page, OptionsGump::kNewPasswordPage);
    // The first field keeps its text after a mismatch, so typing the second again is enough.
    options.newPassword(1)->m_text = "newpass";
    options.HandleButtonPress(static_cast<int>(OptionsButton::SetPassword));
    EXPECT_EQ(Config().filterPassword, "newpass");
    EXPECT_EQ(options.m_page, OptionsGump::kFiltersPage);
    options.HandleButtonPress(static_cast<int>(OptionsButton::ChangePassword));
    options.HandleButtonPress(static_cast<int>(OptionsButton::BackToFilters));
    EXPECT_EQ(options.m_page, OptionsGump::kFiltersPage);
    DeleteGump(&options);
    Config().filterPWOn = false;
    Config().filterPassword.clear();
}

TEST_F(OptionsGumpTest, TheMacroPageShowsItsItemsAsLabelsAtTheirPlaces) {
    std::vector<std::u16string> strings{u"", u"##", u"#TAB4", u"Macros", u"Macro options"};
    for (int i = 0; i < 7; ++i) {
        strings.push_back(u"WWWW");
        strings.push_back(u"#DUMMY");
    }
    strings.push_back(u"#END");
    OptionsGump& options = Open(strings);
    options.SetPage(OptionsGump::kMacroPage);
    EXPECT_EQ(options.shownItems(), 0) << "labels are not items";
    // The window's own frame, without the controls drawn over it. The reference is used again
    // after SetPage(0), so the window must redraw into the same block.
    const PixelBlock& frame = *options.m_frames[0];
    // Looks for the text colour in the 40 x 16 pixels from (x0, y0). Rows are m_pitch pixels
    // apart, which need not equal the window's width.
    auto inked = [&](std::int32_t x0, std::int32_t y0) {
        for (std::int32_t y = y0; y < y0 + 16; ++y)
            for (std::int32_t x = x0; x < x0 + 40; ++x)
                if (frame.pixels[static_cast<std::size_t>(y) * options.m_pitch + x] == kOptionTextColour)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(147, 135));
    EXPECT_TRUE(inked(147, 215)) << "the sixth label";
    options.SetPage(0);
    EXPECT_FALSE(inked(147, 215));
}

TEST_F(OptionsGumpTest, DefaultsRedrawOnlyWhenAnItemChanged) {
    OptionsGump& options = Open();
    const std::int32_t redraws = options.redraws();
    options.HandleButtonPress(static_cast<std::int32_t>(OptionsButton::Defaults));
    EXPECT_EQ(options.redraws(), redraws);
    EXPECT_FALSE(options.changed());
    options.HandleLButtonDown(75, OptionsGump::kItemsTop + 2);
    options.HandleLButtonUp(0, 0);
    // Taken after the click, since the click may ask for redraws of its own. The defaults then add
    // one.
    const std::int32_t afterClick = options.redraws();
    options.HandleButtonPress(static_cast<std::int32_t>(OptionsButton::Defaults));
    EXPECT_TRUE(options.changed());
    EXPECT_EQ(options.redraws(), afterClick + 1);
}

TEST_F(OptionsGumpTest, TheMacroPageEditsAWorkingCopy) {
    // A macro is a key line with its flags, its actions, and a # line. The store has to be loaded
    // before Open for the window's copy to hold both.
    m_install.writeText("macros.txt", "F1 0 0 0\nSay one\n#\nF2 0 0 0\nSay two\n#\n");
    TheMacros().LoadMacros();
    OptionsGump& options = Open();
    options.SetPage(OptionsGump::kMacroPage);
    EXPECT_EQ(options.currentMacro(), 0u);
    auto press = [&](OptionsButton b) { options.HandleButtonPress(static_cast<std::int32_t>(b)); };
    // The position stays at 0, then goes 1 and 1 as the end stops it, then 2 for the new macro at
    // the end. Deleting the last macro steps back to the one before it: 2 to 1, then 1 to 0.
    press(OptionsButton::PreviousMacro);
    EXPECT_EQ(options.currentMacro(), 0u);
    press(OptionsButton::NextMacro);
    press(OptionsButton::NextMacro);
    EXPECT_EQ(options.currentMacro(), 1u);
    press(OptionsButton::NewMacro);
    EXPECT_EQ(options.currentMacro(), 2u);
    EXPECT_EQ(options.workingMacros().macros.size(), 3u);
    press(OptionsButton::DeleteMacro);
    EXPECT_EQ(options.currentMacro(), 1u);
    press(OptionsButton::DeleteMacro);
    EXPECT_EQ(options.currentMacro(), 0u);
    EXPECT_EQ(TheMacros().list().macros.size(), 2u) << "the store keeps its list until Apply";
}

TEST_F(OptionsGumpTest, ApplyWritesTheOptionsAndTheMacros) {
    m_install.writeText("qz.cfg", "ClientFirstLaunch=no\r\n");
    m_install.writeText("macros.txt", "F1 0 0 0\nSay one\n#\nF2 0 0 0\nSay two\n#\n");
    TheMacros().LoadMacros();
    OptionsGump& options = Open();
    const std::int32_t sliderTop = OptionsGump::kItemsTop + options.section().items[0]->GetHeight();
    options.HandleLButtonDown(70, sliderTop + 5);
    options.HandleLButtonUp(0, 0);
    options.SetPage(OptionsGump::kMacroPage);
    options.HandleButtonPress(static_cast<std::int32_t>(OptionsButton::DeleteMacro));
    // A blank macro is added, yet the file at the end holds just F2: a macro left blank is not
    // written.
    options.HandleButtonPress(static_cast<std::int32_t>(OptionsButton::NewMacro));
    LogCapture log;
    options.HandleButtonPress(static_cast<std::int32_t>(OptionsButton::OkClose));
    EXPECT_EQ(log.count("OptionsGump::Apply: save macros."), 1);
    EXPECT_EQ(log.count("SliderOptionItem::Apply: begin."), 1);
    EXPECT_EQ(GetSavedNumberConfigOption(CUnicodeString("SoundVol")), 0);
    EXPECT_NE(ReadSettingsFile(m_install.path("qz.cfg")).value_or("").find("SoundVol=0"), std::string::npos);
    // The store writes CRLF line ends and closes a macro with eight # signs, while it also reads
    // the plain line ends and single # used above.
    EXPECT_EQ(ReadSettingsFile(m_install.path("macros.txt")), "F2 0 0 0\r\nSay two\r\n########\r\n");
}

TEST_F(OptionsGumpTest, ApplyForAKnownCharacterWritesItsOwnCopies) {
    const std::string own = "Desktop/acct/Shard/Hero/";
    m_install.writeText("qz.cfg", "ClientFirstLaunch=no\r\n");
    // The old value 200 is there so that the test can tell a replaced line from an added one.
    m_install.writeText(own + "qz.cfg", "LastCharacterName=Hero\r\nSoundVol=200\r\n");
    m_install.writeText("macros.txt", "F1 0 0 0\nSay shared\n#\n");
    // These three names make up the folder in own, and they must be set before LoadMacros, which
    // looks there first and falls back to the shared file.
    Config().accountName = "acct";
    LoginState().shardName = "Shard";
    Config().playerName = "Hero";
    TheMacros().LoadMacros();  // the character has no macros of its own yet: the shared ones
    OptionsGump& options = Open();
    const std::int32_t sliderTop = OptionsGump::kItemsTop + options.section().items[0]->GetHeight();
    options.HandleLButtonDown(70, sliderTop + 5);
    options.HandleLButtonUp(0, 0);
    options.HandleButtonPress(static_cast<std::int32_t>(OptionsButton::Apply));
    const std::string character = ReadSettingsFile(m_install.path(own + "qz.cfg")).value_or("");
    EXPECT_TRUE(character.starts_with("LastCharacterName=Hero\r\n;---")) << character;
    EXPECT_NE(character.find("SoundVol=0"), std::string::npos) << character;
    EXPECT_EQ(character.find("SoundVol=200"), std::string::npos) << character;
    // The options go to both files, the character's and the shared one, but the macros go to the
    // character's alone: the shared macros.txt keeps its bytes, with LF and a single #.
    EXPECT_NE(ReadSettingsFile(m_install.path("qz.cfg")).value_or("").find("SoundVol=0"), std::string::npos);
    EXPECT_EQ(ReadSettingsFile(m_install.path(own + "macros.txt")), "F1 0 0 0\r\nSay shared\r\n########\r\n");
    EXPECT_EQ(ReadSettingsFile(m_install.path("macros.txt")), "F1 0 0 0\nSay shared\n#\n");
    ResetLoginState();
}

TEST_F(OptionsGumpTest, ANewMacroTakesTheNextKeyPressedAndItsModifiers) {
    m_install.writeText("qz.cfg", "ClientFirstLaunch=no\r\n");
    OptionsGump& options = Open();
    options.SetPage(OptionsGump::kMacroPage);
    ASSERT_EQ(options.workingMacros().macros.size(), 1u) << "an empty list starts with a blank macro";
    CGumpManagerService keys;
    EXPECT_FALSE(keys.PassKeyToKeyReceiver(plat::vk::F1, 0, false)) << "nobody waits for a key";
    // The press lands on the field for the macro's key and makes the window wait for one key.
    options.HandleLButtonDown(150, 170);
    options.HandleLButtonUp(0, 0);
    EXPECT_TRUE(options.capturingKey());
    // Function keys are numbered in a row, so F1 + 4 is F5. The service gives it to the waiting
    // window, which then stops waiting, and F6 finds no receiver.
    EXPECT_TRUE(keys.PassKeyToKeyReceiver(plat::vk::F1 + 4, 0, false));
    EXPECT_FALSE(keys.PassKeyToKeyReceiver(plat::vk::F1 + 5, 0, false)) << "only the next key";
    options.SetModifier(&Macro::ctrl, true);
    options.macroList()->Rows().back()->ChooseAction(static_cast<int>(MacroKind::Bow));
    options.HandleButtonPress(static_cast<std::int32_t>(OptionsButton::Apply));
    // The first flag after the key is ctrl, set above through the member pointer.
    EXPECT_EQ(ReadSettingsFile(m_install.path("macros.txt")), "F5 1 0 0\r\nBow \r\n########\r\n");
    // Apply also replaced the store's own list, so the macro starts without a reload.
    EXPECT_TRUE(TheMacros().StartMacroForKey(plat::vk::F1 + 4, plat::ModCtrl));
}

// The pictures the options window leaves, on the sample arts: a generic page with one item of
// each class, and the macro page showing a macro's key and its action rows.
TEST_F(OptionsGumpTest, PicturesOfAGenericPageAndTheMacroPage) {
    // The sample arts replace the plain shapes from SetUp. This comes before Open because the
    // window is sized from its arts.
    UseGumpArt({});
    m_install.writeText("macros.txt", "F1 1 0 0\nSay hello there\nWalk N\nBow\n#\n");
    TheMacros().LoadMacros();
    OptionsGump& options = Open();
    // The window nearly fills the screen: the picture is the whole drawn screen.
    const std::int32_t screenWidth = CGumpManager::WindowWidth(), screenHeight = CGumpManager::WindowHeight();
    const auto picture = [&](const char* name) {
        std::vector<std::uint16_t> shown = DrawnFrame();
        const plat::Surface16 surface{screenWidth, screenHeight, screenWidth, shown};
        EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath(name), surface).ok()) << name;
        return shown;
    };
    // Whether the window's own frame shows everywhere over the control's place on the screen.
    const auto frameShowsOver = [&](const std::vector<std::uint16_t>& shown, const CGump& control) {
        std::int32_t left = 0, top = 0;
        control.GumpToScreenCoords(left, top);
        const PixelBlock& frame = *options.m_frames[0];
        for (std::int32_t y = std::max(top, 0); y < std::min(top + control.m_height, screenHeight); ++y)
            for (std::int32_t x = std::max(left, 0); x < std::min(left + control.m_width, screenWidth); ++x) {
                // Goes from screen to frame by taking off the window's place: with the window at x
                // = 10, screen column 30 is frame column 20.
                const std::uint16_t own = frame.pixels[static_cast<std::size_t>(
                    (y - options.m_y) * options.m_pitch + x - options.m_x)];
                // A frame pixel of 0 is transparent and lets the background through, so it says
                // nothing; another value that differs on the screen means that something was drawn
                // over it.
                if (own != 0 && shown[static_cast<std::size_t>(y * screenWidth + x)] != own) return false;
            }
        return true;
    };
    const std::vector<std::uint16_t> generic = picture("options_window");
    ASSERT_NE(options.macroList(), nullptr);
    // This reference is used again after the page change, so the window must keep its rows and not
    // rebuild them.
    const CGump& row = *options.macroList()->Rows().front();
    EXPECT_TRUE(frameShowsOver(generic, row)) << "the macro page's rows are not drawn on another page";
    options.SetPage(OptionsGump::kMacroPage);
    EXPECT_EQ(options.macroList()->Rows().size(), 4u) << "three actions and the blank row";
    const std::vector<std::uint16_t> macros = picture("options_macro_page");
    EXPECT_NE(generic, macros);
    EXPECT_FALSE(frameShowsOver(macros, row)) << "the row is drawn over the frame";
    EXPECT_GT(std::count(generic.begin(), generic.end(), kOptionTextColour), 0);
    EXPECT_GT(std::count(macros.begin(), macros.end(), kOptionTextColour), 0);
}

}  // namespace
