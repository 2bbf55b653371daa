// The macro editor's rows: what the drop-downs offer, the blank row kept at the end up to ten
// rows, removing a row with "(NONE)", the scroll buttons, and the options window taking the
// rows as the current macro's actions.
#include <gtest/gtest.h>

#include <algorithm>

#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigOptions.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/ListBox.h"
#include "shared/base/ui/MacroGumps.h"
#include "shared/base/ui/MacroManager.h"
#include "shared/base/ui/MacroRunner.h"
#include "shared/base/ui/OptionsGump.h"
#include "support/datagen/FontsUnicode.h"
#include "ui/GumpFixture.h"

namespace {

// Drops the values and keeps the order, for checks where only the offered texts matter.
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
    // Thirty-five actions and "(NONE)" make 36. A choice's value is the action's kind and not its
    // place in the list, so the first entry carries 1.
    ASSERT_EQ(actions.size(), 36u);
    EXPECT_EQ(actions.back(), (MacroChoice{kMacroNoneChoice, "(NONE)"}));
    EXPECT_FALSE(Offers(actions, "Command"));
    EXPECT_FALSE(Offers(actions, "NULL"));
    EXPECT_EQ(actions.front(), (MacroChoice{1, "Say"}));
}

TEST(MacroChoices, EachArgumentKindOffersItsList) {
    // A skill's value is its place in this vector: Tracking 0, Alchemy 1, Anatomy 2. The flag says
    // whether it can be used, so Anatomy is left out of the UseSkill list.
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
    // Sorted by name, while each entry keeps its skill index: Alchemy comes first with value 1,
    // Tracking second with 0. Code that took the list position for the skill would use the wrong
    // one.
    EXPECT_EQ(MacroArgumentChoices(MacroKind::UseSkill, skills, spells),
              (std::vector<MacroChoice>{{1, "Alchemy"}, {0, "Tracking"}}));
    // The part in parentheses is cut off, so "Heal (In Mani)" is offered as "Heal".
    EXPECT_EQ(Names(MacroArgumentChoices(MacroKind::CastSpell, skills, spells)),
              (std::vector<std::string>{"Clumsy", "Heal"}));
    EXPECT_EQ(Names(MacroArgumentChoices(MacroKind::ArmDisarm, skills, spells)),
              (std::vector<std::string>{"Left Hand", "Right Hand"}));
    // An action without an argument gets an empty list.
    EXPECT_TRUE(MacroArgumentChoices(MacroKind::Bow, skills, spells).empty());
}

class MacroListTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        // Owned here until AddTo(nullptr) puts the gump among the top-level ones. After that, list
        // is a plain pointer that TearDown deletes before the base fixture goes.
        auto made = std::make_unique<CMacroListGump>(130, 220, 314, 70, 0);
        list = made.get();
        made.release()->AddTo(nullptr);
        // Kind 0 is the blank row, so each test starts with one row waiting to be filled.
        list->AddRow(0, 0, {});
    }
    void TearDown() override {
        DeleteGump(list);
        GumpFixture::TearDown();
    }
    // Gives the lowest row an action, as picking one from its drop-down does.
    void FillLowest(MacroKind kind = MacroKind::Bow) {
        // Filling the last row can append a new blank one. Rows().back() is therefore looked up
        // anew in each call, and repeated calls fill one row after another.
        list->Rows().back()->ChooseAction(static_cast<int>(kind));
    }
    // Positions in list order; a row scrolled out above the view shows up as 0 or less.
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
    // Nine fills take the list from one row to ten: after fill i there are i + 1 rows, the last
    // one blank.
    for (int i = 1; i < 10; ++i) {
        FillLowest();
        EXPECT_EQ(list->Rows().size(), static_cast<std::size_t>(i + 1));
    }
    FillLowest(MacroKind::Salute);
    EXPECT_EQ(list->Rows().size(), 10u) << "the tenth row adds none";
    // Blank rows give no action, so ten actions mean that the tenth row is filled too.
    EXPECT_EQ(list->Actions().size(), 10u);
    // Rows lie 26 apart starting at 14, so the tenth is at 14 + 9 * 26 = 248.
    EXPECT_EQ(Ys(), (std::vector<std::int32_t>{14, 40, 66, 92, 118, 144, 170, 196, 222, 248}));
    // The third row starts at 66 and the list is only 70 high, so the row does not fit.
    EXPECT_EQ(list->Rows()[2]->m_visible, 0) << "below the list's height";
}

TEST_F(MacroListTest, NoneInTheLastRowPutsABlankRowInItsPlace) {
    // Leaves Say at 14 and a blank row at 40.
    FillLowest(MacroKind::Say);
    ASSERT_EQ(list->Rows().size(), 2u);
    CMacroCmdGump* last = list->Rows().back();
    // The row may be replaced by this call, so the pointer is not used again and the checks go
    // through Rows().
    last->ChooseAction(kMacroNoneChoice);
    ASSERT_EQ(list->Rows().size(), 2u);
    EXPECT_EQ(Ys(), (std::vector<std::int32_t>{14, 40}));
    EXPECT_EQ(list->Rows().back()->kind(), 0);
    // This row is not the last, so it is taken out without a replacement, and the blank row moves
    // from 40 up to 14.
    list->Rows().front()->ChooseAction(kMacroNoneChoice);
    EXPECT_EQ(list->Rows().size(), 1u) << "a middle row goes and the rows below move up";
    EXPECT_EQ(Ys(), (std::vector<std::int32_t>{14}));
}

TEST_F(MacroListTest, TheScrollButtonsKeepTheLastRowInView) {
    for (int i = 0; i < 4; ++i) FillLowest();  // five rows: 14 .. 118
    list->ScrollUp();
    EXPECT_EQ(Ys().front(), 14) << "nothing above: up changes nothing";
    // Bounds both scrolling loops, so a button that stays shown makes the test fail instead of
    // hanging. The second loop carries on from the same count.
    int steps = 0;
    while (list->downButton()->m_visible && steps++ < 10) list->ScrollDown();
    const std::vector<std::int32_t> ys = Ys();
    // Scrolling down stops when just the last row lies below 0. One step more would leave the list
    // looking empty.
    EXPECT_EQ(std::count_if(ys.begin(), ys.end(), [](std::int32_t y) { return y > 0; }), 1);
    EXPECT_EQ(list->upButton()->m_visible, 1);
    const std::vector<std::int32_t> before = Ys();
    // At the end a further step has to leave the positions alone, even when ScrollDown is called
    // directly and not through its button.
    list->ScrollDown();
    EXPECT_EQ(Ys(), before);
    list->ScrollUp();
    EXPECT_EQ(list->downButton()->m_visible, 1);
    // Holds for whichever rows happen to lie exactly at 0 after the step: that position counts as
    // above the view.
    for (const CMacroCmdGump* row : list->Rows())
        if (row->m_y == 0) {
            EXPECT_EQ(row->m_visible, 0) << "a row at 0 is hidden";
        }
    while (list->upButton()->m_visible && steps++ < 20) list->ScrollUp();
    EXPECT_EQ(Ys().front(), 14);
}

TEST_F(MacroListTest, AnEmptyListIgnoresBothButtons) {
    // Deleting the gump directly also takes it out of Rows(). Both scroll calls then run without a
    // first or last row to look at.
    DeleteGump(list->Rows().front());
    list->ScrollDown();
    list->ScrollUp();
    EXPECT_TRUE(list->Rows().empty());
}

// The rows' fields and their drop-down lists on the scroll art the lists use.
class MacroRowFieldTest : public MacroListTest {
protected:
    // The first of five pieces in a row: a top 10 high, three middle pieces, and a bottom 8 high
    // at kListArt + 4. Top and bottom together give the 18 that the height check of the Walk list
    // adds to its rows.
    static constexpr std::int32_t kListArt = 2485;
    void SetUp() override {
        MacroListTest::SetUp();
        std::vector<datagen::Item> items;
        items.push_back(datagen::GumpArtItem(kListArt, datagen::SolidShape(60, 10, 0x0D01)));
        for (std::int32_t i = 1; i <= 3; ++i)
            items.push_back(datagen::GumpArtItem(kListArt + i, datagen::SolidShape(50, 7, 0x0D02)));
        items.push_back(datagen::GumpArtItem(kListArt + 4, datagen::SolidShape(60, 8, 0x0D05)));
        UseGumpArt(items);
        // Alchemy is marked unusable so that the first usable skill has index 1, which tells an
        // index from a list position in the tests below.
        MacroChoices().skills = [] {
            return std::vector<MacroSkill>{{"Alchemy", false}, {"Anatomy", true}, {"Begging", true}};
        };
        MacroChoices().spells = [] { return std::vector<std::string>{"Clumsy (Uus Jux)", "Heal (In Mani)"}; };
    }
    void TearDown() override {
        // The choice hooks are shared by the whole program, so they are emptied before the next
        // test builds its rows.
        MacroChoices() = {};
        MacroListTest::TearDown();
    }
    // Searches the top-level gumps, where an open drop-down list stands. Null means that none is
    // open, which the tests use to see that a list has closed.
    static CListBoxControlGump* OpenList() {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* list = dynamic_cast<CListBoxControlGump*>(g)) return list;
        return nullptr;
    }
    // Presses the field with the pointer on item `item` of the list that will open under it.
    CListBoxControlGump* DropDown(CMacroCmdGump& row, CInputControlGump& field, std::int32_t item) {
        // Starts at the field's lower left corner and converts to screen coordinates. From there
        // it goes 1 down to the list, 10 past its top piece, kListRowHeight for each item before
        // the wanted one, and 5 into that item. The pointer has to be placed before
        // HandleDropDown, because the list lights the item under it as it opens.
        std::int32_t x = 0, y = field.m_height;
        field.GumpToScreenCoords(x, y);
        MouseManager::SetMousePosition(x + 30, y + 1 + 10 + kListRowHeight * item + 5);
        row.HandleDropDown(&field);
        return OpenList();
    }
};

TEST_F(MacroRowFieldTest, EachKindGetsItsArgumentField) {
    struct Case {
        MacroKind kind;
        std::int32_t param;
        std::string text;
        bool choice, typed;
        std::string shown;
    } cases[] = {
        {MacroKind::Walk, 3, "", true, false, "E (bottomright)"},
        {MacroKind::Minimize, 4, "", true, false, "Skills"},
        {MacroKind::UseSkill, 0, "", true, false, "Anatomy"},  // the first usable one at or after
        {MacroKind::CastSpell, 1, "", true, false, "Heal"},
        {MacroKind::ArmDisarm, 2, "", true, false, "Right Hand"},
        {MacroKind::Say, 0, "hail", false, true, "hail"},
        {MacroKind::Delay, 0, "30", false, true, "30"},
        {MacroKind::Bow, 0, "", false, false, ""},
    };
    for (const Case& c : cases) {
        // Built on its own and not added to a list, so the fields checked here come from the
        // constructor's arguments alone.
        CMacroCmdGump row(10, 14, static_cast<std::int32_t>(c.kind), c.param, c.text);
        SCOPED_TRACE(std::string(kActionNames[static_cast<std::size_t>(c.kind)]));
        ASSERT_NE(row.actionEntry(), nullptr);
        EXPECT_EQ(row.actionEntry()->m_value, static_cast<std::int32_t>(c.kind));
        EXPECT_EQ(row.actionEntry()->m_text, kActionNames[static_cast<std::size_t>(c.kind)]);
        EXPECT_EQ(row.argumentChoice() != nullptr, c.choice);
        EXPECT_EQ(row.argumentText() != nullptr, c.typed);
        if (CInputControlGump* field = c.choice ? row.argumentChoice() : row.argumentText()) {
            EXPECT_EQ(field->m_text, c.shown);
            // The argument field starts 4 to the right of the end of the action field, whatever
            // the width of that field.
            EXPECT_EQ(field->m_x, row.actionEntry()->m_x + row.actionEntry()->m_width + 4);
        }
        // The row keeps the value it was given even when the field shows another: UseSkill with 0
        // names the unusable Alchemy, shows "Anatomy", and still reports 0.
        EXPECT_EQ(row.Action().param, c.param);
    }
    // Kind 0 has an action field without text and no argument field of either sort.
    CMacroCmdGump blank(10, 14, 0, 0, {});
    EXPECT_EQ(blank.actionEntry()->m_text, "");
    EXPECT_EQ(blank.argumentChoice(), nullptr);
    EXPECT_EQ(blank.argumentText(), nullptr);
}

TEST_F(MacroRowFieldTest, PickingFromTheActionListRebuildsTheArgumentAndNoneRemovesTheRow) {
    CMacroCmdGump& row = *list->Rows().front();
    CListBoxControlGump* menu = DropDown(row, *row.actionEntry(), 3);
    ASSERT_NE(menu, nullptr);
    // All 36 choices are in the list, but 10 show at a time.
    EXPECT_EQ(menu->m_itemCount, 36);
    EXPECT_EQ(menu->m_visibleRows, 10);
    EXPECT_EQ(menu->m_selected, 3) << "the item under the pointer is lit at once";
    EXPECT_EQ(menu->m_ownerEntry, row.actionEntry());
    // Releasing the button takes the lit item, hands it to the row and closes the list, so menu
    // may not be used afterwards until it is set again.
    menu->HandleLButtonUp(0, 0);
    EXPECT_EQ(OpenList(), nullptr);
    EXPECT_EQ(row.kind(), static_cast<std::int32_t>(MacroKind::Yell));
    ASSERT_NE(row.argumentText(), nullptr);
    EXPECT_EQ(list->Rows().size(), 2u) << "the changed last row added a blank one";

    // Typing into the text field is the row's text.
    row.argumentText()->m_text = "help";
    // Setting m_text changes just the field; this call is what carries the text over into the row.
    row.HandleChildChange(row.argumentText());
    EXPECT_EQ(row.Action().text, "help");

    // The argument list of a Walk row: all eight directions.
    CMacroCmdGump& walk = *list->Rows().back();
    walk.ChooseAction(static_cast<std::int32_t>(MacroKind::Walk));
    menu = DropDown(walk, *walk.argumentChoice(), 6);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_itemCount, 8);
    EXPECT_EQ(menu->m_height, 18 + kListRowHeight * 8) << "every direction shows";
    menu->HandleLButtonUp(0, 0);
    EXPECT_EQ(walk.param(), 6);
    EXPECT_EQ(walk.argumentChoice()->m_text, "SW (left)");

    // "(NONE)" is the last item: the row goes.
    CMacroCmdGump& first = *list->Rows().front();
    menu = DropDown(first, *first.actionEntry(), 0);
    ASSERT_NE(menu, nullptr);
    // "(NONE)" is item 35, outside the ten rows that show, so it is selected directly and not by
    // placing the pointer.
    menu->m_selected = menu->m_itemCount - 1;
    menu->HandleLButtonUp(0, 0);
    // Three rows become two, and Walk moves from 40 up to 14.
    ASSERT_EQ(list->Rows().size(), 2u);
    EXPECT_EQ(list->Rows().front()->kind(), static_cast<std::int32_t>(MacroKind::Walk));
    EXPECT_EQ(list->Rows().front()->m_y, 14);
}

TEST_F(MacroRowFieldTest, TheSkillListOffersOnlyUsableSkills) {
    CMacroCmdGump& row = *list->Rows().front();
    row.ChooseAction(static_cast<std::int32_t>(MacroKind::UseSkill));
    EXPECT_EQ(row.param(), 1) << "a new UseSkill row starts on the first usable skill";
    // Item 1 of the two offered is Begging, whose skill index is 2. The row has to end up with 2,
    // the choice's value, and not with its place in the list.
    CListBoxControlGump* menu = DropDown(row, *row.argumentChoice(), 1);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->m_itemCount, 2);
    EXPECT_EQ(menu->m_itemTexts[0], "Anatomy");
    menu->HandleLButtonUp(0, 0);
    EXPECT_EQ(row.param(), 2);
    EXPECT_EQ(row.argumentChoice()->m_text, "Begging");
    // A field that is not the row's opens nothing.
    CInputControlGump stranger(0, 0, 0, 2446, 2446, 2, 16, 1, 902, false, true, 0);
    row.HandleDropDown(&stranger);
    EXPECT_EQ(OpenList(), nullptr);
}

// The macros live in one shared manager, so they are freed both before and after each test;
// otherwise the rows of one test would show up in the next.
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
    // Each macro is a key line, its action lines and a closing "#". F1 gets Say with the text
    // "one" and Bow, and F2 gets Salute.
    m_install.writeText("macros.txt", "F1 0 0 0\nSay one\nBow\n#\nF2 0 0 0\nSalute\n#\n");
    TheMacros().LoadMacros();
    auto made = std::make_unique<OptionsGump>(OptionsSection{});
    OptionsGump& options = *made;
    made.release()->AddTo(nullptr);
    options.SetPage(OptionsGump::kMacroPage);
    CMacroListGump& list = *options.macroList();
    // Two actions and the blank row after them.
    ASSERT_EQ(list.Rows().size(), 3u);
    EXPECT_EQ(list.Rows()[0]->text(), "one");
    // Removes Bow, and the blank row moves up to index 1. The next line therefore fills a
    // different row than this one touched, which in turn adds a new blank row.
    list.Rows()[1]->ChooseAction(kMacroNoneChoice);
    list.Rows()[1]->ChooseAction(static_cast<int>(MacroKind::Walk));
    list.Rows()[1]->ChooseArgument(3);
    // Read without applying or closing the options window: the working macros follow each change
    // of the rows. The trailing blank row is not among them, so the size is 2.
    const std::vector<MacroAction>& actions = options.workingMacros().macros[0].actions;
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[1].kind, MacroKind::Walk);
    EXPECT_EQ(actions[1].param, 3);
    // The same list gump is filled again for the second macro, so the list reference stays good:
    // Salute and a blank row.
    options.HandleButtonPress(static_cast<int>(OptionsButton::NextMacro));
    ASSERT_EQ(list.Rows().size(), 2u);
    EXPECT_EQ(list.Rows()[0]->kind(), static_cast<int>(MacroKind::Salute));
    // The window was handed over with release(), and this fixture's TearDown knows nothing of it,
    // so the test deletes it.
    DeleteGump(&options);
}

// A top-level window answering one kind query, showing an object the desktop hooks report.
class KindWindow : public TestWindow {
public:
    // Takes the query the window should answer as a member pointer. Each override compares it with
    // its own query, so at most one of them says yes.
    KindWindow(bool (CGump::*kind)() const, std::uint32_t shown)
        : TestWindow(0, 0, 10, 10, 1), kind(kind), shown(shown) {}
    bool IsPaperdollGump() const override { return kind == &CGump::IsPaperdollGump; }
    bool IsStatusGump() const override { return kind == &CGump::IsStatusGump; }
    bool IsContainerGump() const override { return kind == &CGump::IsContainerGump; }
    bool IsTextGump() const override { return kind == &CGump::IsTextGump; }
    bool IsPartyGump() const override { return kind == &CGump::IsPartyGump; }
    bool (CGump::*kind)() const;
    // Read by the shownObject hook of FindGumpByNameTest, and not by the window itself.
    std::uint32_t shown;
};

// A control that is a messenger list, as the messages window holds one.
class ListChild : public CGump {
public:
    ListChild() : CGump(0, 0, nullptr, nullptr, 0, 1, 1) {}
    bool IsMessengerList() const override { return true; }
};

class FindGumpByNameTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        // Gives 0, meaning no object, for gumps that are not a KindWindow, so the search can ask
        // about any gump.
        DesktopHooks().shownObject = [](const CGump& gump) {
            const auto* window = dynamic_cast<const KindWindow*>(&gump);
            return window != nullptr ? window->shown : 0u;
        };
    }
    void TearDown() override {
        DesktopHooks() = {};
        GumpFixture::TearDown();
    }
    // Each window opened goes in front of the earlier ones, so the order of the Open calls in a
    // test is the stacking order from back to front.
    KindWindow* Open(bool (CGump::*kind)() const, std::uint32_t shown = 0) {
        return CreateGump<KindWindow>(nullptr, kind, shown);
    }
};

TEST_F(FindGumpByNameTest, TheFrontMostWindowOfTheNamedKindShowingThePlayerOrTheBackpack) {
    constexpr std::uint32_t kPlayer = 0x100, kPack = 0x40000001;
    EXPECT_EQ(FindGumpByName(MacroWindow::Journal, kPlayer, kPack), nullptr) << "no windows";
    KindWindow* otherDoll = Open(&CGump::IsPaperdollGump, 0x200);
    // Has another mobile's paperdoll behind it and one in front, so taking the first or the last
    // paperdoll found would both give the wrong window.
    KindWindow* ownDoll = Open(&CGump::IsPaperdollGump, kPlayer);
    Open(&CGump::IsPaperdollGump, 0x300);  // in front, another mobile's
    KindWindow* bag = Open(&CGump::IsContainerGump, 0x40000002);
    KindWindow* pack = Open(&CGump::IsContainerGump, kPack);
    KindWindow* status = Open(&CGump::IsStatusGump, kPlayer);
    KindWindow* backJournal = Open(&CGump::IsTextGump);
    KindWindow* frontJournal = Open(&CGump::IsTextGump);
    KindWindow* manifest = Open(&CGump::IsPartyGump);
    // KindWindow does not override this query, so the window itself claims no kind; it is known by
    // the ListChild added to it below.
    KindWindow* messages = Open(&CGump::IsHTMLGump);
    CreateGump<ListChild>(messages);
    EXPECT_EQ(FindGumpByName(MacroWindow::Paperdoll, kPlayer, kPack), ownDoll);
    EXPECT_EQ(FindGumpByName(MacroWindow::Paperdoll, 0, kPack), nullptr) << "no player, no paperdoll";
    EXPECT_EQ(FindGumpByName(MacroWindow::Backpack, kPlayer, kPack), pack);
    // A serial of 0 has to find nothing. It is also what the hook reports for windows that show no
    // object, so it must not count as a match.
    EXPECT_EQ(FindGumpByName(MacroWindow::Backpack, kPlayer, 0), nullptr);
    EXPECT_EQ(FindGumpByName(MacroWindow::Status, kPlayer, kPack), status);
    // A journal shows no object in particular, so here the front-most one wins.
    EXPECT_EQ(FindGumpByName(MacroWindow::Journal, kPlayer, kPack), frontJournal);
    EXPECT_EQ(FindGumpByName(MacroWindow::PartyManifest, kPlayer, kPack), manifest);
    EXPECT_EQ(FindGumpByName(MacroWindow::Mail, kPlayer, kPack), messages);
    EXPECT_EQ(FindGumpByName(MacroWindow::PartyChat, kPlayer, kPack), nullptr) << "never found";
    EXPECT_EQ(FindGumpByName(MacroWindow::Configuration, kPlayer, kPack), nullptr);
    (void)otherDoll, (void)bag, (void)backJournal;
}

}  // namespace
