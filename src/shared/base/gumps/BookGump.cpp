// The book window.
#include "shared/base/gumps/BookGump.h"

#include <algorithm>

#include "platform/Clock.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/objects.h"

namespace {
// Shows a book as a window of two-page spreads, takes page turns and edits, and trades text with
// the server. m_spread is even and names the left page, with m_spread + 1 on the right; spread 0
// has the title and author entries on the left and page 1 on the right. Mouse and key handlers
// lead to TurnTo, which flushes edits, moves the spread, requests pages and redraws. A read-only
// book requests each spread it opens and drops it on leaving; a writable one requests nothing and
// sends its changes in Flush.
constexpr std::int32_t kTextFont = 4, kNumberFont = 9;
constexpr std::uint16_t kTextHue = 18, kBookCaretHue = 8, kLabelHue = 902, kEntryHue = 0;
constexpr std::int32_t kBookSound = 85;
constexpr std::int32_t kLeftX = 38, kRightX = 224, kTextTop = 32, kTextBottom = 210, kTextWidth = 157;
constexpr std::int32_t kTitleLength = 59, kAuthorLength = 29;

struct FontInfo {
    std::int32_t height = 14, depth = 10;
};
// Falls back to 14 and 10 when the font can't be measured, so line heights stay above zero.
// Drawing code adds depth to a line's top to get the y for DrawString.
FontInfo InfoOf(std::int32_t font) {
    std::int32_t w = 0, h = 0, b = 0;
    if (!FontManager::CalcInfo(font, "Aq", w, h, b) || h <= 0) return {};
    return {h, b};
}

// Missing art counts as 0 wide, so a corner without art can't be hit by a click inside the window.
std::int32_t ArtWidth(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    return GetGumpArtSize(art, w, h) ? w : 0;
}
std::int32_t ArtHeight(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    return GetGumpArtSize(art, w, h) ? h : 0;
}
}  // namespace

// Hands the text layout the same font that Redraw draws with, so caret columns and line breaks
// agree with what is on screen.
BookMetrics BookFontMetrics() {
    BookMetrics m;
    m.charWidth = [](std::uint8_t c) { return FontManager::GetCharWidth(kTextFont, c); };
    m.validChar = [](std::int32_t c) { return FontManager::IsValidChar(kTextFont, c); };
    m.lineHeight = InfoOf(kTextFont).height;
    return m;
}

// Missing art still gives a 1 by 1 frame. The entries must exist before anything that reads or
// shows them, such as Flush or ShowEntries.
CBookGump::CBookGump(std::int32_t x, std::int32_t y, std::int32_t art, CObj* book, std::string_view title,
                     std::string_view author, std::uint16_t pageCount, bool writable, bool editable)
    :  // The item is known by its serial only: the server may delete it while the book is open.
      CGump(x, y, nullptr, nullptr, 1, std::max(ArtWidth(art), 1), std::max(ArtHeight(art), 1)),
      m_serial(book != nullptr ? book->Serial() : 0),
      m_art(art),
      m_writable(writable),
      m_editable(editable),
      m_title(title.substr(0, kTitleLength)),
      m_author(author.substr(0, kAuthorLength)),
      m_text(pageCount, BookFontMetrics()) {
    m_debugName = "book gump";
    m_artId = art;
    m_pitch = m_width;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    const FontInfo info = InfoOf(kTextFont);
    const bool canEdit = Editing();
    titleEntry = CreateGump<CInputControlGump>(this, kLeftX, 62, 0, kTextWidth, 2 * info.height + 8,
                                               std::uint8_t{0}, kTitleLength, std::uint16_t{kTextFont},
                                               kEntryHue, canEdit, false, false);
    titleEntry->m_multiLine = true;
    titleEntry->m_noBackground = true;
    titleEntry->m_text = m_title;
    titleEntry->Redraw();
    authorEntry = CreateGump<CInputControlGump>(this, kLeftX, 156, 0, kTextWidth, info.height + 4,
                                                std::uint8_t{0}, kAuthorLength, std::uint16_t{kTextFont},
                                                kEntryHue, canEdit, false, false);
    authorEntry->m_noBackground = true;
    // One line: typing that would not fit its width is refused.
    authorEntry->m_noScroll = true;
    authorEntry->m_text = m_author;
    authorEntry->Redraw();
    Redraw();
    RequestSpread();
    PlayItemSound(kBookSound);
}

// Sets up a book with no pages and creates neither entry, requests nothing and plays no sound.
// SetHeader and ShowEntries dereference the entries, so those must be created before either is
// called.
CBookGump::CBookGump(std::int32_t x, std::int32_t y, std::int32_t frameCount, std::int32_t width,
                     std::int32_t height, std::int32_t art, CObj* item)
    : CGump(x, y, nullptr, nullptr, frameCount, width, height),
      m_serial(item != nullptr ? item->Serial() : 0),
      m_art(art),
      m_text(0, BookFontMetrics()) {}

// Closing sends what is still unsent, while the entries that Flush reads are not yet torn down by
// the base class.
CBookGump::~CBookGump() {
    Flush();
    PlayItemSound(kBookSound);
}

CBookGump* CBookGump::Find(std::uint32_t serial) {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (g->IsBookGump() && !g->IsSpellbookGump())
            if (auto* book = dynamic_cast<CBookGump*>(g); book != nullptr && book->m_serial == serial)
                return book;
    return nullptr;
}

std::int32_t CBookGump::CornerWidth(std::int32_t which) const {
    return ArtWidth(m_art + which);
}
std::int32_t CBookGump::CornerHeight(std::int32_t which) const {
    return ArtHeight(m_art + which);
}

void CBookGump::Redraw() {
    PixelBlock& frame = *m_frames[0];
    // Clears the last drawing first, so old text or corners can't show where the art leaves pixels
    // untouched.
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    DrawGumpArt(SpanCopy, m_art, 0, 0, frame.Pixels(), m_width, m_height);
    const std::uint16_t pages = m_text.PageCount();
    if (m_spread != 0) DrawGumpArt(SpanCopy, m_art + 1, 0, 0, frame.Pixels(), m_width, m_height);
    // The same test as in NextSpread, so the corner shows just when there is a spread to turn to:
    // with 20 pages it is there at spread 18 and gone at 20.
    if (m_spread + 1 < pages)
        DrawGumpArt(SpanCopy, m_art + 2, m_width - CornerWidth(2), 0, frame.Pixels(), m_width, m_height);
    const SpanTarget target(plat::Surface16{m_width, m_height, m_pitch, frame.Pixels()});
    const FontInfo info = InfoOf(kTextFont);
    if (m_spread == 0) {
        FontManager::DrawString(78, 32 + info.depth, kTextFont, kLabelHue, "TITLE", target, target.Bounds());
        FontManager::DrawString(88, 132 + info.depth, kTextFont, kLabelHue, "by", target, target.Bounds());
    }
    const bool focused = CGumpManager::focusGump == this;
    // The cast is needed because m_spread + 1 is an int, and a braced list in a range-for must
    // have one element type.
    for (const std::uint16_t n : {m_spread, static_cast<std::uint16_t>(m_spread + 1)}) {
        // Page 0 is the title side and has no text; a page past the end or not yet stored gives
        // null and is left blank.
        const BookPage* page = n >= 1 && n <= pages ? m_text.FindPage(n) : nullptr;
        const std::int32_t px = n % 2 == 0 ? kLeftX : kRightX;
        const ClipRect area{px, kTextTop, px + kTextWidth, kTextBottom + 1};
        std::int32_t y = kTextTop;
        if (page != nullptr) {
            for (const std::string& line : page->lines) {
                // Drops a line that would cross the bottom edge: at a height of 14, twelve lines
                // fit between 32 and 210.
                if (y + info.height > kTextBottom) break;
                FontManager::DrawString(px, y + info.depth, kTextFont, kTextHue, line.c_str(), target, area);
                y += info.height;
            }
        }
        // caretPage 0 means no caret, so it must not match the title side of spread 0. While an
        // entry has the focus the page caret is hidden.
        if (focused && m_text.caretPage == n && n != 0) {
            const std::int32_t lines = page != nullptr ? page->lineCount() : 0;
            std::int32_t cx = px, cy = info.height * m_text.caretLine + info.depth + 36;
            // A caret on a line the page doesn't have yet stays at the left edge; otherwise it
            // moves right by the width of the characters before it.
            if (m_text.caretLine < lines) {
                const std::string& line = page->lines[static_cast<std::size_t>(m_text.caretLine)];
                cx += FontManager::GetStringWidthN(kTextFont, m_text.caretColumn, line.c_str());
                cy = kTextTop + info.height * m_text.caretLine + info.depth + 4;
            }
            FontManager::DrawString(cx, cy, kTextFont, kBookCaretHue, "_", target, target.Bounds());
        }
    }
    const FontInfo numbers = InfoOf(kNumberFont);
    auto number = [&](std::int32_t n, std::int32_t centre) {
        const std::string text = std::to_string(n);
        const std::int32_t w =
            FontManager::GetStringWidthN(kNumberFont, static_cast<std::int32_t>(text.size()), text.c_str());
        FontManager::DrawString(centre - w / 2, 202 + numbers.depth, kNumberFont, kLabelHue, text.c_str(),
                                target, target.Bounds());
    };
    // The numbers are centred under the text columns: 38 + 157 / 2 is 116 and 224 + 157 / 2 is
    // 302.
    if (m_spread != 0 && m_spread <= pages) number(m_spread, 116);
    if (m_spread + 1 <= pages) number(m_spread + 1, 302);
}

// Replaces whatever is in the entries, cut to 59 and 29 characters, and leaves headerChanged as it
// was.
void CBookGump::SetHeader(std::string_view title, std::string_view author) {
    m_title = std::string(title.substr(0, kTitleLength));
    m_author = std::string(author.substr(0, kAuthorLength));
    titleEntry->m_text = m_title;
    authorEntry->m_text = m_author;
    titleEntry->Redraw();
    authorEntry->Redraw();
    Redraw();
}

// Page numbers start at 1, and those outside the book are ignored. A writable book stores pages
// that are out of view too, since it won't ask for them on a turn.
void CBookGump::ReceivePage(std::uint16_t page, const std::vector<std::string>& lines) {
    if (page == 0 || page > m_text.PageCount()) return;
    // A read-only book keeps only the spread on view.
    if (!m_writable && page != m_spread && page != m_spread + 1) return;
    m_text.SetPage(page, lines);
    if (page == m_spread || page == m_spread + 1) Redraw();
}

// Does nothing once the item is gone from the object manager. Clearing each mark after sending
// keeps the flush on closing from repeating what a page turn already sent.
void CBookGump::Flush() {
    if (!m_writable || CObjectManager::FindObj(m_serial) == nullptr) return;
    if (headerChanged) {
        // Typing lives in the entries, and m_title and m_author catch up with it here.
        m_title = titleEntry->m_text.substr(0, kTitleLength);
        m_author = authorEntry->m_text.substr(0, kAuthorLength);
        SendItemPacket(BuildBookHeaderPacket(m_serial, m_title, m_author));
        headerChanged = false;
    }
    for (const std::uint16_t n : m_text.DirtyPages()) {
        const BookPage* page = m_text.FindPage(n);
        SendItemPacket(BuildBookPagePacket(m_serial, n, page->lines));
        m_text.ClearDirty(n);
    }
}

void CBookGump::ShowEntries(bool shown) {
    titleEntry->m_visible = shown ? 1 : 0;
    authorEntry->m_visible = shown ? 1 : 0;
}

// Blanks each page before asking for it, and ReceivePage fills it when the answer comes. In a book
// of 5 pages, spread 0 asks for page 1 and spread 4 for pages 4 and 5.
void CBookGump::RequestSpread() {
    if (m_writable) return;
    const std::uint16_t pages = m_text.PageCount();
    for (const std::uint16_t n : {m_spread, static_cast<std::uint16_t>(m_spread + 1)}) {
        if (n < 1 || n > pages) continue;
        m_text.SetPage(n, {});
        SendItemPacket(BuildBookPageRequestPacket(m_serial, n));
    }
}

// The caller must pass an even spread within the book, as it isn't checked here. RequestSpread has
// to follow the change of m_spread, because it and ReceivePage go by the spread on view.
void CBookGump::TurnTo(std::uint16_t spread) {
    Flush();
    if (!m_writable) {
        // The buffers of the spread left behind go; the new spread's pages are asked for.
        for (const std::uint16_t n : {m_spread, static_cast<std::uint16_t>(m_spread + 1)})
            m_text.SetPage(n, {});
    }
    m_spread = spread;
    ShowEntries(m_spread == 0);
    // A caret left on a page out of view is dropped, so later keys can't edit text the reader
    // doesn't see.
    if (m_text.caretPage != 0 && m_text.caretPage != m_spread && m_text.caretPage != m_spread + 1)
        m_text.caretPage = 0;
    RequestSpread();
    Redraw();
    PlayItemSound(kBookSound);
}

void CBookGump::NextSpread() {
    BringToFront(false);
    if (m_spread + 1 >= m_text.PageCount()) return;
    TurnTo(static_cast<std::uint16_t>(m_spread + 2));
}

void CBookGump::PreviousSpread() {
    BringToFront(false);
    // Stops the 16-bit spread from wrapping: 0 - 2 would become 65534.
    if (m_spread == 0) return;
    TurnTo(static_cast<std::uint16_t>(m_spread - 2));
}

// Works from the corner art sizes; the left corner turns back and the right one forward.
void CBookGump::DoClick(std::int32_t x, std::int32_t y) {
    if (x < CornerWidth(1) && y < CornerHeight(1)) {
        PreviousSpread();
    } else if (x >= m_width - CornerWidth(2) && y < CornerHeight(2)) {
        NextSpread();
    }
}

void CBookGump::DoDoubleClick(std::int32_t x, std::int32_t y) {
    if (x < CornerWidth(1) && y < CornerHeight(1) && m_spread != 0) {
        TurnTo(0);
    } else if (x >= m_width - CornerWidth(2) && y < CornerHeight(2)) {
        // Clearing the low bit gives the last spread: both 20 and 21 pages lead to spread 20.
        TurnTo(static_cast<std::uint16_t>(m_text.PageCount() & ~1u));
    }
}

// Only starts a click: a second press before HandleMouseTick settles the first makes it a double
// click, which acts on release.
void CBookGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    // Read before BringToFront, so that focus lost during this press can be given back at the end.
    const bool hadFocus = CGumpManager::focusGump == this;
    if (CGumpManager::focusGump == titleEntry || CGumpManager::focusGump == authorEntry)
        CGumpManager::KillFocus();
    BringToFront(false);
    m_buttonDown = true;
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_pressTick = plat::tickMs();
    }
    m_pressX = m_dragAnchorX = x;
    m_pressY = m_dragAnchorY = y;
    if (Editing() && y >= kTextTop && y <= kTextBottom) {
        for (const std::uint16_t n : {m_spread, static_cast<std::uint16_t>(m_spread + 1)}) {
            const std::int32_t px = n % 2 == 0 ? kLeftX : kRightX;
            // The columns cover x 38 to 194 and 224 to 380. Page 0 is skipped, so a press on the
            // title side sets no caret.
            if (n < 1 || n > m_text.PageCount() || x < px || x > px + kTextWidth - 1) continue;
            CGumpManager::SetFocus(this);
            m_text.PlaceCaret(n, x - px, y - kTextTop);
            Redraw();
            return;
        }
    }
    if (hadFocus && CGumpManager::focusGump == nullptr) {
        CGumpManager::SetFocus(this);
        Redraw();
    }
}

void CBookGump::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    m_buttonDown = false;
    MouseManager::ReleaseCaptureOf(this);
    // A press that outlasted the double-click time ends here without turning a page.
    if (m_held) {
        m_held = false;
        m_clickState = 0;
    } else if (m_clickState == 2) {
        m_clickState = 0;
        DoDoubleClick(x, y);
    }
}

// Nothing may use the book after DeleteGump; its destructor sends the unsent edits.
void CBookGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::ReleaseCaptureOf(this);
    DeleteGump(this);
}

void CBookGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (m_buttonDown) Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
}

// Settles a lone press once the double-click time has passed. If the button is still down it
// becomes a hold, otherwise a single click at the place of the press, not of the release.
void CBookGump::HandleMouseTick() {
    if (m_clickState != 1 || plat::tickMs() - m_pressTick <= MouseManager::GetDoubleClickTime()) return;
    m_clickState = 0;
    if (m_buttonDown) {
        m_held = true;
    } else {
        DoClick(m_pressX, m_pressY);
    }
}

void CBookGump::HandleKey(std::int32_t key) {
    if (!Editing() || CGumpManager::focusGump != this) return;
    m_text.HandleKey(key);
    // The caret leads the spread: a page beyond the one on view turns it.
    if (const std::uint16_t page = m_text.caretPage; page != 0) {
        // Page 3 belongs to spread 2, so moving the caret from page 3 to page 4 turns to spread 4.
        const auto spread = static_cast<std::uint16_t>(page & ~1u);
        if (spread != m_spread) {
            TurnTo(spread);
            m_text.caretPage = page;
            CGumpManager::SetFocus(this);
        }
    }
    Redraw();
}

// Just marks the header; it is sent with the next Flush, not on each keystroke.
void CBookGump::HandleChildChange(CGump* child) {
    if (child == titleEntry || child == authorEntry) headerChanged = true;
}
