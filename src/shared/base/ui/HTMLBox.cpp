// HTMLBox: placing and composing the box, scrolling, the mouse, links and the key editor.
#include "shared/base/ui/HTMLBox.h"

#include <algorithm>

#include "platform/Event.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/ChatScrollBar.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"

namespace {

// Shows an HTML document as a composed picture and edits the text of its first run in place. The
// input handlers change shared state (scroll position, caret, selection end, text) and then have
// the whole picture composed again: frame, document, scroll bar position, highlight. SetBounds has
// to give the box its size and text rectangle first, since the constructor leaves a 1 x 1 picture.
// Each composition also measures the scroll range that the scrolling code clamps against. Requests
// to the layers above go through hooks, which are tested before the call because they may be
// empty.
constexpr std::int32_t kScrollBarArt = 252;
// Keys that are not characters are moved up by this base, so Left arrives as 0xE025. HandleKey
// takes no code from here upwards as text, which keeps Left (0x25) apart from the character '%'
// (also 0x25).
constexpr std::int32_t kKeyBase = 0xE000;
constexpr std::int32_t kLeft = kKeyBase + 0x25, kUp = kKeyBase + 0x26, kRight = kKeyBase + 0x27,
                       kDown = kKeyBase + 0x28, kHome = kKeyBase + 0x24, kEnd = kKeyBase + 0x23,
                       kInsert = kKeyBase + 0x2D, kDelete = kKeyBase + 0x2E;
// These arrive as plain control codes below kKeyBase, so HandleKey gives them cases of their own
// ahead of the character case.
constexpr std::int32_t kBackspace = 8, kTab = 9, kEnter = 13, kEscape = 27;

HTMLBoxHooks g_hooks;
std::u16string g_clipboard;

// Shift counts only while Ctrl and Alt are up.
bool ShiftHeld() {
    // Without the hook no modifier counts as held: arrows then move the caret instead of extending
    // the selection, and Insert does not paste.
    const std::uint8_t mods = g_hooks.modifiers ? g_hooks.modifiers() : 0;
    return (mods & plat::ModShift) != 0 && (mods & (plat::ModCtrl | plat::ModAlt)) == 0;
}

// A size of 0 is what DrawFrame takes as a missing piece.
struct ArtSize {
    std::int32_t width = 0, height = 0;
};
ArtSize SizeOf(std::int32_t art) {
    ArtSize size;
    GetGumpArtSize(art, size.width, size.height);
    return size;
}

// Encodes one code point as UTF-8 and writes each byte plain or as %XX. U+00E9 becomes the bytes
// C3 A9 and is written as %C3%A9.
void AppendUtf8Escaped(std::string& out, std::uint32_t code) {
    char bytes[4];
    int count = 0;
    if (code < 0x80) {
        bytes[count++] = static_cast<char>(code);
    } else if (code < 0x800) {
        bytes[count++] = static_cast<char>(0xC0 | code >> 6);
        bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes[count++] = static_cast<char>(0xE0 | code >> 12);
        bytes[count++] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes[count++] = static_cast<char>(0xF0 | code >> 18);
        bytes[count++] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < count; ++i) {
        // The byte is made unsigned first: where char is signed, a byte from 0x80 up would be
        // negative, fail the range test wrongly and index kHex out of bounds.
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Space (0x20) and 0x7F are escaped too. A '%' passes as it stands, so an address that is
        // already escaped is not escaped twice.
        if (b > 0x20 && b < 0x7F) {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        }
    }
}

// Upper case is folded in the text alone, so the prefix has to be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> WebAddressOfLink(std::u16string_view target) {
    std::string url;
    for (std::size_t i = 0; i < target.size(); ++i) {
        std::uint32_t code = target[i];
        // A high half followed by a low half makes one code point: D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600. The extra ++i steps over the low half.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < target.size() && target[i + 1] >= 0xDC00 &&
            target[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (target[i + 1] - 0xDC00u);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;  // a lone half of a pair
        }
        AppendUtf8Escaped(url, code);
    }
    // The scheme is tested on the escaped text, where its letters, colon and slashes are
    // unchanged. A leading space has become %20 by now, so such a target is refused.
    if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) return url;
    return std::nullopt;
}

HTMLBoxHooks& HTMLBox::Hooks() {
    return g_hooks;
}

std::u16string& HTMLBox::Clipboard() {
    return g_clipboard;
}

HTMLBox::HTMLBox(CGump* parent, std::int32_t id, std::uint32_t flags, bool passTab, bool attach)
    : CControlGump(0, 0, nullptr, nullptr, 1, 1, 1), m_id(id), m_passTab(passTab), m_flags(flags) {
    m_debugName = "HTMLBox";
    m_pitch = 1;
    // Compose uses m_frames[0] without testing it, so a picture has to exist from the start, even
    // before SetBounds.
    m_frames[0] = std::make_unique<PixelBlock>(1, 1);
    // The nine frame pieces are consecutive arts, left to right and top to bottom: 3000 to 3008
    // for the small frame, else 3500 to 3508.
    const std::int32_t first = (flags & (kHtmlBoxSingleLine | kHtmlBoxSmallFrame)) != 0 ? 3000 : 3500;
    for (std::int32_t i = 0; i < 9; ++i) m_frameArt[i] = first + i;
    if ((flags & kHtmlBoxNoScrollBar) == 0) m_scrollBar = CreateChatScrollBar(this);
    if (attach) AddTo(parent);
}

HTMLBox* CreateHTMLBox(CGump* parent, std::int32_t id, std::uint32_t flags, bool passTab) {
    // The constructor has linked the box: the tree holds it now.
    return std::make_unique<HTMLBox>(parent, id, flags, passTab, true).release();
}

// Null without a document or without runs, so callers must test it. The pointer leads into the
// document and dies when SetText or EmptyPlaceholder replaces that.
const std::u16string* HTMLBox::Text() const {
    if (!m_document || m_document->Runs().empty()) return nullptr;
    return &m_document->Runs()[0].text;
}

// The editing methods change this string in place, so the pointer HandleKey holds stays good
// across DeleteSelection and Insert.
std::u16string* HTMLBox::EditText() {
    if (!m_document || m_document->Runs().empty()) return nullptr;
    return &m_document->Runs()[0].text;
}

// Answers 0 without a bar, so that Compose can subtract it without a test.
std::int32_t HTMLBox::ScrollBarWidth() const {
    return m_scrollBar != nullptr ? SizeOf(kScrollBarArt).width : 0;
}

// The right and bottom edges are outside: a rectangle from 0 to 100 holds x = 99 but not x = 100.
bool HTMLBox::InText(std::int32_t x, std::int32_t y) const {
    return x >= m_textRect.left && x < m_textRect.right && y >= m_textRect.top && y < m_textRect.bottom;
}

void HTMLBox::SetBounds(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    // PixelBlock takes 16-bit sizes, so a larger value would be cut by the casts below; the lower
    // bound keeps the picture from being empty.
    width = std::clamp(width, 1, 0xFFFF);
    height = std::clamp(height, 1, 0xFFFF);
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    m_pitch = width;
    m_frames[0] =
        std::make_unique<PixelBlock>(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
    m_pictureBlank = true;
    if (HasFrame()) {
        // The top edge's height and the left edge's width serve for the opposite sides as well.
        // With a 10 high top and an 8 wide left piece, a 200 x 100 box has its text in 8, 10, 192,
        // 90.
        const std::int32_t top = SizeOf(m_frameArt[1]).height, left = SizeOf(m_frameArt[3]).width;
        m_textRect = ClipRect{left, top, width - left, height - top};
    } else {
        m_textRect = ClipRect{0, 0, width, height};
    }
    if (m_scrollBar != nullptr) {
        const std::int32_t s = ScrollBarWidth();
        // The bar stands at the right, so its width comes off the text area there. It is not
        // placed when the frame leaves no height for text.
        m_textRect.right -= s;
        if (m_textRect.bottom > m_textRect.top) m_scrollBar->SetGeometry(width - s, 0, height);
    }
    Compose(true);
}

void HTMLBox::SetText(std::u16string_view html, std::uint16_t colour) {
    m_textColour = colour;
    m_document = std::make_unique<HTMLDocument>(html, m_flags, colour);
    // A provisional range for the new document; Redraw below measures the real one and passes it
    // to the bar.
    m_scrollRange = 100;
    m_scrollPos = 0;
    if (m_scrollBar != nullptr) m_scrollBar->SetPosition(0, 100);
    Redraw();
}

// The nine pieces: a row of corners and edge, middle rows in steps of the lowest middle piece,
// the bottom row. A frame with any piece missing is not drawn at all (a piece of no height
// would never let the middle rows end).
void HTMLBox::DrawFrame(std::int32_t frameWidth) {
    ArtSize piece[9];
    for (std::size_t i = 0; i < 9; ++i) {
        piece[i] = SizeOf(m_frameArt[i]);
        if (piece[i].width <= 0 || piece[i].height <= 0) return;
    }
    PixelBlock& frame = *m_frames[0];
    const std::int32_t w = m_width, h = m_height;
    const auto draw = [&](std::int32_t art, const ClipRect& clip, std::int32_t x, std::int32_t y) {
        DrawGumpArtClipped(SpanCopyNonZero, art, clip, x, y, frame.Pixels(), w, h);
    };
    // Draws one row of three pieces, `first` being the index of its left one: 0, 3 or 6.
    const auto row = [&](std::size_t first, std::int32_t y, const ClipRect& clip) {
        draw(m_frameArt[first], clip, 0, y);
        // The repeated piece is clipped where the right piece begins. At width 100 with corners 10
        // wide and an edge 30 wide, it is drawn at 10, 40 and 70, and the last one is cut at 90.
        const ClipRect inner{clip.left, clip.top, std::max(frameWidth - piece[first + 2].width, 0),
                             clip.bottom};
        for (std::int32_t x = piece[first].width; x < inner.right; x += piece[first + 1].width)
            draw(m_frameArt[first + 1], inner, x, y);
        draw(m_frameArt[first + 2], clip, frameWidth - piece[first + 2].width, y);
    };
    const ClipRect all{0, 0, frameWidth, h};
    row(0, 0, all);
    const std::int32_t bottom = h - piece[6].height;
    // Stepping by the lowest of the three pieces leaves no gap in any column; higher pieces are
    // partly drawn over by the next row.
    const std::int32_t step = std::min({piece[3].height, piece[4].height, piece[5].height});
    // Ends the middle rows where the bottom row starts, so a last row that does not fit is cut and
    // does not show through the bottom pieces' transparent pixels.
    const ClipRect middle{0, 0, frameWidth, std::max(bottom, 0)};
    for (std::int32_t y = piece[1].height; y < bottom; y += step) row(3, y, middle);
    row(6, bottom, all);
}

void HTMLBox::Redraw() {
    Compose(false);
}

// `cleared`: the picture is known to be all 0 already (just made). A frameless document fills
// its whole text area itself, so clearing first is only needed where something else shows; and
// a picture still blank since it was made needs no fill with colour 0 either (a list of 500 rows
// would write each of its cells twice).
void HTMLBox::Compose(bool cleared) {
    cleared = cleared || m_pictureBlank;
    PixelBlock& frame = *m_frames[0];
    // True when the document will write every pixel itself: no frame, and a text area as large as
    // the picture. A scroll bar narrows the text area, so a box with one is cleared first.
    const bool documentCovers =
        m_document && !HasFrame() && m_width > 0 && m_height > 0 &&
        frame.pixels.size() == static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) &&
        m_textRect.left <= 0 && m_textRect.top <= 0 && m_textRect.right >= m_width &&
        m_textRect.bottom >= m_height;
    if (!cleared && !documentCovers) std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    if (HasFrame()) DrawFrame(m_width - ScrollBarWidth());
    if (m_document) {
        // With a frame the document must not fill its background, or it would paint over the
        // frame's middle piece. Without one, the fill is skipped when the picture is already 0 and
        // the background is colour 0.
        const bool fill = !HasFrame() && !(cleared && m_document->m_backgroundColour == 0);
        const std::int32_t height = m_document->Render(frame.Pixels(), m_width, m_height, &m_textRect,
                                                       m_scrollPos, m_caret, m_selectionEnd, fill);
        // The part of the document that does not fit, at least 1: a height of 500 in a view of 170
        // gives 330.
        m_scrollRange = std::max(height - (m_textRect.bottom - m_textRect.top), 1);
    }
    if (m_scrollBar != nullptr) m_scrollBar->SetPosition(m_scrollPos, m_scrollRange);
    // Inverting changes the pixels already there, so it has to come after all drawing and once for
    // each composition.
    if (m_highlighted) InvertGumpRect(*this, m_textRect);
    // The picture stays blank just as long as nothing was drawn into it; once false, it takes a
    // new picture from SetBounds to make it true again.
    m_pictureBlank = m_pictureBlank && !HasFrame() && !m_document && !m_highlighted;
}

// The text present before the first press, drag or TakeFocus is a hint and is thrown away then. A
// window whose text is to be kept for editing has to clear m_placeholder first.
void HTMLBox::EmptyPlaceholder() {
    if (!m_placeholder) return;
    m_placeholder = false;
    m_document = std::make_unique<HTMLDocument>(u"", m_flags, m_textColour);
}

void HTMLBox::GrabFocus() {
    // Killing our own focus would clear the caret just placed.
    if (CGumpManager::focusGump == this) return;
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(this);
}

void HTMLBox::TakeFocus() {
    EmptyPlaceholder();
    m_caret = m_selectionEnd = 0;
    Redraw();
    GrabFocus();
}

// -1 stands for no caret and no selection.
void HTMLBox::OnLoseFocus() {
    m_caret = m_selectionEnd = -1;
    Redraw();
}

// Scales from the bar's units to the box's: position 50 of 100 with a scroll range of 330 gives
// 165. The product is taken in 64 bits because it can exceed 32.
void HTMLBox::HandleScrollPos(std::int32_t position, std::int32_t range, CGump*) {
    // A bar without a range says nothing about where to be.
    const std::int64_t at = range > 0 ? std::int64_t{position} * m_scrollRange / range : 0;
    m_scrollPos = static_cast<std::int32_t>(std::clamp<std::int64_t>(at, 0, m_scrollRange));
    Redraw();
}

// Any value but 0 goes down one line, 0 goes up one. At either end the position stays and the
// picture is not composed again.
void HTMLBox::HandleScrollStep(std::int32_t down, CGump*) {
    const std::int32_t before = m_scrollPos;
    m_scrollPos =
        std::clamp(m_scrollPos + (down != 0 ? kHtmlLineHeight : -kHtmlLineHeight), 0, m_scrollRange);
    if (m_scrollPos != before) Redraw();
}

void HTMLBox::ScrollStep(std::int32_t direction, OptScrollBar& bar) {
    HandleScrollStep(direction, &bar);
}

void HTMLBox::ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar& bar) {
    HandleScrollPos(position, range, &bar);
}

void HTMLBox::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    // The drag handler measures from this point, so it is kept before any of the early returns.
    m_pressX = x;
    m_pressY = y;
    // The order decides what a press means: resizing with Shift, then moving, then placing the
    // caret. The first two return, so such a press neither places the caret nor reaches the
    // parent.
    if (m_shiftResizes && ShiftHeld()) {
        m_resizing = true;
        return;
    }
    if (g_hooks.answerPendingTarget) g_hooks.answerPendingTarget();
    if (m_pressMoves) {
        m_moving = true;
        return;
    }
    const bool inText = InText(x, y);
    if (!ReadOnly() && inText) {
        EmptyPlaceholder();
        if (m_document) {
            const std::int32_t at = m_document->CharIndexAt(x, y, &m_textRect, m_scrollPos);
            // Both ends go to the same character, which is an empty selection; a drag then moves
            // m_selectionEnd and leaves m_caret as its anchor. A negative answer keeps the old
            // place.
            if (at >= 0) m_caret = m_selectionEnd = at;
        }
        Redraw();
        GrabFocus();
    }
    if ((m_flags & kHtmlBoxButton) != 0 && inText && m_parent != nullptr) {
        // The value is set before the call, so the parent's handler can read which control was
        // pressed.
        m_parent->m_buttonValue = m_id;
        m_parent->HandleButtonPress(m_id);
    }
    if (m_parent != nullptr && m_parent->IsControlGump()) ForwardLButtonDown(x, y);
}

void HTMLBox::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    const bool shift = ShiftHeld();
    // Pressing or releasing Shift during a drag switches between resizing and moving without a new
    // press.
    if (m_resizing && !shift) {
        m_resizing = false;
        m_moving = true;
    } else if (m_moving && shift) {
        m_moving = false;
        m_resizing = true;
    }
    if (m_moving) {
        Move(x - m_pressX, y - m_pressY, true);
        return;
    }
    if (m_resizing) {
        const std::int32_t width = m_width + (x - m_pressX), height = m_height + (y - m_pressY);
        // A step that makes either side too small is dropped whole. The press point then stays, so
        // the size fits the mouse again when it comes back.
        if (width >= kHtmlBoxMinimumSize && height >= kHtmlBoxMinimumSize) {
            SetBounds(m_x, m_y, width, height);
            // The press point follows the mouse, or the same distance would be added again:
            // pressed at 100 and dragged to 110 and then 115, the box grows by 10 and then by 5.
            m_pressX = x;
            m_pressY = y;
            lastSize = {width, height};
        }
        return;
    }
    if (ReadOnly() || !InText(x, y)) return;
    EmptyPlaceholder();
    // Without a caret there is no anchor to select from.
    if (m_caret >= 0 && m_document) {
        const std::int32_t at = m_document->CharIndexAt(x, y, &m_textRect, m_scrollPos);
        if (at >= 0) m_selectionEnd = at;
    }
    Redraw();
    GrabFocus();
}

void HTMLBox::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    MouseManager::ReleaseCaptureOf(this);
    // Has to be read before the flags are cleared on the next line.
    if (m_moving) lastPosition = {m_x, m_y};
    m_moving = m_resizing = false;
    // Links are followed on release, not on press. FollowLink uses the document untested, so the
    // test belongs here.
    if ((m_flags & (kHtmlPlain | kHtmlNoLinks)) == 0 && m_document) FollowLink(x, y);
    if (m_parent != nullptr && m_parent->IsControlGump()) ForwardLButtonUp(x, y);
}

// LinkAt answers in two ways: a filled target is a link, internal when the result is 1 and a web
// address otherwise; an empty target with a result of 0 or more is a position to scroll to.
void HTMLBox::FollowLink(std::int32_t x, std::int32_t y) {
    std::u16string target;
    const std::int32_t result = m_document->LinkAt(x, y, target);
    if (!target.empty()) {
        m_caret = m_selectionEnd = -1;
        if (result == 1) {
            // The box's own handler comes before the shared hook, so a window can keep its
            // internal links to itself.
            if (m_onInternalLink)
                m_onInternalLink(target);
            else if (g_hooks.sendStaffCommand)
                g_hooks.sendStaffCommand(target);
        } else if (const std::optional<std::string> url = WebAddressOfLink(target)) {
            if (g_hooks.openWebPage) g_hooks.openWebPage(*url);
        } else {
            std::string shown;
            // The target comes from the document and may hold control or wide characters, so the
            // report shows its first 80 units, with '?' for what is not printable ASCII.
            for (char16_t c : target.substr(0, 80))
                shown.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
            QZReport::warning("HTMLBox: link '%s' not opened: only http and https addresses open.\n",
                              shown.c_str());
        }
        Redraw();
    } else if (result >= 0) {
        // A place near the document's end is capped at the last scroll position.
        m_scrollPos = std::min(result, m_scrollRange);
        Redraw();
    }
}

void HTMLBox::HandleRButtonDown(std::int32_t x, std::int32_t y) {
    if (!m_staffMenu || !g_hooks.openStaffMenu) return;
    // The menu wants a window point, while the handler gets one relative to the box.
    GumpToScreenCoords(x, y);
    g_hooks.openStaffMenu(x, y);
}

void HTMLBox::HandleRButtonUp(std::int32_t x, std::int32_t y) {
    // A top-level box (the queue box) has no parent to let go of the mouse.
    MouseManager::ReleaseCaptureOf(this);
    ForwardRButtonUp(x, y);
}

// Works whichever end comes first: caret 5 and selection end 2 in "abcdef" leave "abf" with both
// at 2. Drawing is left to the caller.
void HTMLBox::DeleteSelection() {
    std::u16string* text = EditText();
    if (text == nullptr || m_caret == m_selectionEnd) return;
    const auto size = static_cast<std::int32_t>(text->size());
    // The clamp also covers -1, the mark for no caret, which would otherwise become a huge index.
    const std::int32_t from = std::clamp(std::min(m_caret, m_selectionEnd), 0, size);
    const std::int32_t to = std::clamp(std::max(m_caret, m_selectionEnd), 0, size);
    text->erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    m_caret = m_selectionEnd = from;
}

void HTMLBox::Insert(std::u16string_view piece) {
    std::u16string* text = EditText();
    if (text == nullptr) return;
    // The length is tested before the piece goes in, so a caller with a long piece cuts it first,
    // as the paste in HandleKey does.
    if ((SingleLine() && text->size() > kHtmlBoxSingleLineLimit) || text->size() > kHtmlBoxTextLimit) return;
    const auto size = static_cast<std::int32_t>(text->size());
    // Without a caret, or with one past the end, the piece is appended.
    if (m_caret > size || m_caret < 0) m_caret = size;
    text->insert(static_cast<std::size_t>(m_caret), piece);
    m_caret += static_cast<std::int32_t>(piece.size());
    m_selectionEnd = m_caret;
}

// The first Redraw brings the scroll range up to date with the edited text. The selection end is
// then scrolled into view by the least distance: 6 pixels above the text area lowers the position
// by 6.
void HTMLBox::ScrollToSelectionEnd() {
    Redraw();
    std::int32_t x = 0, y = 0;
    if (!m_document || !m_document->CaretPos(std::max(m_selectionEnd, 0), x, y, &m_textRect, m_scrollPos))
        return;
    std::int32_t wanted = m_scrollPos;
    if (y < m_textRect.top) wanted -= m_textRect.top - y;
    if (y + kHtmlLineHeight > m_textRect.bottom) wanted += y + kHtmlLineHeight - m_textRect.bottom;
    wanted = std::clamp(wanted, 0, m_scrollRange);
    // Saves the second composition when the selection end is already in view.
    if (wanted == m_scrollPos) return;
    m_scrollPos = wanted;
    Redraw();
}

// Cases that break go on to ScrollToSelectionEnd and are drawn there; cases that return change
// nothing, or have dealt with the key themselves.
void HTMLBox::HandleKey(std::int32_t key) {
    std::u16string* text = EditText();
    if (text == nullptr) return;
    const bool readOnly = ReadOnly();
    const bool shift = ShiftHeld();
    const auto length = static_cast<std::int32_t>(text->size());
    // Brings -1 and stale positions into the text, so the cases below can index it directly.
    // Escape is left out because it sets both to -1 anyway.
    if (key != kEscape && !readOnly) {
        m_caret = std::clamp(m_caret, 0, length);
        m_selectionEnd = m_selectionEnd < 0 ? m_caret : std::clamp(m_selectionEnd, 0, length);
    }
    switch (key) {
        case kLeft:
            if (readOnly) return;
            if (shift) {
                // With Shift the caret stays as the anchor and the selection end moves; without it
                // both move together. Right, Home and End follow the same rule.
                m_selectionEnd = std::max(m_selectionEnd - 1, 0);
            } else {
                m_caret = std::max(m_caret - 1, 0);
                m_selectionEnd = m_caret;
            }
            break;
        case kRight:
            if (readOnly) return;
            if (shift) {
                m_selectionEnd = std::min(m_selectionEnd + 1, length);
            } else {
                m_caret = std::min(m_caret + 1, length);
                m_selectionEnd = m_caret;
            }
            break;
        case kUp:
        case kDown: {
            if (readOnly || SingleLine()) return;
            std::int32_t x = 0, y = 0;
            const std::int32_t from = shift ? m_selectionEnd : m_caret;
            std::int32_t to = -1;
            // Lines have no index here, so the move goes through pixels: the place of the
            // character, one line height up or down, and the character found there.
            if (m_document->CaretPos(from, x, y, &m_textRect, m_scrollPos))
                to = m_document->CharIndexAt(x, y + (key == kUp ? -kHtmlLineHeight : kHtmlLineHeight),
                                             &m_textRect, m_scrollPos);
            if (shift) {
                // Where no character is found, the selection shrinks back to the caret.
                m_selectionEnd = to >= 0 ? to : m_caret;
            } else if (to >= 0) {
                m_caret = m_selectionEnd = to;
            } else {
                m_selectionEnd = m_caret;
            }
            break;
        }
        case kHome:
            if (readOnly) return;
            m_selectionEnd = 0;
            if (!shift) m_caret = 0;
            break;
        case kEnd:
            if (readOnly) return;
            m_selectionEnd = length;
            if (!shift) m_caret = length;
            break;
        case kInsert: {
            if (readOnly || !shift) return;
            // Comes before the room is worked out, so that replaced text makes place for the
            // paste.
            DeleteSelection();
            // A paste is cut so that the text stays within the box's limit.
            const std::size_t limit = SingleLine() ? kHtmlBoxSingleLineLimit : kHtmlBoxTextLimit;
            // A single-line text of 95 leaves room for 5. The comparison keeps the unsigned
            // subtraction from wrapping when the text is at its limit or over it.
            const std::size_t room = limit > text->size() ? limit - text->size() : 0;
            const std::u16string piece = g_clipboard.substr(0, room);
            if (!piece.empty()) Insert(piece);
            break;
        }
        case kDelete:
            if (readOnly) return;
            if (m_caret == m_selectionEnd) {
                if (m_caret < length) text->erase(static_cast<std::size_t>(m_caret), 1);
            } else {
                // Shift+Delete cuts: the selection has to be copied before DeleteSelection removes
                // it. Plain Delete leaves the clipboard alone.
                if (shift) {
                    const std::int32_t from = std::min(m_caret, m_selectionEnd),
                                       to = std::max(m_caret, m_selectionEnd);
                    g_clipboard =
                        text->substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
                }
                DeleteSelection();
            }
            break;
        case kEscape:
            // Works for a read-only box too. The focus is let go only if this box holds it, so
            // another gump's focus is not killed.
            if (CGumpManager::focusGump == this) CGumpManager::KillFocus();
            m_caret = m_selectionEnd = -1;
            Redraw();
            return;
        case kBackspace:
            if (readOnly) return;
            if (m_caret != m_selectionEnd) {
                DeleteSelection();
            } else if (m_caret > 0) {
                text->erase(static_cast<std::size_t>(m_caret - 1), 1);
                m_selectionEnd = --m_caret;
            }
            break;
        case kTab:
            if (readOnly) return;
            // With m_passTab the key goes to the parent and the text stays as it is; otherwise
            // four spaces stand for the tab.
            if (m_passTab) {
                if (m_parent != nullptr) m_parent->HandleTab();
                return;
            }
            DeleteSelection();
            Insert(u"    ");
            break;
        case kEnter:
            if (readOnly || SingleLine()) return;
            DeleteSelection();
            Insert(u"\n");
            break;
        default:
            // Leaves codes 0 to 0xDFFF, which fit a char16_t, and of those just the ones the font
            // can draw.
            if (readOnly || key < 0 || key >= kKeyBase || !UnicodeHasGlyph(static_cast<char16_t>(key)))
                return;
            DeleteSelection();
            Insert(std::u16string(1, static_cast<char16_t>(key)));
            break;
    }
    ScrollToSelectionEnd();
}
