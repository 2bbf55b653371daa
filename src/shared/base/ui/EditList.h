// CEditListGump: an editable list of one-line rows, each a text entry, with a trailing "(new)"
// row that grows the list, row selection, deletion, Tab between rows and two auto-repeat scroll
// buttons that show only while the list can scroll their way. The list is also a drag handle of
// its window.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "shared/base/ui/CGump.h"

class CButtonGump;
class CInputControlGump;

// One row: its entry (a child of the list, whose row pointer points back here) and its neighbours.
struct EditListRow {
    CInputControlGump* entry = nullptr;
    EditListRow* next = nullptr;
    EditListRow* prev = nullptr;
};

constexpr std::uint16_t kEditRowHue = 902;
constexpr std::uint16_t kEditRowSelectedHue = 88;

class CEditListGump : public CGump {
public:
    // The size is the background art's; the scroll buttons start hidden.
    CEditListGump(std::int32_t x, std::int32_t y, std::int32_t ignored1, std::int32_t ignored2,
                  std::int32_t art, std::int32_t maxRows);
    ~CEditListGump() override;

    // Appends a row; nothing when the list is full.
    void AddLine(const char* text, std::int32_t value);
    // Removes a row of this list and tells the parent.
    void RemoveLine(EditListRow* row);
    // The background, and the overlay behind the rows in use.
    void Redraw();
    void ScrollUp();
    void ScrollDown();
    // Selection back to its hue, and no selection: the keyboard focus left the list.
    void LoseFocus();

    // The row of `entry` when it is one of this list's, else null.
    EditListRow* RowOf(const CGump* entry) const;
    // The step rows move by when the list scrolls or loses a row.
    static std::int32_t RowStep();

    bool IsEditListGump() const override { return true; }
    void Draw(const ClipRect& clip) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;
    void HandleKey(std::int32_t key) override;
    void HandleChildChange(CGump* child) override;
    void HandleTab() override;
    void HandleChildClick(CGump* child) override;

    CButtonGump* m_upButton = nullptr;
    CButtonGump* m_downButton = nullptr;
    bool m_dragging = false;
    bool m_held = false;
    std::uint32_t m_clickTime = 0;
    std::int32_t m_clickState = 0;
    bool m_newRowMode = true;
    EditListRow* m_head = nullptr;
    EditListRow* m_tail = nullptr;
    EditListRow* m_firstVisible = nullptr;
    EditListRow* m_selected = nullptr;
    std::uint16_t m_savedHue = 0;
    std::uint16_t m_rowX = 10;
    std::int32_t m_rowCount = 0;
    std::int32_t m_maxRows = 0;
    std::int32_t m_topRow = 0;
    std::int32_t m_maxTextLength = 29;

private:
    // Shows a row when it lies inside the list after a move, else hides it.
    void PlaceRow(CInputControlGump& entry, std::int32_t y) const;
    // The keyboard focus moves to `entry`.
    static void FocusEntry(CInputControlGump& entry);

    std::vector<std::unique_ptr<EditListRow>> m_nodes;  // the rows' storage, in no order
};
