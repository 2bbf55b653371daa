// The new-character screens over the sample install: the profession screen's levels, sliders
// and skill choice, the creation screen's looks and name checks, the panel choice, the hue
// palette and the starting-city map with its click machine.
#include <gtest/gtest.h>

#include "LoginScreensFixture.h"
#include "platform/Clock.h"
#include "shared/base/gumps/NewCharacterScreens.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/ui/HueControl.h"
#include "shared/base/ui/ListBox.h"
#include "support/harness/Png.h"

namespace {

// Drives the screens in the order a player meets them: profession, creation, city map. The helpers
// build on one another: Creation() goes through Knight(), which goes through Profession(), so a
// fault in an earlier screen shows up in the cases of the later ones. The screens live in a global
// set and are taken from there after a step has opened them.
class NewCharacterScreensTest : public LoginScreensFixture {
protected:
    void SetUp() override {
        LoginScreensFixture::SetUp();
        // Sections loaded by earlier tests are forgotten: each test reads its own install.
        LanguageManager::startup();
        LanguageManager::shutdown();
        HueControlRandom().seed(7);
        // Pressing the advanced button sets this global, and the city map reads it too, so a
        // leftover true would change which slots are offered.
        advancedCreation = false;
        NewCharacter() = NewCharacterChoices{};
    }
    void TearDown() override {
        DeleteNewCharacterScreens();
        LoginScreensFixture::TearDown();
    }
    static CProfessionGump& Profession() {
        OpenProfessionScreen();
        return *NewCharacterScreens().profession;
    }
    // The profession screen with the Knight picked through its category.
    static CProfessionGump& Knight() {
        CProfessionGump& screen = Profession();
        // m_buttons is rebuilt by the press, so index 0 means the Warrior category first and then
        // its first child.
        Press(*screen.m_buttons[0]);  // Warrior
        Press(*screen.m_buttons[0]);  // Knight
        return screen;
    }
    static CCharCreationGump& Creation() {
        Knight();
        // Works because the Knight brings three different skills; after a refusal no creation
        // screen would exist to return.
        AcceptProfession();
        return *NewCharacterScreens().creation;
    }
    static void Type(CGump& entry, const std::string& text) {
        for (const char c : text) entry.HandleKey(static_cast<unsigned char>(c));
    }
    // Draws the whole 640 by 480 frame and dumps it to a file. The check is that the file could be
    // written; the picture is not compared with anything.
    static void Picture(const char* name) {
        CGumpManager::DrawAllGumps({0, 0, 640, 480}, false);
        EXPECT_TRUE(velmor::harness::writePng(velmor::harness::frameDumpPath(name),
                                              GraphicManager::Buffer().Surface())
                        .ok());
    }
    static void CloseBox() {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* box = dynamic_cast<CWaitingGump*>(g)) {
                CloseWaitingGump(*box);
                return;
            }
    }
};

TEST_F(NewCharacterScreensTest, ProfessionLevelsFromTheTopToAProfession) {
    CProfessionGump& screen = Profession();
    EXPECT_EQ(screen.m_records.size(), 6u);
    ASSERT_FALSE(screen.m_texts.empty());
    // Warrior, Crafter and the advanced choice, 79 pixels apart.
    ASSERT_EQ(screen.m_buttons.size(), 3u);
    EXPECT_EQ(screen.m_buttons[1]->m_y - screen.m_buttons[0]->m_y, 79);
    // -1 marks the advanced choice, which has no record; test for it before using m_record as an
    // index into m_records.
    EXPECT_EQ(screen.m_buttons[2]->m_record, -1);
    Picture("newchar_profession_top");

    Press(*screen.m_buttons[0]);
    ASSERT_EQ(screen.m_buttons.size(), 2u);
    EXPECT_EQ(screen.m_records[static_cast<std::size_t>(screen.m_buttons[1]->m_record)].name, "Archer");
    Press(*screen.m_buttons[0]);
    // The Knight is no category, so the buttons go and the sliders and skills take their place.
    EXPECT_TRUE(screen.m_buttons.empty());
    EXPECT_TRUE(screen.m_detailsShown);
    // The Knight's 50, 5 and 10 stand clamped to 10..45; its skills are Swordsmanship, Tactics, Healing.
    EXPECT_EQ(screen.m_statSliders[0]->m_value, 45);
    EXPECT_EQ(screen.m_statSliders[1]->m_value, 10);
    EXPECT_EQ(screen.m_statSliders[2]->m_value, 10);
    EXPECT_EQ(screen.m_statSliders[1]->m_thumb->m_x, 21);
    EXPECT_EQ(screen.m_chosenSkills, (std::array<std::int32_t, 3>{40, 27, 17}));
    // The skill boxes are for the advanced choice; a ready-made profession keeps them hidden.
    EXPECT_EQ(screen.m_skillBoxes[0]->m_visible, 0);
    Picture("newchar_profession_sliders");

    // Up twice: the category, then the top level.
    screen.Notify(0);
    // The first step up leaves the details for Warrior's two children, not for the top.
    EXPECT_EQ(screen.m_buttons.size(), 2u);
    screen.Notify(0);
    EXPECT_EQ(screen.m_buttons.size(), 3u);
}

TEST_F(NewCharacterScreensTest, DraggingAStatThumbRebalancesTheOthers) {
    CProfessionGump& screen = Knight();
    CSliderThumbGump& thumb = *screen.m_statSliders[0]->m_thumb;
    thumb.HandleLButtonDown(2, 2);
    // The mouse moves by the same distance as the thumb: from 96 to 64 is -32, so a press at 2 is
    // dragged to 2 - 96 + 64 = -30.
    thumb.HandleMouseDrag(2 - 96 + SliderThumbX(30, 45), 2);  // from 45 down to x 64
    // The release point plays no part: the value checked below is that of the last drag position.
    thumb.HandleLButtonUp(0, 0);
    const std::int32_t strength = screen.m_statSliders[0]->m_value;
    EXPECT_EQ(strength, SliderValueAt(SliderThumbX(30, 45), 10, 45));
    // Strength gives up points and the other two take them, so the sum stays at 45 + 10 + 10 = 65.
    EXPECT_EQ(strength + screen.m_statSliders[1]->m_value + screen.m_statSliders[2]->m_value, 65);
    // The choices follow the slider during the drag, before the profession is accepted.
    EXPECT_EQ(NewCharacter().stats[0], strength);
}

TEST_F(NewCharacterScreensTest, AcceptNeedsThreeDifferentSkills) {
    CProfessionGump& screen = Profession();
    screen.HandleEnter();  // all three skill slots are 0
    EXPECT_EQ(BoxText(), "You must have three unique skills chosen!");
    // The refusing screen hides while the box is up and comes back when the box is closed, so
    // CloseBox() is needed before the next step.
    EXPECT_EQ(screen.m_visible, 0);
    EXPECT_EQ(NewCharacterScreens().creation, nullptr);
    CloseBox();
    EXPECT_EQ(screen.m_visible, 1);

    Press(*screen.m_buttons.back());  // advanced
    EXPECT_TRUE(advancedCreation);
    EXPECT_EQ(screen.m_skillBoxes[2]->m_visible, 1);
    // Each box opens the list; a picked row fills its slot. Two equal skills still refuse.
    const auto pick = [&](std::int32_t slot, std::int32_t row) {
        Press(*screen.m_skillBoxes[static_cast<std::size_t>(slot)]);
        ASSERT_EQ(screen.m_skillList->m_visible, 1);
        // One pixel into the row, below the list's first 10 pixels: row 2 is hit at 10 + 2 *
        // RowHeight() + 1.
        screen.m_skillList->ChooseAt(30, 10 + row * screen.m_skillList->RowHeight() + 1);
        EXPECT_EQ(screen.m_skillList->m_visible, 0);
    };
    pick(0, 1);
    pick(1, 1);
    pick(2, 2);
    AcceptProfession();
    EXPECT_EQ(BoxText(), "You must have three unique skills chosen!");
    CloseBox();
    pick(1, 3);
    AcceptProfession();
    ASSERT_NE(NewCharacterScreens().creation, nullptr);
    EXPECT_EQ(screen.m_visible, 0);
    // skills holds number and value by turns, so the number of slot n sits at 2 * n: index 2
    // belongs to slot 1.
    EXPECT_EQ(NewCharacter().skills[0], screen.m_chosenSkills[0]);
    EXPECT_EQ(NewCharacter().skills[2], screen.m_chosenSkills[1]);
}

TEST_F(NewCharacterScreensTest, NoProfessionFileLeavesOnlyTheAdvancedButton) {
    std::filesystem::remove(install.path("prof.txt"));
    CProfessionGump& screen = Profession();
    EXPECT_TRUE(screen.m_records.empty());
    ASSERT_EQ(screen.m_buttons.size(), 1u);
    EXPECT_EQ(screen.m_buttons[0]->m_record, -1);
}

TEST_F(NewCharacterScreensTest, AMissingChildStopsTheLevelWithABox) {
    // Ghost is listed between two professions that exist. Buttons are built in the listed order,
    // so Smith has one, and Tailor gets none although its section is there.
    install.writeText("prof.txt",
                      "Begin\nName Guild\nTopLevel true\nType Category\nChildren Smith, Ghost, Tailor\nEnd\n"
                      "Begin\nName Smith\nEnd\nBegin\nName Tailor\nEnd\n");
    CProfessionGump& screen = Profession();
    Press(*screen.m_buttons[0]);
    EXPECT_EQ(
        BoxText(),
        "Couldn't find Profession Ghost in profession.txt.  Please insure that QZ is fully installed on "
        "your computer.");
    // The button built before the missing name stays.
    ASSERT_EQ(screen.m_buttons.size(), 1u);
    EXPECT_EQ(screen.m_records[static_cast<std::size_t>(screen.m_buttons[0]->m_record)].name, "Smith");
}

TEST_F(NewCharacterScreensTest, HostileSectionsLeaveTheTextsOut) {
    // A chunk header that claims 0xFFFFFFFF bytes with two bytes behind it. A reader that took the
    // length at its word would run far past the end.
    const std::vector<std::uint8_t> garbage{'F', 'O', 'R', 'M', 0xFF, 0xFF, 0xFF, 0xFF, 'D', 'A'};
    install.writeFile("language/professn.enu", garbage);
    install.writeFile("language/citytext.enu", garbage);
    CProfessionGump& screen = Profession();
    // A broken section counts as no section: the texts are missing, but the levels, the details
    // and the accept work as usual.
    EXPECT_TRUE(screen.m_texts.empty());
    EXPECT_EQ(screen.m_description, nullptr);
    Press(*screen.m_buttons[0]);
    Press(*screen.m_buttons[0]);
    EXPECT_TRUE(screen.m_detailsShown);
    AcceptProfession();
    CCharCreationGump& creation = *NewCharacterScreens().creation;
    creation.m_name->m_text = "Kara";
    AcceptCharacterAppearance();
    ASSERT_NE(NewCharacterScreens().cityMap, nullptr);
    EXPECT_EQ(NewCharacterScreens().cityMap->m_description, nullptr);
    EXPECT_EQ(NewCharacterScreens().cityMap->GetCityText(2), std::nullopt);
}

TEST_F(NewCharacterScreensTest, EscapeOnTheProfessionScreenWithNoCharactersLeavesIt) {
    CProfessionGump& screen = Profession();
    // Escape at the top level with no characters removes the screen itself, unlike the creation
    // screen, which Escape merely hides.
    screen.HandleEscape();
    EXPECT_EQ(NewCharacterScreens().profession, nullptr);
}

TEST_F(NewCharacterScreensTest, NameChecks) {
    CCharCreationGump& screen = Creation();
    const std::pair<const char*, const char*> cases[] = {
        {"A", "Your character name is too short."},
        {"Lord Xy", "Unacceptable name."},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        screen.m_name->m_text = name;
        screen.HandleEnter();
        EXPECT_EQ(BoxText(), message);
        EXPECT_EQ(screen.m_visible, 0);
        EXPECT_EQ(NewCharacterScreens().cityMap, nullptr);
        CloseBox();
        EXPECT_EQ(screen.m_visible, 1);
    }
    // Digits pass the typing filter; the whole-name test refuses them.
    screen.m_name->m_text.clear();
    screen.m_name->m_caret = 0;
    CGumpManager::focusGump = screen.m_name;
    Type(*screen.m_name, "Ka1ra");
    EXPECT_EQ(screen.m_name->m_text, "Ka1ra");
    screen.HandleEnter();
    EXPECT_EQ(BoxText(), "Unacceptable name.");
    CloseBox();
    screen.m_name->m_text = "Kara";
    screen.HandleEnter();
    ASSERT_NE(NewCharacterScreens().cityMap, nullptr);
    EXPECT_EQ(screen.m_visible, 0);
    // Escape goes back one screen at a time: the map is removed and the creation screen shown,
    // then the creation screen is hidden and the profession screen shown.
    NewCharacterScreens().cityMap->HandleEscape();
    EXPECT_EQ(NewCharacterScreens().cityMap, nullptr);
    EXPECT_EQ(screen.m_visible, 1);
    screen.HandleEscape();
    EXPECT_EQ(screen.m_visible, 0);
    EXPECT_EQ(NewCharacterScreens().profession->m_visible, 1);
}

TEST_F(NewCharacterScreensTest, GenderAndHairStyles) {
    CCharCreationGump& screen = Creation();
    EXPECT_FALSE(screen.m_isFemale);
    EXPECT_EQ(screen.m_hairGraphic, 0x203B);
    EXPECT_EQ(screen.m_hairBox->m_text, "Short");
    Picture("newchar_creation_male");
    ToggleCharacterGender();
    EXPECT_TRUE(screen.m_isFemale);
    // Female takes away the facial hair box and panel 5, and shows panel 3 in place of panel 2.
    EXPECT_EQ(screen.m_beardBox->m_visible, 0);
    EXPECT_EQ(screen.m_panels[5]->m_visible, 0);
    EXPECT_EQ(screen.m_panels[2]->m_visible, 0);
    EXPECT_EQ(screen.m_panels[3]->m_visible, 1);
    // A press on the hair box, a drag to the "Buns" row and the release pick it.
    screen.HandleDropDown(screen.m_hairBox);
    auto* list = dynamic_cast<CPopupListBoxGump*>(MouseManager::Capture());
    ASSERT_NE(list, nullptr);
    // Rows run from 0 to 10, so the row picked below is the last one.
    EXPECT_EQ(list->m_itemCount, 11);
    const std::int32_t row10 = 10 * kListRowHeight + 8;
    list->HandleMouseDrag(20, row10);
    list->HandleLButtonUp(20, row10);
    EXPECT_EQ(screen.m_hairIndex, 10);
    EXPECT_EQ(screen.m_hairGraphic, 0x2046);
    EXPECT_EQ(screen.m_hairBox->m_text, "Buns");
    Picture("newchar_creation_female");
    // No facial hair for a female.
    screen.HandleDropDown(screen.m_beardBox);
    // The popup takes the mouse capture when it opens; no popup there means that the request was
    // ignored.
    EXPECT_EQ(dynamic_cast<CPopupListBoxGump*>(MouseManager::Capture()), nullptr);
    ToggleCharacterGender();
    // The switch drops the style instead of carrying it over: style 10 for a female becomes 0,
    // with no graphic.
    EXPECT_EQ(screen.m_hairIndex, 0);
    EXPECT_EQ(screen.m_hairGraphic, 0);
    EXPECT_EQ(screen.m_hairBox->m_text, "NONE");
    EXPECT_EQ(screen.m_beardBox->m_visible, 1);
    EXPECT_EQ(HairPreviewArt(0x2046, true), 1841);
    EXPECT_EQ(HairPreviewArt(0x203C, false), 1876);
    EXPECT_EQ(BeardPreviewArt(0x204D), 1887);
}

TEST_F(NewCharacterScreensTest, PanelsOpenPickersAndPickersSetHues) {
    CCharCreationGump& screen = Creation();
    // Skin, hair and facial hair start on the first swatch of their palettes.
    EXPECT_EQ(screen.m_skinHue, 1001);
    EXPECT_EQ(screen.m_hairHue, 1101);
    EXPECT_EQ(screen.m_beardHue, 1101);
    screen.m_panels[0]->HandleLButtonDown(5, 5);
    CHueControlGump& skin = *screen.m_pickers[0];
    EXPECT_EQ(skin.m_visible, 1);
    EXPECT_EQ(skin.m_firstChild == nullptr && screen.m_firstChild == &skin, true);
    skin.HandleLButtonDown(skin.m_offsetX + 2 * skin.m_cellWidth + 1,
                           skin.m_offsetY + 3 * skin.m_cellHeight + 1);
    EXPECT_EQ(skin.m_visible, 0);
    // The palette runs down the columns, 8 hues in a column: row 3 of column 2 is 1001 + 3 + 16 =
    // 1020.
    EXPECT_EQ(screen.m_skinHue, 1001 + 3 + 8 * 2);
    // The skirt panel opens the pants picker.
    ToggleCharacterGender();
    screen.m_panels[3]->HandleLButtonDown(5, 5);
    // Panels and pickers are not numbered alike: panel 3 opens picker 4.
    EXPECT_EQ(screen.m_pickers[4]->m_visible, 1);
}

TEST_F(NewCharacterScreensTest, HuePalettes) {
    // Where a column holds 8 consecutive hues, the top of the last one is first + 8 * (columns -
    // 1): 1001 + 56 = 1057 and 1101 + 40 = 1141. For kind 3 the top row goes up by 5 a column
    // instead: 201 + 19 * 5 = 296.
    const struct {
        std::int32_t kind, rows, columns;
        std::int32_t first, lastColumnRow0;
    } cases[] = {{0, 8, 8, 1001, 1057}, {1, 8, 6, 1101, 1141}, {3, 50, 20, 201, 296}, {7, 8, 8, 1001, 1057}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CHueControlGump palette(0, 0, 125, 280, c.kind, nullptr, 3604, false);
        EXPECT_EQ(palette.m_rows, c.rows);
        EXPECT_EQ(palette.m_columns, c.columns);
        EXPECT_EQ(palette.HueAt(0, 0), c.first);
        EXPECT_EQ(palette.HueAt(0, c.columns - 1), c.lastColumnRow0);
        // Whole pixels: 125 / 8 is 15, 125 / 6 is 20 and 125 / 20 is 6. What the grid leaves over
        // is halved to centre it.
        EXPECT_EQ(palette.m_cellWidth, 125 / c.columns);
        EXPECT_EQ(palette.m_offsetX, (125 - palette.m_gridWidth) / 2);
    }
    CHueControlGump clothes(0, 0, 125, 280, 3, nullptr, 3604, false);
    // Rows of the clothes palette do not follow one another by hue: row 0 begins at 201, row 3 at
    // 102.
    EXPECT_EQ(clothes.HueAt(3, 0), 102);
    EXPECT_EQ(clothes.HueAt(49, 0), 413);
    // The seeded generator picks the same start twice.
    HueControlRandom().seed(3);
    CHueControlGump a(0, 0, 125, 280, 4, nullptr, 3604, true);
    // Building the first palette draws from the shared generator, so it is seeded again.
    HueControlRandom().seed(3);
    CHueControlGump b(0, 0, 125, 280, 4, nullptr, 3604, true);
    EXPECT_EQ(a.m_selectedHue, b.m_selectedHue);
}

// Counts what a panel tells its owner.
class CountingOwner : public CGump {
public:
    void HandleChildChange(CGump*) override { ++told; }
    int told = 0;
};

TEST_F(NewCharacterScreensTest, PanelChoice) {
    CountingOwner owner;
    CPanelChoiceGump panel(0, 0, 130, 40, &owner, 3500);
    panel.AddEntry(0, 1153, "Skin Tone");
    // Hover anywhere lights the entry.
    panel.HandleMouseMove(100, 30);
    EXPECT_TRUE(panel.m_mouseOver);
    EXPECT_EQ(panel.m_hoveredRow, -1);
    panel.HandleMouseMove(5, 2);
    EXPECT_EQ(panel.m_hoveredRow, 0);
    panel.HandleMouseMoveAway();
    EXPECT_FALSE(panel.m_mouseOver);
    // A press below the last row tells the owner once; the held repeat does not.
    panel.HandleLButtonDown(5, 35);
    EXPECT_EQ(owner.told, 1);
    for (int i = 0; i < 6; ++i) panel.HandleMouseTick();
    EXPECT_EQ(owner.told, 1);
    panel.HandleLButtonUp(5, 35);
    // Held on the row past the double-click time: every second frame tells the owner.
    clock.advance(2000);
    panel.HandleMouseTick();
    owner.told = 0;
    panel.HandleLButtonDown(5, 2);
    EXPECT_EQ(owner.told, 1);
    clock.advance(MouseManager::GetDoubleClickTime() + 1);
    for (int i = 0; i < 6; ++i) panel.HandleMouseTick();
    EXPECT_TRUE(panel.m_held);
    // One call from the press and one from every second of the six ticks: 1 + 3 = 4.
    EXPECT_EQ(owner.told, 4);
    panel.HandleLButtonUp(5, 2);
    EXPECT_FALSE(panel.m_held);
    panel.HandleMouseTick();
    EXPECT_EQ(owner.told, 4);
    panel.HandleScroll(1, 0, nullptr);  // a range of 0 does nothing
    EXPECT_EQ(panel.m_firstShown, 0);
}

TEST_F(NewCharacterScreensTest, CityMap) {
    CCharCreationGump& screen = Creation();
    screen.m_name->m_text = "Kara";
    AcceptCharacterAppearance();
    CVaskMapGump& map = *NewCharacterScreens().cityMap;
    EXPECT_EQ(map.m_selected, 2);
    ASSERT_NE(map.m_description, nullptr);
    EXPECT_EQ(map.GetCityText(2), u"c2 p1\n\nc2 p2");
    Picture("newchar_city_map");
    for (std::int32_t slot = 0; slot < 9; ++slot)
        EXPECT_EQ(IsCityOffered(slot), slot >= 1 && slot <= 4) << slot;
    const auto label = [](std::int32_t slot) {
        return std::pair{kCitySlots[static_cast<std::size_t>(slot)].x + 2,
                         kCitySlots[static_cast<std::size_t>(slot)].y + 1};
    };
    // The point lies on the label of slot 0, but that slot is not offered, so no city is reported.
    EXPECT_EQ(map.CityAt(label(0).first, label(0).second), -1);
    EXPECT_EQ(map.CityAt(label(3).first, label(3).second), 3);
    // The hover stays when the mouse leaves.
    map.HandleMouseMove(label(4).first, label(4).second);
    EXPECT_EQ(map.m_hovered, 4);
    map.HandleMouseMoveAway();
    EXPECT_EQ(map.m_hovered, 4);
    // A press held past the double-click time selects but does not accept.
    map.HandleLButtonDown(label(1).first, label(1).second);
    clock.advance(MouseManager::GetDoubleClickTime() + 1);
    map.HandleMouseTick();
    map.HandleLButtonUp(label(1).first, label(1).second);
    EXPECT_EQ(map.m_selected, 1);
    // An empty text means that no box is open, so nothing was committed.
    EXPECT_EQ(BoxText(), "");
    // With the advanced choice every slot is offered.
    advancedCreation = true;
    // CityAt reads the flag when called, so the open map follows the change at once.
    EXPECT_EQ(map.CityAt(label(0).first, label(0).second), 0);
    advancedCreation = false;
}

TEST_F(NewCharacterScreensTest, CommitFillsTheChoicesOnce) {
    LoginState().cities = {{"A: a", 7}, {"B: b", 9}, {"C: c", 11}};
    CCharCreationGump& screen = Creation();
    ToggleCharacterGender();
    // Put in by hand after the switch, since a female has no box to choose one. The commit has to
    // clear the graphic, yet the hue goes through as 1105 + 1.
    screen.m_beardGraphic = 0x2040;
    screen.m_beardHue = 1105;
    screen.m_name->m_text = "Kara";
    AcceptCharacterAppearance();
    CVaskMapGump& map = *NewCharacterScreens().cityMap;
    // A double click on water accepts the selected city.
    map.HandleLButtonDown(600, 20);
    map.HandleLButtonUp(600, 20);
    map.HandleLButtonDown(600, 20);
    map.HandleLButtonUp(600, 20);
    const NewCharacterChoices& choices = NewCharacter();
    EXPECT_TRUE(choices.isFemale);
    EXPECT_EQ(choices.beardGraphic, 0);
    EXPECT_EQ(choices.beardHue, 1106);
    EXPECT_EQ(choices.skinHue, 1002);
    // The double click hit no label, so the selection stayed at the default slot 2, whose entry in
    // the city list has the number 11.
    EXPECT_EQ(choices.startingCity, 11);
    EXPECT_EQ(choices.stats, (std::array<std::uint8_t, 3>{45, 10, 10}));
    EXPECT_EQ(choices.skills, (std::array<std::uint8_t, 6>{40, 30, 27, 30, 17, 40}));
    EXPECT_EQ(Config().playerName, "Kara");
    EXPECT_EQ(BoxText(), "Creating character... ");
    // A second commit while the box is open is ignored.
    NewCharacter().startingCity = 0;
    // The 0 set just before would turn back into 11 if this commit ran.
    CommitCharacterCreation();
    EXPECT_EQ(NewCharacter().startingCity, 0);
    // A slot beyond the city list sends 255.
    CloseBox();
    // The selected slot 2 has no entry in a list of one. The box had to be closed first, or this
    // commit would be ignored too.
    LoginState().cities.resize(1);
    CommitCharacterCreation();
    EXPECT_EQ(NewCharacter().startingCity, 255);
}

}  // namespace
