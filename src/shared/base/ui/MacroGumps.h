// The macro editor's rows: CMacroCmdGump (an action and its argument) and CMacroListGump (up
// to ten rows 26 pixels apart, one blank row at the end, scrolled by two buttons); and what
// the rows' drop-downs offer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGump.h"
#include "shared/base/ui/Macros.h"

// The action value of "(NONE)", which removes its row.
inline constexpr std::int32_t kMacroNoneChoice = 99;
inline constexpr std::array<std::string_view, 8> kDirectionDisplayNames{
    "NW (top)",    "N (topright)",   "NE (right)", "E (bottomright)",
    "SE (bottom)", "S (bottomleft)", "SW (left)",  "W (topleft)"};
inline constexpr std::array<std::string_view, 3> kHandDisplayNames{"", "Left Hand", "Right Hand"};
// Windows that can be minimised, by window index.
inline constexpr std::array<bool, 12> kMinimisableWindows{true, true, true,  true,  true, true,
                                                          true, true, false, false, true, true};

struct MacroChoice {
    std::int32_t value = 0;
    std::string name;
    bool operator==(const MacroChoice&) const = default;
};

// The action drop-down: every kind but Command, then "(NONE)".
std::vector<MacroChoice> MacroActionChoices();
// The argument drop-down of a kind (empty for kinds without one). Skills are offered when
// usable; spells up to the first empty name.
struct MacroSkill {
    std::string name;
    bool usable = true;
};
std::vector<MacroChoice> MacroArgumentChoices(MacroKind kind, const std::vector<MacroSkill>& skills,
                                              const std::vector<std::string>& spells);
// Kinds whose argument is typed text.
bool MacroKindTakesText(MacroKind kind);

class CMacroListGump;
class CInputControlGump;

// Where a row's drop-downs find the skills and spells; filled by the owner of those tables.
// Unset, the macro store's names are offered, every skill usable.
struct MacroChoiceSource {
    std::function<std::vector<MacroSkill>()> skills;
    std::function<std::vector<std::string>()> spells;
};
MacroChoiceSource& MacroChoices();

class CMacroCmdGump final : public CGump {
public:
    static constexpr std::int32_t kWidth = 270, kHeight = 26;

    CMacroCmdGump(std::int32_t x, std::int32_t y, std::int32_t kind, std::int32_t param, std::string text);
    bool IsMacroCmdGump() const override { return true; }
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    // A field of the row changed: the action field chooses the action, the others the argument.
    void HandleChildChange(CGump* child) override;
    // A drop-down field was pressed: its list opens under it, the item under the pointer lit.
    void HandleDropDown(CGump* field) override;

    // The action field took a value: "(NONE)" removes the row, another kind resets the
    // argument; the list hears of the change.
    void ChooseAction(std::int32_t value);
    void ChooseArgument(std::int32_t value);
    void SetText(std::string text);

    std::int32_t kind() const { return m_kind; }
    std::int32_t param() const { return m_param; }
    const std::string& text() const { return m_text; }
    MacroAction Action() const;
    CInputControlGump* actionEntry() const { return m_actionEntry; }
    CInputControlGump* argumentChoice() const { return m_argumentChoice; }
    CInputControlGump* argumentText() const { return m_argumentText; }

private:
    void Report();
    // The argument fields of the kind, the old ones deleted first.
    void BuildArgumentFields();
    std::string ArgumentName(std::int32_t value) const;
    CInputControlGump* m_actionEntry = nullptr;
    CInputControlGump* m_argumentChoice = nullptr;
    CInputControlGump* m_argumentText = nullptr;
    bool m_held = false;
    std::int32_t m_kind = 0, m_param = 0;
    std::string m_text;
};

class CMacroListGump final : public CGump {
public:
    static constexpr std::int32_t kRowStep = 26, kMaxRows = 10, kFirstRowY = 14;

    CMacroListGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t art);

    void AddRow(std::int32_t kind, std::int32_t param, std::string text);
    void RemoveRow(CMacroCmdGump* row);
    void HandleChildChange(CGump* child) override;
    void ScrollUp();
    void ScrollDown();

    // The rows from top to bottom.
    std::vector<CMacroCmdGump*> Rows() const;
    // The actions of the rows that have one, top to bottom.
    std::vector<MacroAction> Actions() const;
    CButtonGump* upButton() const { return m_up; }
    CButtonGump* downButton() const { return m_down; }

private:
    void ShowByPlace(CMacroCmdGump& row) const;
    CButtonGump* m_up = nullptr;
    CButtonGump* m_down = nullptr;
};
