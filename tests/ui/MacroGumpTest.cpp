// The macro editor's rows: what the drop-downs offer, the blank row kept at the end up to ten
// rows, removing a row with "(NONE)", the scroll buttons, and the options window taking the
// rows as the current macro's actions.
#include <gtest/gtest.h>

#include <algorithm>

#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigOptions.h"
#include "shared/base/ui/MacroGumps.h"
#include "shared/base/ui/MacroManager.h"
#include "shared/base/ui/OptionsGump.h"
#include "support/datagen/FontsUnicode.h"
#include "ui/GumpFixture.h"

namespace {

std::vector<std::string> Names(const std::vector<MacroChoice>& choices) {
    std::vector<std::string> names;
    for (const MacroChoice& choice : choices) names.push_back(choice.name);
    return names;
}

bool Offers(const std::vector<MacroChoice>& choices, std::string_view name) {
    return std::any_of(choices.begin(), choices.end(), [&](const MacroChoice& c) { return c.name == name; });
}

TEST(MacroChoices, TheActionListOffersThirtyFiveActionsAndNoneLast) {
    const std::vector<MacroChoice> actions = MacroActionChoices();
    ASSERT_EQ(actions.size(), 36u);
    EXPECT_EQ(actions.back(), (MacroChoice{kMacroNoneChoice, "(NONE)"}));
    EXPECT_FALSE(Offers(actions, "Command"));
    EXPECT_FALSE(Offers(actions, "NULL"));
    EXPECT_EQ(actions.front(), (MacroChoice{1, "Say"}));
}

TEST(MacroChoices, EachArgumentKindOffersItsList) {
    const std::vector<MacroSkill> skills{{"Tracking", true}, {"Alchemy", true}, {"Anatomy", false}};
    const std::vector<std::string> spells{"Clumsy (Uus Jux)", "Heal (In Mani)", "", "Hidden (Never)"};
    const std::vector<MacroChoice> minimize = MacroArgumentChoices(MacroKind::Minimize, skills, spells);
    EXPECT_EQ(minimize.size(), 10u);
    EXPECT_FALSE(Offers(minimize, "Overview"));
    EXPECT_FALSE(Offers(minimize, "Mail"));
    EXPECT_TRUE(Offers(minimize, "PartyManifest"));
    EXPECT_TRUE(Offers(minimize, "PartyChat"));
    EXPECT_EQ(MacroArgumentChoices(MacroKind::Close, skills, spells).size(), 12u);
    EXPECT_EQ(MacroArgumentChoices(MacroKind::Walk, skills, spells)[1], (MacroChoice{1, "N (topright)"}));
    EXPECT_EQ(MacroArgumentChoices(MacroKind::UseSkill, skills, spells),
              (std::vector<MacroChoice>{{1, "Alchemy"}, {0, "Tracking"}}));
    EXPECT_EQ(Names(MacroArgumentChoices(MacroKind::CastSpell, skills, spells)),
              (std::vector<std::string>{"Clumsy", "Heal"}));
    EXPECT_EQ(Names(MacroArgumentChoices(MacroKind::ArmDisarm, skills, spells)),
              (std::vector<std::string>{"Left Hand", "Right Hand"}));
    EXPECT_TRUE(MacroArgumentChoices(MacroKind::Bow, skills, spells).empty());
}

class MacroListTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        auto made = std::make_unique<CMacroListGump>(130, 220, 314, 70, 0);
        list = made.get();
        made.release()->AddTo(nullptr);
        list->AddRow(0, 0, {});
    }
    void TearDown() override {
        DeleteGump(list);
        GumpFixture::TearDown();
    }
    // Gives the lowest row an action, as picking one from its drop-down does.
    void FillLowest(MacroKind kind = MacroKind::Bow) {
        list->Rows().back()->ChooseAction(static_cast<int>(kind));
    }
    std::vector<std::int32_t> Ys() const {
        std::vector<std::int32_t> ys;
        for (const CGump* row : list->Rows()) ys.push_back(row->m_y);
        return ys;
    }
    CMacroListGump* list = nullptr;
};

TEST_F(MacroListTest, AFilledLastRowAddsABlankOneUntilTen) {
    EXPECT_EQ(list->downButton()->m_visible, 1) << "the down button starts shown";
    EXPECT_EQ(list->upButton()->m_visible, 0);
    for (int i = 1; i < 10; ++i) {
        FillLowest();
        EXPECT_EQ(list->Rows().size(), static_cast<std::size_t>(i + 1));
    }
    FillLowest(MacroKind::Salute);
    EXPECT_EQ(list->Rows().size(), 10u) << "the tenth row adds none";
    EXPECT_EQ(list->Actions().size(), 10u);
    EXPECT_EQ(Ys(), (std::vector<std::int32_t>{14, 40, 66, 92, 118, 144, 170, 196, 222, 248}));
    EXPECT_EQ(list->Rows()[2]->m_visible, 0) << "below the list's height";
}

TEST_F(MacroListTest, NoneInTheLastRowPutsABlankRowInItsPlace) {
    FillLowest(MacroKind::Say);
    ASSERT_EQ(list->Rows().size(), 2u);
    CMacroCmdGump* last = list->Rows().back();
    last->ChooseAction(kMacroNoneChoice);
    ASSERT_EQ(list->Rows().size(), 2u);
    EXPECT_EQ(Ys(), (std::vector<std::int32_t>{14, 40}));
    EXPECT_EQ(list->Rows().back()->kind(), 0);
    list->Rows().front()->ChooseAction(kMacroNoneChoice);
    EXPECT_EQ(list->Rows().size(), 1u) << "a middle row goes and the rows below move up";
    EXPECT_EQ(Ys(), (std::vector<std::int32_t>{14}));
}

TEST_F(MacroListTest, TheScrollButtonsKeepTheLastRowInView) {
    for (int i = 0; i < 4; ++i) FillLowest();  // five rows: 14 .. 118
    list->ScrollUp();
    EXPECT_EQ(Ys().front(), 14) << "nothing above: up changes nothing";
    int steps = 0;
    while (list->downButton()->m_visible && steps++ < 10) list->ScrollDown();
    const std::vector<std::int32_t> ys = Ys();
    EXPECT_EQ(std::count_if(ys.begin(), ys.end(), [](std::int32_t y) { return y > 0; }), 1);
    EXPECT_EQ(list->upButton()->m_visible, 1);
    const std::vector<std::int32_t> before = Ys();
    list->ScrollDown();
    EXPECT_EQ(Ys(), before);
    list->ScrollUp();
    EXPECT_EQ(list->downButton()->m_visible, 1);
    for (const CMacroCmdGump* row : list->Rows())
        if (row->m_y == 0) {
            EXPECT_EQ(row->m_visible, 0) << "a row at 0 is hidden";
        }
    while (list->upButton()->m_visible && steps++ < 20) list->ScrollUp();
    EXPECT_EQ(Ys().front(), 14);
}

TEST_F(MacroListTest, AnEmptyListIgnoresBothButtons) {
    DeleteGump(list->Rows().front());
    list->ScrollDown();
    list->ScrollUp();
    EXPECT_TRUE(list->Rows().empty());
}

class MacroPageTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        ResetConfigOptions();
        datagen::WriteSampleUnicodeFonts(m_install);
        TheMacros().FreeMacros();
    }
    void TearDown() override {
        TheMacros().FreeMacros();
        UnloadUnicodeFont();
        GumpFixture::TearDown();
    }
};

TEST_F(MacroPageTest, TheRowsBecomeTheCurrentMacrosActions) {
    m_install.writeText("macros.txt", "F1 0 0 0\nSay one\nBow\n#\nF2 0 0 0\nSalute\n#\n");
    TheMacros().LoadMacros();
    auto made = std::make_unique<OptionsGump>(OptionsSection{});
    OptionsGump& options = *made;
    made.release()->AddTo(nullptr);
    options.SetPage(OptionsGump::kMacroPage);
    CMacroListGump& list = *options.macroList();
    ASSERT_EQ(list.Rows().size(), 3u);
    EXPECT_EQ(list.Rows()[0]->text(), "one");
    list.Rows()[1]->ChooseAction(kMacroNoneChoice);
    list.Rows()[1]->ChooseAction(static_cast<int>(MacroKind::Walk));
    list.Rows()[1]->ChooseArgument(3);
    const std::vector<MacroAction>& actions = options.workingMacros().macros[0].actions;
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[1].kind, MacroKind::Walk);
    EXPECT_EQ(actions[1].param, 3);
    options.HandleButtonPress(static_cast<int>(OptionsButton::NextMacro));
    ASSERT_EQ(list.Rows().size(), 2u);
    EXPECT_EQ(list.Rows()[0]->kind(), static_cast<int>(MacroKind::Salute));
    DeleteGump(&options);
}

}  // namespace
