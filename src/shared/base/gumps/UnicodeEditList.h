// CUnicodeEditListGump: an editable list of wide lines, one CUnicodeInputControlGump per row,
// over a background art with hidden scroll buttons. Typing into the last row appends an empty
// row; emptying any other row removes it.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/ui/CGump.h"
#include "shared/base/ui/WideEditList.h"

// Declares an editable list of wide-text rows and the one-line input control that serves as each
// row. A row keeps its own text, caret and first shown character, while the list keeps plain
// pointers to the rows, the index of the first one shown, and a selected row with its saved hue.
// The list's overrides take child changes, child clicks and Tab. Rows share a fixed step, and a
// row counts as visible only when that whole step fits inside the list's height.
class CButtonGump;
class CUnicodeEditListGump;

class CUnicodeInputControlGump final : public CGump {
public:
    // Counted in UTF-16 units, not characters: a character outside the basic plane uses two of the
    // 181.
    static constexpr std::size_t kStorage = 181;  // units, before the terminator
    static constexpr std::int32_t kMarginX = 3, kMarginY = 2;

    CUnicodeInputControlGump(std::int32_t x, std::int32_t y, CGump* owner, std::int32_t width,
                             std::int32_t height, std::int32_t mode, std::int32_t maxLength,
                             std::int32_t font, std::uint16_t hue, bool focusable);

    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsUnicodeInputControlGump() const override { return true; }
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleKey(std::int32_t key) override;

    void SetText(std::u16string_view text);
    // The reference is to the row's own string, so it follows later edits and ends with the row;
    // copy the text before the row is removed.
    const std::u16string& Text() const { return m_text; }
    void Redraw();
    void ScrollToCaret();

    std::int32_t m_value = 0;
    std::int32_t m_maxLength = 0;
    std::int32_t m_caretIndex = 0;
    std::int32_t m_firstShownChar = 0;
    std::int32_t m_font = 1;
    std::uint16_t m_hue = 902;
    bool m_focusable = true;
    bool m_hover = false, m_pressed = false;
    std::int32_t m_clickState = 0;
    std::uint32_t m_pressTime = 0;

private:
    void Notify();
    std::u16string m_text;
};

class CUnicodeEditListGump final : public WideEditList {
public:
    static constexpr std::int32_t kRowX = 10, kRowTop = 7, kRowStep = 29, kRowWidth = 136;
    static constexpr std::uint16_t kRowHue = 902, kSelectedHue = 88;
    static constexpr std::size_t kMaxAsciiLine = 1023;

    CUnicodeEditListGump(std::int32_t x, std::int32_t y, std::int32_t backgroundArt, std::int32_t maxRows,
                         std::int32_t maxTextLength);
    ~CUnicodeEditListGump() override;

    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsUnicodeEditListGump() const override { return true; }
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleChildChange(CGump* row) override;
    void HandleTab() override;
    void HandleChildClick(CGump* row) override;
    // Enter and Escape are accepted and dropped here, so neither key does anything to the list
    // through these hooks.
    void HandleEnter() override {}
    void HandleEscape() override {}
    void OnLoseFocus();

    void AddLine(std::u16string_view text, std::int32_t value) override;
    std::vector<std::u16string> LineTexts() const override;
    void ClearLines() override;
    // Each byte widened with its sign, at most 1023 of them.
    void AddLineAscii(std::string_view text, std::int32_t value);
    void RemoveLine(CUnicodeInputControlGump* row);
    void ScrollUp();
    void ScrollDown();
    void SelectRow(CUnicodeInputControlGump* row);
    void FocusNextRow(CUnicodeInputControlGump* row);

    // The list is read-only but the pointers in it are not, so a caller can still change a row
    // through them.
    const std::list<CUnicodeInputControlGump*>& Rows() const { return m_rows; }
    std::int32_t FirstShownIndex() const { return m_firstShown; }
    CUnicodeInputControlGump* Selected() const { return m_selected; }
    CButtonGump* ScrollUpButton() const { return m_up; }
    CButtonGump* ScrollDownButton() const { return m_down; }

private:
    void RedrawBackground();
    void PlaceRows();
    // With m_height 100, a row at y 65 passes because it ends at 94, and one at 94 fails because
    // it would end at 123. A row above 7 fails too, and an exact fit at the bottom passes.
    bool Visible(std::int32_t y) const { return y >= kRowTop && y + kRowStep <= m_height; }

    std::int32_t m_art = 0;
    std::list<CUnicodeInputControlGump*> m_rows;  // not owned: children of the list
    std::int32_t m_firstShown = 0;
    std::int32_t m_maxRows = 0, m_maxTextLength = 0;
    // A plain pointer that does not reset itself: it must be cleared or moved when its row goes
    // away.
    CUnicodeInputControlGump* m_selected = nullptr;
    // Starts at 902, the same hue a new row's m_hue starts with.
    std::uint16_t m_savedHue = kRowHue;
    CButtonGump* m_up = nullptr;
    CButtonGump* m_down = nullptr;
    std::int32_t m_clickState = 0;
    std::uint32_t m_pressTime = 0;
};

// The lose-focus hook of the rows (their list restores the selected row's hue) and the factory
// table's wide edit list.
void InstallUnicodeEditListHooks();
