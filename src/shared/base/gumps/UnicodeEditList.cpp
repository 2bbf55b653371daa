// The wide edit list and its rows: adding, removing and scrolling rows, the row that grows the
// list, the keys of an entry and its drawing.
#include "shared/base/gumps/UnicodeEditList.h"

#include <algorithm>
#include <memory>

#include "platform/Clock.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/PixelBlock.h"

namespace {

// Keeps a scrolling list of one-line text entries that grows and shrinks as the user types. A row
// handles its own keys, caret and drawing and reports each edit to its parent; the list answers by
// adding an empty row after the last one or by removing a row that was emptied. The list also owns
// the selection and the scroll position, from which row places, arrow visibility and background
// are worked out again after each change. An edit report can delete the reporting row, so a row
// must do nothing after sending one.
constexpr std::int32_t kBackspace = 8, kTab = 9, kEnter = 13, kEscape = 27;
// Keys that are not characters arrive as this base plus a code in the low byte, which keeps them
// apart from typed text. HandleKey refuses the whole range up to 0xE0FF as text.
constexpr std::int32_t kSpecial = 0xE000;
constexpr std::int32_t kEnd = kSpecial + 0x23, kHome = kSpecial + 0x24, kLeft = kSpecial + 0x25,
                       kUp = kSpecial + 0x26, kRight = kSpecial + 0x27, kDown = kSpecial + 0x28,
                       kDelete = kSpecial + 0x2E;
// Characters to step back when the caret passes the left edge: with character 10 first and the
// caret moving to 9, the view starts at 2.
constexpr std::int32_t kScrollBack = 8;
// Pixels held free at the right when testing whether the caret fits, so that its mark has room.
constexpr std::int32_t kCaretRoom = 12;
constexpr std::int32_t kUpArt = 2435, kUpHover = 2436, kDownArt = 2437, kDownHover = 2438;

// Gives the gump a single blank frame of its own size. Width and height must be set before the
// call, and the pitch follows the width.
void OneFrame(CGump& gump) {
    gump.m_pitch = std::max(gump.m_width, 0);
    gump.m_frames.resize(1);
    gump.m_frames[0] =
        std::make_unique<PixelBlock>(static_cast<std::uint16_t>(std::clamp(gump.m_width, 0, 0xFFFF)),
                                     static_cast<std::uint16_t>(std::clamp(gump.m_height, 0, 0xFFFF)));
    gump.m_currentFrame = 0;
}

// Here true asks for the width. Both sizes start at 0, which is what comes back if the lookup
// writes nothing.
std::int32_t ArtSize(std::int32_t art, bool width) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return width ? w : h;
}

}  // namespace

// ---- the entry ---------------------------------------------------------------------------

CUnicodeInputControlGump::CUnicodeInputControlGump(std::int32_t x, std::int32_t y, CGump*, std::int32_t width,
                                                   std::int32_t height, std::int32_t, std::int32_t maxLength,
                                                   std::int32_t font, std::uint16_t hue, bool focusable)
    : CGump(x, y, nullptr, nullptr, 1, width, height),
      m_maxLength(std::clamp(maxLength, 0, static_cast<std::int32_t>(kStorage))),
      m_font(font),
      m_hue(hue),
      m_focusable(focusable) {
    m_debugName = "InputControl gump";
    OneFrame(*this);
}

void CUnicodeInputControlGump::SetText(std::u16string_view text) {
    // Bounded by the row's storage, not by the typing limit, so a longer stored word survives.
    m_text.assign(text.substr(0, std::min(text.size(), kStorage)));
    // Cuts the text at its first null character. Drawing and measuring go through c_str, so the
    // stored length has to agree with what they see.
    m_text.resize(std::char_traits<char16_t>::length(m_text.c_str()));
    // A shorter text may leave the caret or the view beyond its end; both are pulled in, and the
    // view never starts after the caret.
    m_caretIndex = std::min(m_caretIndex, static_cast<std::int32_t>(m_text.size()));
    m_firstShownChar = std::min(m_firstShownChar, m_caretIndex);
}

void CUnicodeInputControlGump::Notify() {
    // The owner may delete this row: nothing of it is touched once this returns.
    if (m_parent != nullptr) m_parent->HandleChildChange(this);
}

// The parent hears of the click first, because selecting a row gives the focus to the list. The
// row then takes the focus for itself; in the other order it could not be typed in.
void CUnicodeInputControlGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    if (m_parent != nullptr) {
        m_parent->BringToFront(true);
        m_parent->HandleChildClick(this);
    }
    if (m_focusable) {
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(this);
        const std::int32_t oldFont = UnicodeGetFont();
        UnicodeSetFont(m_font);
        const std::int32_t first = std::min(m_firstShownChar, static_cast<std::int32_t>(m_text.size()));
        // Counts the characters that fit between the left edge and the click, starting from the
        // first shown. If the view starts at 3 and four fit, the caret goes to 7, or to the end of
        // a shorter text.
        m_caretIndex = first + std::max(UnicodeCharsInWidth(m_text.c_str() + first, x - 1), 0);
        m_caretIndex = std::min(m_caretIndex, static_cast<std::int32_t>(m_text.size()));
        UnicodeSetFont(oldFont);
        Redraw();
    }
    const std::uint32_t now = plat::tickMs();
    // A second press within the double-click time makes the state 2, and the release then reports
    // it to the parent. The release also resets the state to 0, so a third quick press starts a
    // new count.
    m_clickState = m_clickState == 1 && now - m_pressTime <= MouseManager::GetDoubleClickTime() ? 2 : 1;
    m_pressTime = now;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    m_pressed = true;
}

void CUnicodeInputControlGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_pressed = false;
    if (m_clickState == 2) {
        m_clickState = 0;
        if (m_parent != nullptr) m_parent->HandleChildTarget(this);
    }
}

void CUnicodeInputControlGump::HandleMouseMove(std::int32_t, std::int32_t) {
    MouseManager::SetCursorForTarget(0);
    m_hover = true;
}

void CUnicodeInputControlGump::HandleMouseMoveAway() {
    m_hover = false;
}

// Moves the view right just far enough to show the caret; moving it left is done by the keys
// themselves. The caret must not lie past the end of the text, since the characters up to it are
// measured.
void CUnicodeInputControlGump::ScrollToCaret() {
    const std::int32_t oldFont = UnicodeGetFont();
    UnicodeSetFont(m_font);
    const std::int32_t length = static_cast<std::int32_t>(m_text.size());
    m_firstShownChar = std::clamp(m_firstShownChar, 0, length);
    const std::int32_t n =
        std::max(UnicodeCharsInWidth(m_text.c_str() + m_firstShownChar, m_width - kCaretRoom), 0);
    if (m_caretIndex > m_firstShownChar + n) {
        const std::int32_t end = m_firstShownChar + n;
        std::int32_t over = UnicodeStringWidthN(m_caretIndex - end, m_text.c_str() + end);
        // Drops characters from the left until their widths cover the overflow. With 14 pixels
        // over and widths of 8 and 7, two go: 14 - 8 = 6, then 6 - 7 = -1. The view stops at the
        // last character at the latest.
        while (over > 0 && m_firstShownChar < length - 1) {
            over -= std::max(UnicodeCharWidth(m_text[static_cast<std::size_t>(m_firstShownChar)]), 1);
            ++m_firstShownChar;
        }
    }
    UnicodeSetFont(oldFont);
}

// Expects the caret between 0 and the text length, as it is used directly as the erase and insert
// position. Each edit redraws first and reports last, because the report may delete this row.
void CUnicodeInputControlGump::HandleKey(std::int32_t key) {
    const std::int32_t length = static_cast<std::int32_t>(m_text.size());
    switch (key) {
        case kBackspace:
        // Both keys report to the parent even when nothing was erased, so Backspace in an already
        // empty row can still make the list remove it.
        case kDelete: {
            if (key == kBackspace && length > 0 && m_caretIndex > 0) {
                m_text.erase(static_cast<std::size_t>(m_caretIndex - 1), 1);
                --m_caretIndex;
            } else if (key == kDelete && m_caretIndex < length) {
                m_text.erase(static_cast<std::size_t>(m_caretIndex), 1);
            }
            if (m_caretIndex < m_firstShownChar)
                m_firstShownChar = std::max(m_firstShownChar - kScrollBack, 0);
            Redraw();
            Notify();
            return;
        }
        case kTab:
            if (m_parent != nullptr) m_parent->HandleTab();
            return;
        case kEnter:
            if (m_parent != nullptr) m_parent->HandleEnter();
            return;
        case kEscape:
            if (m_parent != nullptr) m_parent->HandleEscape();
            return;
        case kEnd:
            // With the caret already at the end nothing happens, not even a redraw; a caller that
            // needs one must ask for it.
            if (m_caretIndex < length) {
                m_caretIndex = length;
                ScrollToCaret();
                Redraw();
            }
            return;
        case kHome:
            if (m_caretIndex > 0) {
                m_caretIndex = m_firstShownChar = 0;
                Redraw();
            }
            return;
        case kLeft:
            if (m_caretIndex > 0) {
                --m_caretIndex;
                if (m_caretIndex < m_firstShownChar)
                    m_firstShownChar = std::max(m_firstShownChar - kScrollBack, 0);
                Redraw();
            }
            return;
        case kRight:
            if (m_caretIndex < length) {
                ++m_caretIndex;
                ScrollToCaret();
                Redraw();
            }
            return;
        case kUp:
        case kDown:
            return;
        default:
            break;
    }
    // Values over 0xFFFF do not fit in one wide character, and special keys without a case above
    // must not end up in the text.
    if (key <= 0 || key > 0xFFFF || (key >= kSpecial && key <= kSpecial + 0xFF)) return;
    const auto unit = static_cast<char16_t>(key);
    const std::int32_t oldFont = UnicodeGetFont();
    UnicodeSetFont(m_font);
    // A space is accepted even if the font has no glyph for it.
    const bool glyph = unit == u' ' || UnicodeHasGlyph(unit);
    UnicodeSetFont(oldFont);
    // At the typing limit the key is dropped without a report. Text stored through SetText may
    // already be longer; it can be shortened but not extended.
    if (!glyph || length >= m_maxLength) return;
    m_text.insert(static_cast<std::size_t>(m_caretIndex), 1, unit);
    ++m_caretIndex;
    ScrollToCaret();
    Redraw();
    Notify();
}

void CUnicodeInputControlGump::Redraw() {
    PixelBlock* block = CurrentFrame();
    if (block == nullptr) return;
    std::fill(block->pixels.begin(), block->pixels.end(), std::uint16_t{0});
    if (m_width <= 0 || m_height <= 0) return;
    const std::int32_t oldFont = UnicodeGetFont();
    UnicodeSetFont(m_font);
    std::int32_t w = 0, h = 0, offset = 0;
    // The fixed sample gives the same vertical offset for every text, so the line does not shift
    // as letters are typed.
    UnicodeCalcInfo(u"Aq", w, h, offset);
    SpanTarget target(plat::Surface16{m_width, m_height, m_pitch, block->Pixels()});
    const ClipRect box{kMarginX, kMarginY, m_width - kMarginX, m_height - kMarginY};
    const std::int32_t first = std::min(m_firstShownChar, static_cast<std::int32_t>(m_text.size()));
    const std::int32_t top = kMarginY + offset;
    UnicodeDrawString(target, m_text.c_str() + first, kMarginX, top,
                      HueColor(static_cast<std::int64_t>(m_hue) - 1, 1), box);
    // The caret is an underscore 2 pixels below the text line, placed after the width of the
    // characters between the view start and the caret. It uses the normal row hue even in a
    // selected row, and only the focused row draws it.
    if (CGumpManager::focusGump == this) {
        const std::int32_t x =
            kMarginX + UnicodeStringWidthN(std::max(m_caretIndex - first, 0), m_text.c_str() + first);
        UnicodeDrawString(target, u"_", x, top + 2, HueColor(CUnicodeEditListGump::kRowHue - 1, 1),
                          target.Bounds());
    }
    UnicodeSetFont(oldFont);
}

// ---- the list ----------------------------------------------------------------------------

CUnicodeEditListGump::CUnicodeEditListGump(std::int32_t x, std::int32_t y, std::int32_t backgroundArt,
                                           std::int32_t maxRows, std::int32_t maxTextLength)
    : WideEditList(x, y, nullptr, nullptr, 1, ArtSize(backgroundArt, true), ArtSize(backgroundArt, false)),
      m_art(backgroundArt),
      m_maxRows(std::max(maxRows, 0)),
      m_maxTextLength(maxTextLength) {
    m_debugName = "unicode edit list gump";
    OneFrame(*this);
    RedrawBackground();
    auto up = std::make_unique<CButtonGump>(
        m_width - 14, 8, 0, ButtonKind::AutoRepeat, 0, [this](CButtonGump&) { ScrollUp(); }, kUpArt, kUpArt);
    auto down = std::make_unique<CButtonGump>(
        m_width - 14, m_height - 20, 0, ButtonKind::AutoRepeat, 0, [this](CButtonGump&) { ScrollDown(); },
        kDownArt, kDownArt);
    up->m_artHover = kUpHover;
    down->m_artHover = kDownHover;
    // Both arrows start hidden, as there is nothing to scroll yet. AddLine and the scroll methods
    // show them.
    up->m_visible = down->m_visible = 0;
    m_up = up.release();
    m_down = down.release();
    m_up->AddTo(this);
    m_down->AddTo(this);
}

CUnicodeEditListGump::~CUnicodeEditListGump() {
    // The rows are children: the gump tree deletes them.
    m_rows.clear();
    m_selected = nullptr;
}

// Lays the art numbered one lower over the part taken up by rows. With 5 rows and 2 scrolled off,
// that is three row steps plus 13 pixels, at most the full height. It depends on the row count and
// the scroll position, so it must run after either changes.
void CUnicodeEditListGump::RedrawBackground() {
    PixelBlock* block = CurrentFrame();
    if (block == nullptr) return;
    std::fill(block->pixels.begin(), block->pixels.end(), std::uint16_t{0});
    DrawGumpArt(SpanCopy, m_art, 0, 0, block->Pixels(), m_width, m_height);
    const std::int32_t count = static_cast<std::int32_t>(m_rows.size());
    if (count > 0) {
        const ClipRect used{0, 0, m_width, std::min(kRowStep * (count - m_firstShown) + 13, m_height)};
        DrawGumpArtClipped(SpanCopy, m_art - 1, used, 0, 0, block->Pixels(), m_width, m_height);
    }
}

// Rows before the first shown get places above the top row: with the view at 2, row 0 lies two
// steps higher. They stay in the list and are merely hidden.
void CUnicodeEditListGump::PlaceRows() {
    std::int32_t i = 0;
    for (CUnicodeInputControlGump* row : m_rows) {
        row->m_y = kRowTop + kRowStep * (i - m_firstShown);
        row->m_visible = Visible(row->m_y) ? 1 : 0;
        ++i;
    }
}

// A full list ignores the call without telling the caller. The parent is not informed of added
// rows either.
void CUnicodeEditListGump::AddLine(std::u16string_view text, std::int32_t value) {
    const std::int32_t count = static_cast<std::int32_t>(m_rows.size());
    if (count >= m_maxRows) return;
    const std::int32_t y = kRowTop + kRowStep * (count - m_firstShown);
    // The new row is not counted yet, so this asks whether it lands below the first shown one. The
    // first row leaves the arrow hidden; the second shows it.
    if (m_firstShown + 1 < count + 1) m_down->m_visible = 1;
    auto row = std::make_unique<CUnicodeInputControlGump>(kRowX, y, this, kRowWidth, kRowStep, 0,
                                                          m_maxTextLength, 1, kRowHue, true);
    row->m_visible = Visible(y) ? 1 : 0;
    row->SetText(text);
    row->m_value = value;
    row->Redraw();
    // From here the gump tree owns the row, and m_rows keeps only a plain pointer.
    CUnicodeInputControlGump* raw = row.release();
    raw->AddTo(this);
    m_rows.push_back(raw);
    RedrawBackground();
}

// Stops at the first null byte or at kMaxAsciiLine. The byte 0x41 becomes 0x0041, while 0xE9 is
// -23 when signed and becomes 0xFFE9.
void CUnicodeEditListGump::AddLineAscii(std::string_view text, std::int32_t value) {
    std::u16string wide;
    for (const char c : text.substr(0, std::min(text.size(), kMaxAsciiLine))) {
        if (c == '\0') break;
        // Bytes from 0x80 on widen with their sign, as the stored lists were written.
        wide.push_back(static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(c))));
    }
    AddLine(wide, value);
}

// Gives copies in row order, including the empty row at the end if there is one.
std::vector<std::u16string> CUnicodeEditListGump::LineTexts() const {
    std::vector<std::u16string> texts;
    texts.reserve(m_rows.size());
    for (const CUnicodeInputControlGump* row : m_rows) texts.push_back(row->Text());
    return texts;
}

// Leaves one empty row to type in, if the row limit allows it. Each removal reports to the parent,
// but emptying the last row does not.
void CUnicodeEditListGump::ClearLines() {
    while (m_rows.size() > 1) RemoveLine(m_rows.front());
    if (m_rows.empty()) {
        AddLine(u"", 0);
        return;
    }
    CUnicodeInputControlGump* last = m_rows.back();
    last->SetText(u"");
    last->m_caretIndex = last->m_firstShownChar = 0;
    last->Redraw();
}

// A row that is not in the list is ignored. The order matters: selection, list entry and focus let
// go of the row before it is deleted, so nothing later reaches a dead row.
void CUnicodeEditListGump::RemoveLine(CUnicodeInputControlGump* row) {
    const auto it = std::find(m_rows.begin(), m_rows.end(), row);
    if (it == m_rows.end()) return;
    if (m_selected == row) m_selected = nullptr;
    const std::int32_t index = static_cast<std::int32_t>(std::distance(m_rows.begin(), it));
    // Removing a row above the view moves the later ones up by one index. With the view at 3 and
    // row 1 removed, the view becomes 2 and still starts with the same row.
    if (index < m_firstShown) --m_firstShown;
    m_rows.erase(it);
    if (CGumpManager::focusGump == row) CGumpManager::focusGump = nullptr;
    DeleteGump(row);
    PlaceRows();
    const std::int32_t count = static_cast<std::int32_t>(m_rows.size());
    if (m_firstShown + 1 >= count) m_down->m_visible = 0;
    RedrawBackground();
    if (m_parent != nullptr) m_parent->HandleChildChange(this);
}

void CUnicodeEditListGump::ScrollDown() {
    const std::int32_t count = static_cast<std::int32_t>(m_rows.size());
    // Scrolling goes on until the last row is on top, so five rows allow a first shown index of 0
    // to 4.
    if (m_firstShown + 1 >= count) return;
    ++m_firstShown;
    PlaceRows();
    if (m_firstShown >= count - 1) m_down->m_visible = 0;
    m_up->m_visible = 1;
    RedrawBackground();
}

void CUnicodeEditListGump::ScrollUp() {
    if (m_firstShown <= 0) return;
    --m_firstShown;
    PlaceRows();
    if (m_firstShown == 0) m_up->m_visible = 0;
    m_down->m_visible = 1;
    RedrawBackground();
}

void CUnicodeEditListGump::SelectRow(CUnicodeInputControlGump* row) {
    // The list takes the focus first: a row losing it clears the old selection, never the new.
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(this);
    // The old row gets its hue back before the new row's hue is saved. Selecting the same row
    // twice therefore saves its plain hue and not the selected one.
    if (m_selected != nullptr) {
        m_selected->m_hue = m_savedHue;
        m_selected->Redraw();
    }
    m_selected = row;
    // Passing null only clears the selection.
    if (row == nullptr) return;
    m_savedHue = row->m_hue;
    row->m_hue = kSelectedHue;
    row->Redraw();
}

// Clicks from children that are not entries, such as the arrows, are ignored.
void CUnicodeEditListGump::HandleChildClick(CGump* row) {
    if (auto* entry = dynamic_cast<CUnicodeInputControlGump*>(row)) SelectRow(entry);
}

void CUnicodeEditListGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_dragAnchorX = x;
    m_dragAnchorY = y;
    BringToFront(true);
    const std::uint32_t now = plat::tickMs();
    m_clickState = m_clickState == 1 && now - m_pressTime <= MouseManager::GetDoubleClickTime() ? 2 : 1;
    m_pressTime = now;
}

// Typing in the last row adds an empty one below it. Emptying any other row removes it: with "ab",
// "c" and an empty row, erasing the "c" moves the focus to "ab" and leaves "ab" and the empty row.
// Changes from children that are not rows are ignored.
void CUnicodeEditListGump::HandleChildChange(CGump* child) {
    auto* row = dynamic_cast<CUnicodeInputControlGump*>(child);
    const auto it = std::find(m_rows.begin(), m_rows.end(), row);
    if (row == nullptr || it == m_rows.end()) return;
    if (std::next(it) == m_rows.end()) {
        if (!row->Text().empty()) AddLine(u"", 0);
    } else if (row->Text().empty()) {
        // The row above takes over the focus; the first row has none above and uses the one below.
        CUnicodeInputControlGump* neighbour = it != m_rows.begin() ? *std::prev(it) : *std::next(it);
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(neighbour);
        neighbour->HandleKey(kEnd);
        // The End key redraws only if the caret moves, so this shows the caret in a row where it
        // was already at the end.
        neighbour->Redraw();
        // The row above may be scrolled off the top, and one step brings it back. ScrollUp does
        // nothing if the view is already at the start.
        if (neighbour->m_y < 8) ScrollUp();
        // The emptied row goes last: its handler touches nothing of it after this.
        RemoveLine(row);
        // RemoveLine has already told the parent, and the row is gone, so the steps below must not
        // run.
        return;
    }
    if (row != m_selected && row->m_hue != kRowHue) {
        row->m_hue = kRowHue;
        row->Redraw();
    }
    if (m_parent != nullptr) m_parent->HandleChildChange(this);
}

// The call does not say which row sent the key, so the focused one is taken. A row of another list
// is not found by FocusNextRow and is ignored.
void CUnicodeEditListGump::HandleTab() {
    if (auto* row = dynamic_cast<CUnicodeInputControlGump*>(CGumpManager::focusGump)) FocusNextRow(row);
}

// On the last row nothing happens: the focus stays there and does not wrap to the top.
void CUnicodeEditListGump::FocusNextRow(CUnicodeInputControlGump* row) {
    const auto it = std::find(m_rows.begin(), m_rows.end(), row);
    if (it == m_rows.end() || std::next(it) == m_rows.end()) return;
    CUnicodeInputControlGump* next = *std::next(it);
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(next);
    next->Redraw();
    // The next row is one step lower, so a single scroll is enough when it reaches past the bottom
    // edge.
    if (next->m_y + kRowStep > m_height) ScrollDown();
}

// The saved hue is valid only while a row is selected, so it is put back before the selection is
// cleared.
void CUnicodeEditListGump::OnLoseFocus() {
    if (m_selected != nullptr) {
        m_selected->m_hue = m_savedHue;
        m_selected->Redraw();
    }
    m_selected = nullptr;
}

// Needed before the factory can make this list and before rows losing the focus can clear its
// selection. The hook receives the row and finds the list through its parent; rows under any other
// parent are ignored.
void InstallUnicodeEditListHooks() {
    GumpFactoryTable().wideEditList = [](std::int32_t x, std::int32_t y, std::int32_t art, std::int32_t rows,
                                         std::int32_t length) -> std::unique_ptr<WideEditList> {
        return std::make_unique<CUnicodeEditListGump>(x, y, art, rows, length);
    };
    CGumpManager::Hooks().loseFocus[static_cast<std::size_t>(LoseFocusKind::UnicodeInputControl)] =
        [](CGump& row) {
            if (auto* list = dynamic_cast<CUnicodeEditListGump*>(row.m_parent)) list->OnLoseFocus();
        };
}
