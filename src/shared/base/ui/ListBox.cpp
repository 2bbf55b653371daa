// CListBoxControlGump, CPopupListBoxGump and the tiled scroll background.
#include "shared/base/ui/ListBox.h"

#include <algorithm>

#include "shared/base/render/FontManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/ToggleControl.h"

namespace {
// Shows a list of rows and hands the chosen one to the entry that owns the list. AddItem changes
// only size and position, and the next Redraw makes a bitmap to match. Dragging moves m_selected
// and repaints the old and new rows; the button then leads to Pick, which deletes the list before
// it fills the entry. CPopupListBoxGump keeps this flow but has its own hit test, drawing and
// reaction to a press. The two DrawTiledScroll functions build a background from a top, repeated
// middle pieces and a bottom.
constexpr std::int32_t kHighlightBarArt = 5109, kArrowUp = 2435, kArrowDown = 2437;
constexpr std::uint16_t kPopupSelectedHue = 33;

std::int32_t Height(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}
std::int32_t Width(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}
std::int32_t TextDepth(std::int32_t font, const char* text) {
    std::int32_t w = 0, h = 0, d = 0;
    return FontManager::CalcInfo(font, text, w, h, d) ? d : 0;
}
}  // namespace

// The art numbers must be consecutive: the top, three middle pieces used in turn, then the bottom
// at art + 4. In a block 100 high with a top and bottom of 20 and middles of 30, the middles start
// at 19, 49 and 79.
void DrawTiledScroll(std::int32_t art, PixelBlock& block, std::int32_t left, const ClipRect& clip) {
    const std::int32_t top = Height(art);
    const std::int32_t bottomHeight = Height(art + 4);
    const std::int32_t limit = block.height - bottomHeight;
    DrawGumpArtClipped(SpanCopyNonZero, art, clip, 0, 0, block.Pixels(), block.width, block.height);
    // Middle pieces are cut off where the bottom begins, so the last one does not show through
    // behind it.
    const ClipRect middle{clip.left, clip.top, clip.right, std::min(clip.bottom, limit)};
    std::int32_t piece = 0;
    for (std::int32_t y = top - 1; y < limit; ++piece) {
        const std::int32_t h = Height(art + 1 + piece % 3);
        if (h <= 0) break;  // a missing piece would never reach the bottom
        DrawGumpArtClipped(SpanCopyNonZero, art + 1 + piece % 3, middle, left, y, block.Pixels(), block.width,
                           block.height);
        y += h;
    }
    DrawGumpArtClipped(SpanCopyNonZero, art + 4, clip, 0, limit, block.Pixels(), block.width, block.height);
}

// Works like the other overload, but with any number of middle pieces, a start at top and a margin
// below. Without a usable middle piece only the top is drawn.
void DrawTiledScroll(std::int32_t first, std::int32_t middleCount, PixelBlock& block, std::int32_t top,
                     std::int32_t bottomMargin) {
    const ClipRect all{0, 0, block.width, block.height};
    DrawGumpArtClipped(SpanCopyNonZero, first, all, 0, top, block.Pixels(), block.width, block.height);
    if (middleCount < 1 || Height(first + 1) <= 0) return;
    const std::int32_t bottom = first + middleCount + 1;
    const std::int32_t limit = block.height - Height(bottom) - bottomMargin;
    // Narrower middle pieces are centred under the top: widths of 200 and 180 give an offset of
    // 10.
    const std::int32_t offset = Width(first + 1) < Width(first) ? (Width(first) - Width(first + 1)) / 2 : 0;
    const ClipRect middle{0, 0, block.width, std::min<std::int32_t>(limit, block.height)};
    std::int32_t y = top + Height(first) - 1;
    for (std::int32_t piece = 0; y < limit; ++piece) {
        const std::int32_t art = first + 1 + piece % middleCount;
        const std::int32_t h = Height(art);
        if (h <= 0) break;
        DrawGumpArtClipped(SpanCopyNonZero, art, middle, offset, y, block.Pixels(), block.width,
                           block.height);
        y += h;
    }
    // A bottom as wide as the top stays at the left edge; any other width shares the offset of the
    // middle. It starts one pixel early to overlap the piece above.
    DrawGumpArtClipped(SpanCopyNonZero, bottom, all, Width(bottom) == Width(first) ? 0 : offset, limit - 1,
                       block.Pixels(), block.width, block.height);
}

// The starting height covers only the top and bottom pieces; AddItem adds the rows.
CListBoxControlGump::CListBoxControlGump(std::int32_t x, std::int32_t y, std::int32_t art, std::int32_t,
                                         std::int32_t, std::uint16_t font, std::uint16_t hue,
                                         std::uint8_t visibleRows)
    : CListBoxControlGump(x, y, art, Width(art), Height(art) + Height(art + 4), font, hue, visibleRows,
                          false) {}

// A visibleRows of 0 means a list that shows everything and never scrolls. The list starts hidden
// and without a bitmap, so it needs a Redraw before it is shown.
CListBoxControlGump::CListBoxControlGump(std::int32_t x, std::int32_t y, std::int32_t art, std::int32_t width,
                                         std::int32_t height, std::uint16_t font, std::uint16_t hue,
                                         std::uint8_t visibleRows, bool popup)
    : CGump(x, y, nullptr, nullptr, 1, std::clamp(width, 0, 0xFFFF), std::clamp(height, 0, 0xFFFF)),
      m_scrolling(visibleRows != 0),
      m_visibleRows(visibleRows),
      m_font(font),
      m_hue(hue),
      m_popup(popup) {
    m_debugName = "ListBoxControl gump";
    m_artId = art;
    m_visible = 0;
}

void CListBoxControlGump::AddItem(std::int32_t value, const char* text) {
    // The item arrays have a fixed size, so items beyond it are dropped without notice.
    if (m_itemCount >= kListItemsMax) return;
    std::string kept = text != nullptr ? text : "";
    if (kept.size() > kListTextMax) kept.resize(kListTextMax);
    m_itemValues[static_cast<std::size_t>(m_itemCount)] = value;
    m_itemTexts[static_cast<std::size_t>(m_itemCount)] = kept;
    ++m_itemCount;
    // A scrolling list stops growing once its visible rows are filled: with visibleRows 5, the
    // sixth item adds no height.
    if (!m_scrolling || m_itemCount <= m_visibleRows) m_height += kListRowHeight;
    // The list stays above the bottom of the window, whatever its size.
    const std::int32_t screen = CGumpManager::WindowHeight();
    if (m_y + m_height > screen) m_y = screen - m_height;
    // A scrolling list keeps 20 pixels free beneath it, because HandleMouseTick scrolls down only
    // while the mouse is below the list. In a window 600 high, a list 200 high starts at 380 at
    // the lowest.
    if (m_scrolling && m_y + m_height > screen - 20) m_y = screen - 20 - m_height;
    // A list taller than the window starts at its top edge, and the lower end runs out of view.
    m_y = std::max(m_y, 0);
    std::int32_t w = 0, h = 0, d = 0;
    if (FontManager::CalcInfo(m_font, kept.c_str(), w, h, d) && w > m_width - 12) {
        // The list widens evenly to both sides: at width 100, a text of 108 makes it 120 and moves
        // it 10 to the left.
        const std::int32_t grown = w + 12 - m_width;
        m_width = w + 12;
        m_x -= grown / 2;
    }
}

// A new bitmap holds nothing of the old picture, so after a change of size the whole list has to
// be drawn with Redraw(-1), not a single row.
void CListBoxControlGump::EnsureBitmap() {
    PixelBlock* frame = m_frames[0].get();
    if (frame != nullptr && frame->width == m_width && frame->height == m_height) return;
    m_pitch = m_width;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
}

// A negative index repaints everything; otherwise only the band of that one row is touched, which
// keeps dragging cheap.
void CListBoxControlGump::Redraw(std::int32_t index) {
    EnsureBitmap();
    PixelBlock& frame = *m_frames[0];
    if (frame.pixels.empty()) return;
    const std::int32_t top = Height(m_artId);
    const std::int32_t bottom = m_height - Height(m_artId + 4);
    const std::int32_t w1 = Width(m_artId + 1);
    const std::int32_t left = w1 < m_width ? (m_width - w1) / 2 : 0;
    const std::int32_t textX = left + 6;
    const ClipRect textClip{textX, top, m_width - 6, bottom};
    const SpanTarget target(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
    ClipRect band{0, 0, m_width, m_height};
    if (index < 0) {
        std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
        DrawTiledScroll(m_artId, frame, left, band);
    } else {
        const std::int32_t rowTop = top + (index - m_topItem) * kListRowHeight;
        // The band is cut to the space between the top and bottom pieces. A row scrolled out of
        // view gets an empty band and is skipped.
        band = {textX, std::max(rowTop, top), m_width - 6, std::min(rowTop + 15, bottom)};
        if (band.bottom <= band.top) return;
        // Painting the background again inside the band erases the old highlight and text of the
        // row.
        DrawTiledScroll(m_artId, frame, left, band);
    }
    const auto row = [&](std::int32_t item) { return top + (item - m_topItem) * kListRowHeight; };
    if (m_selected >= 0 && (index < 0 || index == m_selected)) {
        const std::int32_t barWidth = std::max(m_width - 2 * textX, 0);
        const std::int32_t barHeight = Height(kHighlightBarArt);
        if (barWidth > 0 && barHeight > 0) {
            // DrawGumpArtBar takes no clip rectangle, so the bar is made in a block of its own and
            // copied through the clip.
            PixelBlock bar(static_cast<std::uint16_t>(barWidth), static_cast<std::uint16_t>(barHeight));
            DrawGumpArtBar(kHighlightBarArt, bar);
            const ClipRect barClip{std::max(band.left, textClip.left), std::max(band.top, textClip.top),
                                   std::min(band.right, textClip.right),
                                   std::min(band.bottom, textClip.bottom)};
            BlitPixelsClipped(SpanCopyNonZero, bar.Pixels(), barClip, barWidth, barHeight, textX,
                              row(m_selected), frame.Pixels(), frame.width, frame.height);
        }
    }
    const std::int32_t first = m_scrolling ? m_topItem : 0;
    // The last row is limited by the item count too, since a scrolling list may hold fewer items
    // than it has rows.
    const std::int32_t last = m_scrolling ? std::min(m_topItem + m_visibleRows, m_itemCount) : m_itemCount;
    for (std::int32_t i = first; i < last; ++i) {
        if (index >= 0 && i != index) continue;
        const char* text = m_itemTexts[static_cast<std::size_t>(i)].c_str();
        const ClipRect clip{std::max(band.left, textClip.left), std::max(band.top, textClip.top),
                            std::min(band.right, textClip.right), std::min(band.bottom, textClip.bottom)};
        FontManager::DrawStringBufEllips(textX, row(i) + 1 + TextDepth(m_font, text), m_font, m_hue, text,
                                         target, clip);
    }
    if (!m_scrolling) return;
    // The arrows come last on every repaint, because the band of a single row can reach under
    // them. Each appears only when there are items hidden in its direction.
    if (m_topItem > 0)
        DrawGumpArt(SpanCopyNonZero, kArrowUp, m_width - 12 - Width(kArrowUp), top, frame.Pixels(),
                    frame.width, frame.height);
    if (m_topItem + m_visibleRows < m_itemCount)
        DrawGumpArt(SpanCopyNonZero, kArrowDown, m_width - 12 - Width(kArrowDown),
                    bottom - Height(kArrowDown), frame.Pixels(), frame.width, frame.height);
}

void CListBoxControlGump::Draw(const ClipRect& clip) {
    DrawFrameBitmap(*this, clip);
}

bool CListBoxControlGump::HitTest(std::int32_t x, std::int32_t y) {
    return FrameBitmapHitTest(*this, x, y);
}

// Returns -1 over the top and bottom pieces, outside the list and below the last item, so that
// dragging there clears the selection.
std::int32_t CListBoxControlGump::ItemAt(std::int32_t x, std::int32_t y) const {
    const std::int32_t top = Height(m_artId);
    if (x < 0 || x >= m_width || y < top || y >= m_height - Height(m_artId + 4)) return -1;
    const std::int32_t item = m_topItem + (y - top) / kListRowHeight;
    return item < m_itemCount ? item : -1;
}

void CListBoxControlGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    const std::int32_t item = ItemAt(x, y);
    if (item == m_selected) return;
    const std::int32_t old = m_selected;
    // Changed before the repaints, since Redraw highlights whatever m_selected names: the old row
    // would otherwise keep its bar.
    m_selected = item;
    if (old >= 0) Redraw(old);
    if (item >= 0) Redraw(item);
}

// Scrolls one row per tick while the mouse is above or below the list. Every visible row then
// shows another item, so the whole list is repainted.
void CListBoxControlGump::HandleMouseTick() {
    if (!m_scrolling) return;
    std::int32_t x = 0, y = 0;
    MouseManager::GetMousePos(x, y);
    ScreenToGumpCoords(x, y);
    bool changed = false;
    if (y < 0 && m_topItem > 0) {
        --m_topItem;
        changed = true;
    } else if (y > m_height && m_topItem + m_visibleRows < m_itemCount) {
        ++m_topItem;
        changed = true;
    }
    if (changed) Redraw(-1);
}

// Closes the list and passes the selected row to the entry. With onlyChanged, a value equal to the
// entry's present one closes the list without a report.
void CListBoxControlGump::Pick(bool onlyChanged) {
    MouseManager::SetCapture(nullptr);
    // Everything needed later is copied to locals here, because no member may be read after
    // DeleteGump(this).
    CInputControlGump* entry = m_ownerEntry;
    const std::int32_t item = m_selected;
    const std::int32_t value = item >= 0 ? m_itemValues[static_cast<std::size_t>(item)] : 0;
    const std::string text = item >= 0 ? m_itemTexts[static_cast<std::size_t>(item)] : std::string();
    // The list goes first: the entry's parent may close the window that holds it.
    DeleteGump(this);
    // With no row selected the list just closes. The entry is checked because it may have been
    // destroyed while the list was open.
    if (item < 0 || entry == nullptr || !VELMOR_GUMP_VALID(entry)) return;
    if (onlyChanged && entry->m_value == value) return;
    entry->m_value = value;
    entry->m_text = text.substr(0, static_cast<std::size_t>(kInputTextMax));
    entry->Redraw();
    // Done last, since the parent may delete the entry in its handler.
    if (entry->m_parent != nullptr) entry->m_parent->HandleChildChange(entry);
}

// Releasing the button picks the highlighted row and reports it even when the value is unchanged.
void CListBoxControlGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    Pick(false);
}

CPopupListBoxGump::CPopupListBoxGump(std::int32_t x, std::int32_t y, std::int32_t art, std::int32_t width,
                                     std::int32_t height, std::int32_t, std::uint16_t font, std::uint16_t hue,
                                     std::uint8_t visibleRows)
    : CListBoxControlGump(x, y, art, width, height, font, hue, visibleRows, true) {}

// There are no end pieces to leave out, and the space under the last row counts as that row: with
// 3 items, a position in the fifth row gives item 2.
std::int32_t CPopupListBoxGump::ItemAt(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || m_itemCount == 0) return -1;
    return std::min(m_topItem + y / kListRowHeight, m_itemCount - 1);
}

void CPopupListBoxGump::Redraw(std::int32_t index) {
    EnsureBitmap();
    PixelBlock& frame = *m_frames[0];
    if (frame.pixels.empty()) return;
    const SpanTarget target(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
    // The full repaint draws all rows in the normal hue; the selected hue appears only through
    // single-row repaints.
    if (index < 0) {
        std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
        DrawGumpArtFrame(m_artId, frame, true);
        for (std::int32_t i = 0; i < m_itemCount; ++i) {
            const char* text = m_itemTexts[static_cast<std::size_t>(i)].c_str();
            FontManager::DrawStringBufEllips(0, i * kListRowHeight + TextDepth(m_font, text) + 1, m_font,
                                             m_hue, text, target, target.Bounds());
        }
        return;
    }
    if (index >= m_itemCount) return;
    const std::int32_t rowTop = (index - m_topItem) * kListRowHeight;
    const ClipRect band{0, std::max(rowTop, 0), m_width, std::min(rowTop + 15, m_height)};
    if (band.bottom <= band.top) return;
    const char* text = m_itemTexts[static_cast<std::size_t>(index)].c_str();
    // The selection is shown by the text hue alone. The row's background is not restored: the same
    // text is drawn in the same place, so the new hue covers the old.
    FontManager::DrawStringBufEllips(0, rowTop + TextDepth(m_font, text) + 1, m_font,
                                     index == m_selected ? kPopupSelectedHue : m_hue, text, target, band);
}

// Picks on the press instead of waiting for the release, using the row that dragging has already
// selected.
void CPopupListBoxGump::HandleLButtonDown(std::int32_t, std::int32_t) {
    Pick(true);
}
