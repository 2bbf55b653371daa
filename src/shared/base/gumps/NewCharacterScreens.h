// The three screens of a new character: the profession screen (stats and skills, from
// "prof.txt"), the character creation screen (name, sex and looks) and the starting-city map,
// whose acceptance sends the create request; with their parts (the panel choice, the sliders,
// the profession buttons, the skill boxes and the skill list).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/base/gumps/LoginScreens.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/resources/ProfessionFile.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/InputControl.h"

// These names are enough here because they are first used through pointers and references. A
// source file that calls into or deletes a CHueControlGump or HTMLBox needs the full class first.
class CHueControlGump;
class HTMLBox;
class CProfessionGump;
class CCharCreationGump;
class CVaskMapGump;

// The choices the three screens and the shard choice fill, as the create request sends them.
NewCharacterChoices& NewCharacter();
// Set while the free ("advanced") choice is shown; the city map then offers every city.
extern bool advancedCreation;

// Each pointer starts null, so test it before use. The struct has no destructor and frees nothing
// when it goes away.
struct NewCharacterScreenState {
    CProfessionGump* profession = nullptr;
    CCharCreationGump* creation = nullptr;
    CVaskMapGump* cityMap = nullptr;
};
NewCharacterScreenState& NewCharacterScreens();

// The character selection's new-character action: the profession screen, made when missing.
void OpenProfessionScreen();
// The login's answer tears the three screens down.
void DeleteNewCharacterScreens();

// ---- The panel choice ----------------------------------------------------------------------

class CPanelChoiceGump final : public PictureGump {
public:
    // The fixed size of m_entries: valid indexes run from 0 to 99, and the array cannot grow.
    static constexpr std::int32_t kEntries = 100;
    CPanelChoiceGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, CGump* owner,
                     std::int32_t art);

    void AddEntry(std::int32_t value, std::uint16_t hue, const std::string& text);
    void RedrawList();
    std::int32_t RowHeight() const;
    // The entry under (x, y), -1 for none.
    std::int32_t RowAt(std::int32_t x, std::int32_t y) const;
    void SelectAt(std::int32_t x, std::int32_t y);

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;
    void HandleScroll(std::int32_t position, std::int32_t range, CGump* source) override;
    bool IsInGameView() const override { return true; }

    struct Entry {
        std::int32_t value = 0;
        std::uint16_t hue = 0;
        std::string text;
    };
    // All 100 entries exist from construction, so an unused one reads as value 0, hue 0 and empty
    // text. Nothing in the entry itself marks it as unused.
    std::array<Entry, kEntries> m_entries{};
    std::int32_t m_count = 0;
    std::int32_t m_firstShown = 0;
    // -1 matches what RowAt gives for no entry; 0 would not do, as it is the first row.
    std::int32_t m_hoveredRow = -1;
    bool m_mouseOver = false;
    ClipRect m_listArea{};
    CGump* m_owner = nullptr;
    std::int32_t m_pressX = 0, m_pressY = 0;
    bool m_pressed = false;
    std::int32_t m_clickState = 0;
    // Unsigned, so now minus then stays right when the clock wraps: 5 - 0xFFFFFFFB gives 10.
    std::uint32_t m_clickTime = 0;
    bool m_held = false;
    std::int32_t m_repeat = 0;
};

// ---- The sliders ---------------------------------------------------------------------------

class CSliderGump;

// Ties three sliders together. Each slider holds its group by reference while the group points
// back at its sliders, so a group must stay at one address for as long as they live. A copied
// group would leave the sliders bound to the old one.
class SliderGroup {
public:
    SliderLimits limits;
    std::int32_t type = 0;
    // Null until the owner sets it, so a change can be passed on only after that.
    CProfessionGump* listener = nullptr;
    std::array<CSliderGump*, 3> sliders{};
    // An index from 0 to 2 once a slider has changed; -1 before that, and then it must not index
    // the array.
    std::int32_t lastChanged = -1;

    // Slider `index` (0..2 in the group) changed.
    void Notify(std::int32_t index);
    void Rebalance(std::int32_t index);
};

// The part of a slider that the mouse can grab: the slider's own HitTest refuses every point, so
// presses and drags arrive here and reach the value through SetFromThumb.
class CSliderThumbGump final : public CGump {
public:
    explicit CSliderThumbGump(CSliderGump& slider);
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    bool IsTransparent() const override { return true; }

    CSliderGump& m_slider;
    bool m_dragging = false;
};

class CSliderGump final : public PictureGump {
public:
    CSliderGump(std::int32_t x, std::int32_t y, SliderGroup& group, std::int32_t index);
    // The value from the thumb's place, clamped; the group is told.
    void SetFromThumb();
    void SetValue(std::int32_t value);
    void PlaceThumb();
    // The full width of the track picture, with nothing taken off for the thumb.
    std::int32_t TrackWidth() const { return m_width; }
    bool HitTest(std::int32_t, std::int32_t) override { return false; }

    SliderGroup& m_group;
    // Not the number SliderGroup::Notify takes, which runs from 0 to 2. Passing 3 straight on
    // would read past the end of the group's three sliders.
    std::int32_t m_index = 1;  // 1 to 6
    // The starting value equals the minimum, so a new slider is within its range before any limits
    // are applied.
    std::int32_t m_minimum = 0, m_maximum = 100, m_value = 0;
    CSliderThumbGump* m_thumb = nullptr;
};

// ---- The profession screen -----------------------------------------------------------------

class CProfessionButtonGump final : public CGump {
public:
    // `record` -1 is the advanced choice.
    CProfessionButtonGump(std::int32_t x, std::int32_t y, CProfessionGump& screen, std::int32_t record);
    void Redraw();
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    bool IsTransparent() const override { return true; }

    // A reference cannot be cleared or pointed elsewhere, so a button must not be used after its
    // screen is gone.
    CProfessionGump& m_screen;
    std::int32_t m_record = -1;
    bool m_pressed = false;
};

class CSkillBoxGump final : public CFramedInputControlGump {
public:
    CSkillBoxGump(std::int32_t x, std::int32_t y, CProfessionGump& listener, std::int32_t type);
    // Left empty so that the base class's press handling does not run; the box acts on the release
    // alone.
    void HandleLButtonDown(std::int32_t, std::int32_t) override {}
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;

    CProfessionGump& m_listener;
    std::int32_t m_type = 0;
};

class CSkillChoiceGump final : public CScrollChoiceGump {
public:
    CSkillChoiceGump(std::int32_t x, std::int32_t y, CProfessionGump& listener);
    void ChooseAt(std::int32_t x, std::int32_t y) override;

    CProfessionGump& m_listener;
    // -1 stands for no pick, which leaves 0 free to be a real one.
    std::int32_t m_picked = -1;
};

// The hub of the profession screen. Sliders, skill boxes, skill list and profession buttons each
// hold a way back to it, and ordinary buttons reach it through ButtonListener.
class CProfessionGump final : public PictureGump, public ButtonListener {
public:
    CProfessionGump();
    ~CProfessionGump() override;

    void Notify(std::int32_t type);
    // The button's value becomes the type unchanged. Button values and the types passed by other
    // callers therefore share one set of numbers, and a clash would be handled as the same event.
    void OnButtonClick(std::int32_t value) override { Notify(value); }
    void BuildButtons(std::int32_t record);
    // m_buttons holds plain pointers, so none kept from before this call may be used after it.
    void DeleteButtons();
    void SelectProfession(std::int32_t record);
    void StoreProfessionChoices();
    void RebuildDescription();
    void Redraw();
    // No text and an empty text are different answers, so test the result before reading it. The
    // text is returned by value and does not depend on m_texts afterwards.
    std::optional<std::u16string> GetDescriptionText(std::int32_t n) const;

    // Every point counts as a hit, whatever the picture's size or shape.
    bool HitTest(std::int32_t, std::int32_t) override { return true; }
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleEnter() override;
    void HandleEscape() override;

    // Buttons refer to a record by its number, so reordering or erasing records while buttons
    // exist would make them stand for other professions.
    std::vector<ProfessionRecord> m_records;
    std::vector<std::u16string> m_texts;  // the "professn" section, empty when missing
    std::vector<CProfessionButtonGump*> m_buttons;
    // Starts at -1, so it has to be checked before it is used as an index.
    std::int32_t m_current = -1;
    bool m_detailsShown = false;
    HTMLBox* m_description = nullptr;
    CSkillChoiceGump* m_skillList = nullptr;
    CSimpleButtonGump* m_upButton = nullptr;
    std::array<CSkillBoxGump*, 3> m_skillBoxes{};
    std::int32_t m_choosingSlot = 0;
    // Held by value, so the sliders' references last as long as the screen's members do. Members
    // are destroyed after the destructor body but before the base classes' destructors, so no
    // slider may touch its group from there on.
    SliderGroup m_statGroup, m_skillGroup;
    std::array<CSliderGump*, 3> m_statSliders{}, m_skillSliders{};
    std::array<std::int32_t, 3> m_chosenSkills{};

private:
    void ShowDescription(const std::u16string& text);
    void ShowSliders(bool shown);
};

bool IsSkillSelectable(std::int32_t skill);
// The way forward is AcceptProfession, AcceptCharacterAppearance, then CommitCharacterCreation.
// The Return functions are the steps back.
void AcceptProfession();
void ReturnFromProfessionGump();

// ---- The character creation screen ---------------------------------------------------------

struct StyleRow {
    const char* name;
    std::int32_t graphic;
    std::int32_t maleArt;
    std::int32_t femaleArt;
};
// The size is part of the type, so adding a row means changing it here and at the definition.
// Valid rows are 0 to 10 here and 0 to 7 for facial hair.
extern const std::array<StyleRow, 11> kHairStyles;
extern const std::array<StyleRow, 8> kFacialHairStyles;
// The preview art of a hair or beard graphic for the sex, 0 for none.
std::int32_t HairPreviewArt(std::int32_t graphic, bool female);
// Takes no sex, unlike HairPreviewArt, although a StyleRow has an art for each.
std::int32_t BeardPreviewArt(std::int32_t graphic);

// Take care with indexes: m_panels and m_pickers are ordered differently. Index 1 is the shirt
// panel but the hair picker, and the skirt has a panel but no picker of its own.
class CCharCreationGump final : public PictureGump {
public:
    CCharCreationGump();
    ~CCharCreationGump() override;

    void Redraw();
    void HandleChildChange(CGump* child) override;
    void HandleDropDown(CGump* box) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleEnter() override;
    void HandleEscape() override;
    std::int32_t GetTooltip(std::int32_t, std::int32_t) override { return -1; }
    bool HitTest(std::int32_t x, std::int32_t y) override;
    bool IsInGameView() const override { return true; }
    // Lets code that holds only a CGump pointer recognise this screen without a cast.
    bool IsCharCreationGump() const override { return true; }

    CInputControlGump* m_name = nullptr;
    CFramedInputControlGump* m_hairBox = nullptr;
    CFramedInputControlGump* m_beardBox = nullptr;
    CInputControlGump* m_hairLabel = nullptr;
    CInputControlGump* m_beardLabel = nullptr;
    // Skin, shirt, pants, skirt, hair, facial hair.
    std::array<CPanelChoiceGump*, 6> m_panels{};
    // Skin, hair, facial hair, shirt, pants.
    std::array<CHueControlGump*, 5> m_pickers{};
    CButtonGump* m_maleButton = nullptr;
    CButtonGump* m_femaleButton = nullptr;
    std::int32_t m_skinHue = 0, m_hairHue = 0, m_beardHue = 0, m_shirtHue = 0, m_pantsHue = 0;
    std::int32_t m_hairIndex = 1, m_beardIndex = 0;
    // Kept apart from the indexes above, so a change of style has to update both the index and the
    // graphic.
    std::int32_t m_hairGraphic = 0x203B, m_beardGraphic = 0;
    bool m_isFemale = false;
};

void ToggleCharacterGender();
void AcceptCharacterAppearance();
void ReturnToProfessionGump();
// Fills the choices from the screens and sends the create request.
void CommitCharacterCreation();

// ---- The starting-city map -----------------------------------------------------------------

struct CitySlot {
    // A plain pointer that owns nothing; the text must outlive the table.
    const char* town;
    std::int32_t x, y;
};
// Nine rows, so a slot number is valid from 0 to 8.
extern const std::array<CitySlot, 9> kCitySlots;
bool IsCityOffered(std::int32_t slot);

class CVaskMapGump final : public PictureGump {
public:
    CVaskMapGump(CGump* owner, std::int32_t mapArt);
    ~CVaskMapGump() override;

    void Redraw();
    void RebuildCityText();
    std::optional<std::u16string> GetCityText(std::int32_t slot) const;
    std::int32_t CityAt(std::int32_t x, std::int32_t y) const;
    void SelectCity(std::int32_t slot);

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    // Does nothing, so m_hovered keeps its last city when the mouse leaves the map.
    void HandleMouseMoveAway() override {}
    void HandleMouseTick() override;
    void HandleEnter() override;
    void HandleEscape() override;
    bool IsClosable() const override { return true; }

    std::int32_t m_mapArt = 5528;
    // Selected and hovered city both start at slot 2, the third row of kCitySlots, so each is a
    // valid slot before the mouse has moved.
    std::int32_t m_selected = 2;
    std::int32_t m_hovered = 2;
    std::string m_selectedName;
    HTMLBox* m_description = nullptr;
    std::vector<std::u16string> m_texts;  // the "citytext" section
    std::int32_t m_pressX = 0, m_pressY = 0;
    bool m_pressed = false;
    std::int32_t m_clickState = 0;
    std::uint32_t m_clickTime = 0;
    bool m_held = false;
    std::int32_t m_repeat = 0;
};

void ReturnToCharacterCreation();
