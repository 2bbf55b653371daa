// The messenger's two scrolling lists of 18-pixel rows: the messages grouped by recipient, with
// the rows of the group that holds the selection and Shift ranges, and the address book. Rows
// hold copies of their texts, never pointers into the stores.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/ui/CGump.h"
#include "shared/base/ui/OptScrollBar.h"

class ChatScrollBar;
class HTMLBox;

inline constexpr std::int32_t kMessengerRowHeight = 18;
inline constexpr std::size_t kMaxMessengerRows = 500;
// The cell styles: read, and unread (which stands out).
inline constexpr std::uint32_t kReadRowStyle = 439, kUnreadRowStyle = 4535;

// The scroll range of `rows` rows in an area from `top` to `bottom`, `heads` pixels of heads
// above them: a whole number of rows, at least 1.
std::int32_t MessengerScrollRange(std::int32_t rows, std::int32_t top, std::int32_t bottom,
                                  std::int32_t heads);

class MessengerListBase : public CControlGump, public OptScrollBarOwner {
public:
    MessengerListBase(CGump* window);
    // The area's place and size in the window; rows are made again.
    void Resize(std::int32_t width, std::int32_t height, std::int32_t) override;
    void HandleScrollPos(std::int32_t position, std::int32_t range, CGump*) override;
    void HandleScrollStep(std::int32_t down, CGump*) override;
    void HandleKey(std::int32_t key) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    virtual void Redraw();
    virtual void RebuildRows() = 0;
    void ScrollStep(std::int32_t direction, OptScrollBar&) override { HandleScrollStep(direction, this); }
    void ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar&) override {
        HandleScrollPos(position, range, this);
    }

    std::int32_t m_top = 0, m_bottom = 0, m_left = 0, m_right = 0;
    std::int32_t m_scrollOffset = 0, m_scrollRange = 1;
    std::vector<CGump*> m_rows;  // children, owned by the gump tree
    ChatScrollBar* m_scrollBar = nullptr;

protected:
    void DeleteRows();
    void ShowScrollPosition();
    CGump* m_window;
};

class MessageListGump final : public MessengerListBase {
public:
    MessageListGump(CGump* window);
    // -1 columns take their defaults.
    void SetBounds(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   std::int32_t fromX = -1, std::int32_t subjectX = -1, std::int32_t dateX = -1);
    void Resize(std::int32_t width, std::int32_t height, std::int32_t) override {
        SetBounds(m_x, m_y, width, height);
    }
    void Redraw() override;
    void RebuildRows() override;
    bool IsMessengerList() const override { return true; }

    // A press on a message row or a group header.
    void ClickRow(std::int32_t index);
    void ClickGroup(std::int32_t firstIndex, bool open);

    std::int32_t m_fromX = 0, m_subjectX = 0, m_dateX = 0;
    std::int32_t m_selStart = -1, m_selEnd = -1;
    std::vector<std::u16string> m_drawnTexts;  // the status or the heads the last Redraw drew
};

class AddressListGump final : public MessengerListBase {
public:
    AddressListGump(CGump* window);
    void SetBounds(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void Resize(std::int32_t width, std::int32_t height, std::int32_t) override {
        SetBounds(m_x, m_y, width, height);
    }
    void RebuildRows() override;
    void ClickRow(std::int32_t index);

    std::int32_t m_selected = -1;
};

// A row: its store index, its selected flag and its text cells.
class MessengerRowGump : public CControlGump {
public:
    MessengerRowGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t index, bool selected);
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void Draw(const ClipRect& clip) override;
    // A cell from x to right - 2 holding `text`.
    HTMLBox* AddCell(std::int32_t id, std::int32_t x, std::int32_t right, std::u16string_view text,
                     std::uint32_t style);
    // The selection's highlight, from `fromX` to the right edge.
    void Invert(std::int32_t fromX);
    // The row of a list built again, shown at (x, y) for another entry as a row just made; its
    // cells are filled again by AddCell.
    void Reuse(std::int32_t x, std::int32_t y, std::int32_t index, bool selected);
    // Which rows may be shown again as this one (one number per kind of row).
    virtual std::size_t SpareKind() const = 0;
    std::int32_t m_index;
    bool m_selected;
    std::vector<HTMLBox*> m_cells;

private:
    std::size_t m_cellsFilled = 0;  // of m_cells, since the row was made or shown again
};

class MessageRowGump final : public MessengerRowGump {
public:
    using MessengerRowGump::MessengerRowGump;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    static constexpr std::size_t kSpareKind = 0;
    std::size_t SpareKind() const override { return kSpareKind; }
};
class MessageGroupRowGump final : public MessengerRowGump {
public:
    using MessengerRowGump::MessengerRowGump;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    static constexpr std::size_t kSpareKind = 1;
    std::size_t SpareKind() const override { return kSpareKind; }
    bool m_open = false;
};
class AddressRowGump final : public MessengerRowGump {
public:
    using MessengerRowGump::MessengerRowGump;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    static constexpr std::size_t kSpareKind = 2;
    std::size_t SpareKind() const override { return kSpareKind; }
};

// The text of a group's header row.
std::u16string MessengerGroupText(std::size_t count, std::u16string_view toName,
                                  std::u16string_view fromName);
