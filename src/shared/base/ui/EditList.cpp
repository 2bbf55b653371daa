// CEditListGump.
#include "shared/base/ui/EditList.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Clock.h"
#include "platform/Window.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpBlit.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/MouseManager.h"

namespace {
// Keeps a column of text entries as a doubly linked list of rows inside one framed gump, capped at
// m_maxRows. Changes arrive through HandleChildChange: text in the last row appends another, while
// an emptied row further up is removed and focus moves to a neighbour. Scrolling shifts the y of
// every entry by one step and hides those outside the frame, so m_topRow, m_firstVisible and the
// positions must change together. A click on a row recolours it and gives the list itself the
// keyboard focus, which lets HandleKey delete that row.
constexpr std::int32_t kDelete = 0xE02E, kEnd = 0xE023;
constexpr std::int32_t kRowSpacing = 17, kRowWidth = 136, kRowHeight = 17, kFirstRowY = 3;
constexpr std::int32_t kRowStepArt = 5031;
constexpr std::int32_t kDragSlack = 4;

std::uint32_t DoubleClickTime() {
    const plat::Window* window = DisplayWindow().window;
    return window != nullptr ? window->doubleClickTimeMs() : 500;
}

// The place of the n-th row below the top, nudged onto the lines of the background art.
std::int32_t RowY(std::int32_t n) {
    // Rows 0 to 5 land at 3, 20, 38, 55, 73 and 88: the plain formula gives 37, 54 and 71 for rows
    // 2 to 4, and only those are nudged.
    const std::int32_t y = n * kRowSpacing + kFirstRowY;
    switch (y) {
        case 37:
            return 38;
        case 54:
            return 55;
        case 71:
            return 73;
        default:
            return y;
    }
}

template <void (CEditListGump::*Scroll)()>
void ScrollParent(CButtonGump& button) {
    if (auto* list = dynamic_cast<CEditListGump*>(button.m_parent)) (list->*Scroll)();
}

void InstallLoseFocus() {
    // One hook serves every list, since the lambda captures nothing and works on the gump it is
    // handed. It is installed only when the slot is empty, so later lists leave it alone.
    auto& loseFocus = CGumpManager::Hooks().loseFocus[static_cast<std::size_t>(LoseFocusKind::EditList)];
    if (!loseFocus)
        loseFocus = [](CGump& gump) {
            if (auto* list = dynamic_cast<CEditListGump*>(&gump)) list->LoseFocus();
        };
}
}  // namespace

// A missing art gives a size of 0 by 0; Redraw and Draw test for the empty frame this leaves. A
// negative maxRows counts as 0, so AddLine then refuses every row.
CEditListGump::CEditListGump(std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t art,
                             std::int32_t maxRows)
    : CGump(x, y, nullptr, nullptr, 1, 0, 0), m_maxRows(std::max(maxRows, 0)) {
    m_debugName = "edit list gump";
    m_artId = art;
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    m_width = std::clamp(w, 0, 0xFFFF);
    m_height = std::clamp(h, 0, 0xFFFF);
    m_pitch = m_width;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    InstallLoseFocus();
    m_upButton = CreateGump<CButtonGump>(this, m_width - 14, 8, 0, ButtonKind::AutoRepeat, 0,
                                         ScrollParent<&CEditListGump::ScrollUp>, 2435, 2436, 0);
    m_upButton->m_artHover = 2436;
    m_upButton->m_visible = 0;
    m_downButton = CreateGump<CButtonGump>(this, m_width - 14, m_height - 20, 0, ButtonKind::AutoRepeat, 0,
                                           ScrollParent<&CEditListGump::ScrollDown>, 2437, 2438, 0);
    m_downButton->m_artHover = 2438;
    m_downButton->m_visible = 0;
    Redraw();
}

CEditListGump::~CEditListGump() {
    // Only the entries are deleted here; the row structs belong to m_nodes and are freed after
    // this body, so following row->next stays valid throughout.
    for (EditListRow* row = m_head; row != nullptr; row = row->next) {
        DeleteGump(row->entry);
        row->entry = nullptr;
    }
    m_head = m_tail = m_firstVisible = m_selected = nullptr;
}

std::int32_t CEditListGump::RowStep() {
    std::int32_t w = 0, h = 0;
    if (GetGumpArtSize(kRowStepArt, w, h) && h > 0) return h + 1;
    static bool warned = false;
    if (!warned) {
        warned = true;
        QZReport::warning("CEditListGump: gump art 5031 is missing, rows move by 17 pixels.\n");
    }
    return kRowSpacing;
}

// Checks the type and the parent first, because m_row is cast without a check of its own and
// AddLine sets it to a row of this list.
EditListRow* CEditListGump::RowOf(const CGump* entry) const {
    const auto* input = dynamic_cast<const CInputControlGump*>(entry);
    if (input == nullptr || input->m_parent != this) return nullptr;
    return static_cast<EditListRow*>(input->m_row);
}

void CEditListGump::PlaceRow(CInputControlGump& entry, std::int32_t y) const {
    entry.m_y = y;
    // Both edges count: with a height of 100 and a step of 17, a row at y 83 is shown and one at
    // 84 is hidden, as is one at 2.
    entry.m_visible = (y >= kFirstRowY && y + RowStep() <= m_height) ? 1 : 0;
}

void CEditListGump::FocusEntry(CInputControlGump& entry) {
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(&entry);
}

// Places the new row by its index relative to the top one: with 5 rows and m_topRow 2 it goes to
// slot 3, y 55. Text is cut to kInputTextMax bytes, a null text counts as empty, and a full list
// leaves everything unchanged.
void CEditListGump::AddLine(const char* text, std::int32_t value) {
    if (m_rowCount >= m_maxRows) return;
    const std::int32_t y = RowY(m_rowCount - m_topRow);
    ++m_rowCount;
    // Scrolling may go on until the last row stands at the top, so the down button shows from the
    // second row on, even when all rows fit.
    if (m_topRow + 1 < m_rowCount) m_downButton->m_visible = 1;

    auto node = std::make_unique<EditListRow>();
    EditListRow* row = node.get();
    m_nodes.push_back(std::move(node));
    auto* entry = CreateGump<CInputControlGump>(this, m_rowX, y, 0, kRowWidth, kRowHeight, 0, m_maxTextLength,
                                                1, kEditRowHue, true, false, false);
    if (m_newRowMode) {
        // Such rows are filled by picking a mobile, not by typing.
        entry->m_editable = false;
        entry->m_pickMobileOnDoubleClick = true;
    }
    entry->m_row = row;
    entry->m_visible = (y < kFirstRowY || y + kRowHeight > m_height) ? 0 : 1;
    std::string content = text != nullptr ? text : "";
    if (content.size() > static_cast<std::size_t>(kInputTextMax)) content.resize(kInputTextMax);
    entry->m_text = std::move(content);
    entry->m_value = value;
    entry->Redraw();
    row->entry = entry;

    row->prev = m_tail;
    if (m_tail != nullptr) m_tail->next = row;
    m_tail = row;
    if (m_head == nullptr) {
        m_head = row;
        m_firstVisible = row;
    }
    Redraw();
}

// Deletes the entry first, then unlinks the row and frees its struct last. A null row, one without
// an entry, or one of another list is ignored. The pointers m_selected, m_firstVisible, m_head and
// m_tail are moved off the row before it goes.
void CEditListGump::RemoveLine(EditListRow* row) {
    if (row == nullptr || row->entry == nullptr || RowOf(row->entry) != row) return;
    std::int32_t index = 0;
    for (const EditListRow* r = m_head; r != nullptr && r != row; r = r->next) ++index;
    const std::int32_t step = RowStep();
    // A row scrolled out above the view takes its place in the count only; the last row at the
    // top of the view gives that place to the row before it.
    const bool above = index < m_topRow;
    // With rows A, B, C and m_topRow 2, removing C would leave the view without a row. B becomes
    // the first visible row, m_topRow drops to 1 and every row moves down one step.
    const bool backUp = !above && m_firstVisible == row && row->next == nullptr && row->prev != nullptr;
    if (m_selected == row) m_selected = nullptr;
    if (m_firstVisible == row) m_firstVisible = row->next != nullptr ? row->next : row->prev;
    DeleteGump(row->entry);
    row->entry = nullptr;
    (row->prev != nullptr ? row->prev->next : m_head) = row->next;
    (row->next != nullptr ? row->next->prev : m_tail) = row->prev;
    if (above || backUp) --m_topRow;
    if (backUp) {
        for (EditListRow* r = m_head; r != nullptr; r = r->next) PlaceRow(*r->entry, r->entry->m_y + step);
    } else if (!above) {
        // row->next can still be read: unlinking changed the neighbours' pointers only, and the
        // struct lives until the erase below.
        for (EditListRow* after = row->next; after != nullptr; after = after->next)
            PlaceRow(*after->entry, after->entry->m_y - step);
    }
    std::erase_if(m_nodes, [row](const std::unique_ptr<EditListRow>& node) { return node.get() == row; });
    --m_rowCount;
    if (m_topRow == 0) m_upButton->m_visible = 0;
    if (m_topRow + 1 >= m_rowCount) m_downButton->m_visible = 0;
    Redraw();
    if (m_parent != nullptr) m_parent->HandleChildChange(this);
}

void CEditListGump::Redraw() {
    PixelBlock& frame = *m_frames[0];
    if (frame.pixels.empty()) return;
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    DrawGumpArt(SpanCopyNonZero, m_artId, 0, 0, frame.Pixels(), frame.width, frame.height);
    if (m_rowCount == 0) return;
    // The overlay reaches 9 pixels past the plain spacing of the rows from the top one down: 3
    // rows with m_topRow 1 give 2 * 17 + 9 = 43.
    const ClipRect inUse{0, 0, m_width, (m_rowCount - m_topRow) * kRowSpacing + 9};
    DrawGumpArtClipped(SpanCopyNonZero, m_artId + 1, inUse, 0, 0, frame.Pixels(), frame.width, frame.height);
}

void CEditListGump::ScrollUp() {
    if (m_topRow <= 0 || m_firstVisible == nullptr || m_firstVisible->prev == nullptr) return;
    --m_topRow;
    m_firstVisible = m_firstVisible->prev;
    const std::int32_t step = RowStep();
    for (EditListRow* row = m_head; row != nullptr; row = row->next)
        PlaceRow(*row->entry, row->entry->m_y + step);
    if (m_topRow == 0) m_upButton->m_visible = 0;
    m_downButton->m_visible = 1;
    Redraw();
}

void CEditListGump::ScrollDown() {
    if (m_topRow + 1 >= m_rowCount || m_firstVisible == nullptr || m_firstVisible->next == nullptr) return;
    ++m_topRow;
    m_firstVisible = m_firstVisible->next;
    const std::int32_t step = RowStep();
    for (EditListRow* row = m_head; row != nullptr; row = row->next)
        PlaceRow(*row->entry, row->entry->m_y - step);
    if (m_topRow >= m_rowCount - 1) m_downButton->m_visible = 0;
    m_upButton->m_visible = 1;
    Redraw();
}

void CEditListGump::LoseFocus() {
    if (m_selected == nullptr) return;
    m_selected->entry->m_hue = m_savedHue;
    m_selected->entry->Redraw();
    m_selected = nullptr;
}

void CEditListGump::Draw(const ClipRect& clip) {
    // Drawn even while hidden: the rows and buttons decide for themselves.
    if (const PixelBlock* frame = CurrentFrame(); frame != nullptr && !frame->pixels.empty()) {
        const ClipRect at = ScreenRect();
        if (RectsMeet(at, clip)) BlitBlockToBackBuffer(*frame, frame->width, at, clip, SpanCopyNonZero);
    }
    for (CGump* child = m_lastChild; child != nullptr; child = child->m_prev) {
        if (!VELMOR_GUMP_VALID(child)) break;
        child->Draw(clip);
    }
}

bool CEditListGump::HitTest(std::int32_t x, std::int32_t y) {
    const PixelBlock* frame = CurrentFrame();
    return frame != nullptr && x >= 0 && y >= 0 && x < frame->width && y < frame->height;
}

void CEditListGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    m_held = true;
    BringToFront(false);
    // State 0 is no pending click, 1 a first press whose time is running, 2 a second press made in
    // time.
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_clickTime = plat::tickMs();
    }
}

void CEditListGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_held = false;
    if (m_dragging) {
        m_dragging = false;
        m_clickState = 0;
    } else if (m_clickState == 2) {
        m_clickState = 0;
    }
    MouseManager::SetCapture(nullptr);
}

void CEditListGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    if (m_parent != nullptr) m_parent->HandleRButtonUp(0, 0);
}

void CEditListGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    const std::int32_t dx = x - m_dragAnchorX, dy = y - m_dragAnchorY;
    // The slack decides only whether the press still counts as a click: 4 pixels keep it, 5 end
    // it. The window is moved from the first pixel either way.
    if (m_held && m_clickState > 0 && (std::abs(dx) > kDragSlack || std::abs(dy) > kDragSlack)) {
        // The press no longer counts towards a double click.
        m_dragging = true;
        m_clickState = 0;
    }
    if (m_held && m_parent != nullptr) m_parent->Move(dx, dy, true);
}

void CEditListGump::HandleMouseTick() {
    if (m_clickState == 1 && plat::tickMs() - m_clickTime > DoubleClickTime()) {
        m_clickState = 0;
        if (m_held) m_dragging = true;
    }
}

void CEditListGump::HandleKey(std::int32_t key) {
    // The last row is spared because it is the one that grows the list; without it no new line
    // could be started.
    if (m_newRowMode && key == kDelete && m_selected != nullptr && m_selected != m_tail)
        RemoveLine(m_selected);
}

void CEditListGump::HandleChildChange(CGump* child) {
    EditListRow* row = RowOf(child);
    if (row == nullptr) return;
    CInputControlGump& entry = *row->entry;
    if (row == m_tail) {
        if (!entry.m_text.empty()) AddLine(m_newRowMode ? "(new)" : "", 0);
    } else if (entry.m_text.empty()) {
        EditListRow* neighbour = row->prev != nullptr ? row->prev : row->next;
        CInputControlGump& next = *neighbour->entry;
        // Focus leaves the emptied entry before RemoveLine deletes it, so the focus is not left on
        // a deleted gump.
        FocusEntry(next);
        next.HandleKey(kEnd);
        next.Redraw();
        // A neighbour above the view, or at its top, brings the list one row back; ScrollUp does
        // nothing when the first row is already at the top.
        if (next.m_y < 8) ScrollUp();
        // The emptied entry goes with its row, and the parent is told: it must not be touched
        // again, here or by the entry whose key brought us here.
        RemoveLine(row);
        return;
    }
    if (entry.m_hue != kEditRowHue) {
        entry.m_hue = kEditRowHue;
        entry.Redraw();
    }
    if (m_parent != nullptr) m_parent->HandleChildChange(this);
}

// Moves only when the focused gump is an entry of this list with a row after it. A next row whose
// lower edge passes the frame is hidden, hence the single step down.
void CEditListGump::HandleTab() {
    EditListRow* row = RowOf(CGumpManager::focusGump);
    if (row == nullptr || row->next == nullptr) return;
    CInputControlGump& next = *row->next->entry;
    FocusEntry(next);
    next.Redraw();
    if (next.m_y + RowStep() > m_height) ScrollDown();
}

void CEditListGump::HandleChildClick(CGump* child) {
    // The old selection is undone first. If the same row is clicked again, m_savedHue would
    // otherwise take the selected hue and the row could not return to its own.
    if (m_selected != nullptr) {
        m_selected->entry->m_hue = m_savedHue;
        m_selected->entry->Redraw();
        m_selected = nullptr;
    }
    for (EditListRow* row = m_firstVisible; row != nullptr; row = row->next) {
        if (row->entry != child) continue;
        m_selected = row;
        m_savedHue = row->entry->m_hue;
        row->entry->m_hue = kEditRowSelectedHue;
        row->entry->Redraw();
        CGumpManager::SetFocus(this);
        return;
    }
}
