// CSkillGump: the skills window. The player's window lists the skills under the player's
// groups with their values, a use button for usable skills and a lock button per skill; the
// player expands, selects, renames, creates and deletes groups and drags skills between them.
// A read-only window shows another mobile's values and locks and sends nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "shared/base/gumps/SkillList.h"
#include "shared/base/ui/CGump.h"

class CButtonGump;
class CThumbGump;
class CToggleControlGump;
class CInputControlGump;

class CSkillGump : public CGump {
public:
    static constexpr std::int32_t kWidth = 345, kHeight = 300;
    CSkillGump(std::int32_t x, std::int32_t y);
    ~CSkillGump() override;

    void SetUsesLocalValues(bool local);
    void SetSkillValues(std::size_t skill, std::uint16_t value, std::uint16_t base, std::uint16_t lock);
    void RedrawList(std::int32_t line = -1);

    struct Hit {
        SkillLine line;
        std::int32_t top = 0;
    };
    // The line under (x, y) in window coordinates, when the point is in its zone.
    std::optional<Hit> LineAt(std::int32_t x, std::int32_t y) const;

    void ScrollUp();
    void ScrollDown();
    void NewGroup();
    void UseSkill(std::int32_t skill);
    // The lock button of a skill was released.
    void LockClicked(std::int32_t skill);
    void EndNameEditing();
    void SetShowReal(bool on);

    void Draw(const ClipRect& clip) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;
    void HandleScroll(std::int32_t value, std::int32_t range, CGump* source) override;
    void HandleKey(std::int32_t key) override;
    void HandleChildChange(CGump* child) override;
    // A new size from the resize frame or the desktop restore: the width rounded up to a
    // multiple of 8; controls in the right or lower half follow the edge they are near.
    void Resize(std::int32_t width, std::int32_t height, std::int32_t flag) override;
    // The resize handle: a frame as wide as the window, from 220 high down to 20 above the
    // screen's bottom edge.
    void OpenResizeGump();
    void HandleEnter() override;
    void Update() override;
    // The window or its name field lost the keyboard focus: name editing ends.
    void OnLoseFocus();

    bool IsSkillGump() const override { return true; }
    bool IsDropTarget() const override { return true; }

    // The value, base value and lock of a skill as this window shows them.
    std::uint16_t ShownValue(std::size_t skill) const;
    std::uint16_t BaseValue(std::size_t skill) const;
    std::uint8_t LockOf(std::size_t skill) const;
    std::int32_t Total() const;

    SkillList m_list;
    bool m_readOnly = false;
    std::int32_t m_listLeft = 28, m_listTop = 74, m_listRight = 255, m_listBottom = 0;
    CInputControlGump* m_nameEntry = nullptr;
    CThumbGump* m_thumb = nullptr;
    CToggleControlGump* m_showRealToggle = nullptr;
    bool m_pressedHeader = false, m_pressedSkill = false, m_editingName = false;
    std::int32_t m_pressedIndex = 0;
    std::int32_t m_selectedGroup = -1;
    bool m_dragMode = false, m_buttonDown = false;
    std::uint32_t m_pressTick = 0;
    std::int32_t m_clickState = 0;
    std::int32_t m_pressX = 0, m_pressY = 0;
    std::int32_t m_editTop = 0;
    bool m_focusingEntry = false;
    bool m_showReal = false, m_usesLocalValues = false;
    std::array<std::uint16_t, SkillTables::kSkillCount> m_localValue{}, m_localBase{}, m_localLock{};

private:
    void Action(std::int32_t x);
    void BeginDrag();
    void BeginNameEditing();
    void DeleteSelectedGroup();
    void LayoutLineButtons();
    void ClearLineButtons();
    std::int32_t LineHit(const SkillLine& line) const;
};

// The player's window, or null; the request that opens it with the next skill list; the
// skill the use button last used (the macros' LastSkill).
CSkillGump*& PlayerSkillGump();
void SetSkillGumpRequested(bool requested);
bool IsSkillGumpRequested();
std::int32_t& LastSkillUsed();
// The gump of a journal line for a skill's change (hue 88, font 3), when one is due.
void ReportSkillChange(std::size_t skill, std::uint16_t newValue);
// The gump manager's start-up reads the skill groups.
void RegisterSkillWindows();
