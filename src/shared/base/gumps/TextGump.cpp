/*
 * Draws the journal as a scroll whose view is a pointer to the top line plus the number of that
 * line's pixel rows hidden above the text area. The lines belong to TextManager, which reads and
 * moves the view through the hooks registered here. The arrows, presses on the track and thumb
 * drags set the scroll lock, change the view and repaint the open frame. Releasing the lock, or
 * resizing while unlocked, returns to the newest line. The text area has to be set before lines
 * are measured, since their height depends on its width.
 */
#include "shared/base/gumps/TextGump.h"

#include <algorithm>
#include <iterator>
#include <list>
#include <memory>

#include "shared/base/gumps/BBMsgGump.h"
#include "shared/base/gumps/ResizeGump.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/ListBox.h"
#include "shared/base/ui/TextManager.h"

namespace {
constexpr std::int32_t kScrollArt = 2080, kMinimiseArt = 2093, kGripArt = 2094, kGripHoverArt = 2095;
constexpr std::int32_t kIconArt = 2096, kHeaderArt = 2090, kSeparatorArt = 2091, kLockArt = 2092;
constexpr std::int32_t kUpArt = 2084, kDownArt = 2085, kThumbArt = 31;
constexpr std::int32_t kStep = 6, kPageLines = 10;

std::int32_t ArtHeight(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}

using Lines = std::list<JournalLine>;
// Compares addresses, not text, so two equal lines stay distinct. A null pointer, or one to a line
// no longer in the list, gives end() without being dereferenced.
Lines::const_iterator Find(const JournalLine* line) {
    const Lines& lines = TextManager::Lines();
    for (auto it = lines.begin(); it != lines.end(); ++it)
        if (&*it == line) return it;
    return lines.end();
}

// Taking the member function as a template argument leaves the lambda with nothing to capture. The
// cast makes a button with another kind of parent do nothing.
template <void (CTextGump::*Action)()>
CButtonGump::Callback Forward() {
    return [](CButtonGump& b) {
        if (auto* self = dynamic_cast<CTextGump*>(b.m_parent)) (self->*Action)();
    };
}

CTextGump* AsJournal(CGump& g) {
    return dynamic_cast<CTextGump*>(&g);
}
}  // namespace

// Fills the factory's journal entry and the journal's hook table. The hooks receive a plain CGump
// and check its type, so another window yields null or false, or is left unchanged.
void RegisterCommunityWindows() {
    GumpFactoryTable().journal = [](std::int32_t x, std::int32_t y) -> std::unique_ptr<CGump> {
        return std::make_unique<CTextGump>(x, y);
    };
    JournalWindowHooks& hooks = TextManager::WindowHooks();
    hooks.firstShownLine = [](CGump& g) -> const JournalLine* {
        CTextGump* j = AsJournal(g);
        return j != nullptr ? j->m_firstLine : nullptr;
    };
    hooks.setFirstShownLine = [](CGump& g, const JournalLine* line) {
        if (CTextGump* j = AsJournal(g)) {
            j->m_firstLine = line;
            // The offset counts rows of the former top line and means nothing for the new one.
            j->m_firstLineOffset = 0;
        }
    };
    hooks.scrollLocked = [](CGump& g) {
        CTextGump* j = AsJournal(g);
        return j != nullptr && j->ScrollLocked();
    };
    hooks.scrollToNewest = [](CGump& g) {
        if (CTextGump* j = AsJournal(g)) j->ScrollToNewest();
    };
    hooks.syncThumb = [](CGump& g) {
        if (CTextGump* j = AsJournal(g)) j->PlaceThumb();
    };
    // False tells the caller that the state was not filled in.
    hooks.scrollState = [](CGump& g, JournalScrollState& state) {
        CTextGump* j = AsJournal(g);
        if (j == nullptr) return false;
        state = {j->m_text.left, j->m_text.right, j->m_firstLine, j->m_firstLineOffset};
        return true;
    };
    hooks.redraw = [](CGump& g) {
        if (CTextGump* j = AsJournal(g)) j->Redraw();
    };
    InstallMessageWindowHooks();
}

CTextGump::CTextGump(std::int32_t x, std::int32_t y) : CPagedScrollWindow(x, y, nullptr, nullptr, 2, 0, 0) {
    m_debugName = "text gump";
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(kScrollArt, w, h);
    // Rounds the art's width up to a multiple of 8, for example 257 to 264, and never below 8.
    m_width = std::max((w + 7) / 8 * 8, 8);
    m_height = 300;
    m_pitch = m_width;
    GetGumpArtSize(kIconArt, m_minimizedWidth, m_minimizedHeight);
    // At least one pixel each way, so the minimised frame is never an empty block.
    m_minimizedWidth = std::max(m_minimizedWidth, 1);
    m_minimizedHeight = std::max(m_minimizedHeight, 1);
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    m_frames[1] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_minimizedWidth),
                                               static_cast<std::uint16_t>(m_minimizedHeight));
    DrawGumpArt(SpanCopyNonZero, kIconArt, 0, 0, m_frames[1]->Pixels(), m_minimizedWidth, m_minimizedHeight);
    // The order matters: ScrollToNewest measures lines over the text area, and Redraw starts from
    // the line it picks. The thumb is placed further down, once it exists.
    SetTextArea();
    ScrollToNewest();
    Redraw();
    const std::int32_t grip = ArtHeight(kGripArt);
    m_thumb = CreateGump<CThumbGump>(this, 256, 72, true, m_height - grip - 56, 0, kThumbArt);
    PlaceThumb();
    CreateGump<CButtonGump>(
        this, 137, 0, 0, ButtonKind::Push, 0,
        [](CButtonGump& b) {
            if (b.m_parent != nullptr) b.m_parent->Minimize();
        },
        kMinimiseArt, kMinimiseArt);
    auto* gripButton = CreateGump<CButtonGump>(
        this, 137, m_height - grip - 3, 0, ButtonKind::Push, 0,
        [](CButtonGump& b) {
            if (b.m_parent != nullptr) OpenScrollResizeGump(*b.m_parent);
        },
        kGripArt, kGripArt);
    gripButton->m_artHover = kGripHoverArt;
    // Frame 1 of this toggle is the locked state that ScrollLocked reads and Lock sets. Until the
    // button is made, the window counts as unlocked.
    m_scrollLock = CreateGump<CButtonGump>(this, 233, m_height - grip - 52, 0, ButtonKind::Toggle, 0,
                                           Forward<&CTextGump::ToggleScrollLock>(), 0, kLockArt);
    CreateGump<CButtonGump>(this, 249, 56, 0, ButtonKind::AutoRepeat, 0, Forward<&CTextGump::ScrollUp>(),
                            kUpArt, kUpArt);
    CreateGump<CButtonGump>(this, 249, m_height - grip - 52, 0, ButtonKind::AutoRepeat, 0,
                            Forward<&CTextGump::ScrollDown>(), kDownArt, kDownArt);
}

// The edges are inclusive, and right is kept odd so that the text width is even. A window 264 wide
// has 264 - 49 = 215 as its right edge, which leaves 215 - 38 + 1 = 178 columns.
void CTextGump::SetTextArea() {
    m_text.left = 38;
    m_text.top = 68;
    m_text.right = (m_width - 49) % 2 == 0 ? m_width - 50 : m_width - 49;
    m_text.bottom = m_height - 78;
}

bool CTextGump::ScrollLocked() const {
    return m_scrollLock != nullptr && m_scrollLock->m_currentFrame == 1;
}

// Sets the toggle's frame directly, so a scroll by the player locks the view without going through
// ToggleScrollLock.
void CTextGump::Lock() {
    if (m_scrollLock != nullptr) m_scrollLock->m_currentFrame = 1;
}

// Must use the width Redraw draws with, or the wrapped lines would overlap or leave gaps.
std::int32_t CTextGump::LineHeight(const JournalLine& line) const {
    return JournalLineHeight(line, m_text.right - m_text.left + 1);
}

void CTextGump::ScrollToNewest() {
    const Lines& lines = TextManager::Lines();
    if (lines.empty()) {
        m_firstLine = nullptr;
        m_firstLineOffset = 0;
        return;
    }
    auto it = std::prev(lines.end());
    m_firstLineOffset = LineHeight(*it) - 1;
    std::int32_t room = std::max(m_text.bottom - m_text.top - 4, 0);
    while (room != 0) {
        if (room <= m_firstLineOffset) {
            m_firstLineOffset -= room;
            break;
        }
        if (it == lines.begin()) {
            // The whole journal is shorter than the area, so it is shown from its very top.
            m_firstLineOffset = 0;
            break;
        }
        room -= m_firstLineOffset + 1;
        --it;
        m_firstLineOffset = LineHeight(*it) - 1;
    }
    m_firstLine = &*it;
}

void CTextGump::PlaceThumb() {
    if (m_thumb != nullptr) m_thumb->SyncToJournal();
}

void CTextGump::Redraw() {
    PixelBlock& frame = *m_frames[0];
    ++m_redraws;
    // Pixels left at zero are holes in the scroll, which HitTest lets the mouse through.
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    const std::int32_t top = ArtHeight(kMinimiseArt), grip = ArtHeight(kGripArt);
    DrawTiledScroll(kScrollArt, frame, 0, {0, 0, m_width, m_height});
    DrawGumpArt(SpanCopyNonZero, kHeaderArt, 111, top + 10, frame.Pixels(), frame.width, frame.height);
    DrawGumpArt(SpanCopyNonZero, kSeparatorArt, 30, top + 34, frame.Pixels(), frame.width, frame.height);
    DrawGumpArt(SpanCopyNonZero, kSeparatorArt, 31, m_height - grip - 48, frame.Pixels(), frame.width,
                frame.height);
    const Lines& lines = TextManager::Lines();
    auto it = Find(m_firstLine);
    // With no valid top line, the scroll is left drawn but without text.
    if (it == lines.end()) return;
    const SpanTarget target(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
    // The clip's right and bottom are exclusive while the text area's are inclusive, hence the
    // added 1.
    const ClipRect clip{m_text.left, m_text.top, m_text.right + 1, m_text.bottom + 1};
    const std::int32_t width = std::max(m_text.right - m_text.left + 1, 1);
    // Starts above the area by the hidden rows, and the clip cuts them off. With top 68 and an
    // offset of 6, the first line is drawn from 62.
    for (std::int32_t y = m_text.top - m_firstLineOffset; it != lines.end(); ++it) {
        if (it->isWide)
            UnicodeDrawStringWrap(target, width, it->wide.c_str(), m_text.left, y,
                                  HueColor(std::int64_t{it->hue} - 1, 30), clip, false);
        else
            FontManager::DrawstringBuf(m_text.left, y, kJournalFont, static_cast<std::uint16_t>(it->hue),
                                       it->text.c_str(), width, target, clip, 2, 0, false);
        y += LineHeight(*it);
        if (y > m_text.bottom) break;
    }
}

void CTextGump::ScrollDown() {
    Lock();
    const Lines& lines = TextManager::Lines();
    auto it = Find(m_firstLine);
    if (it != lines.end()) {
        m_firstLineOffset += kStep;
        const std::int32_t h = LineHeight(*it);
        if (m_firstLineOffset >= h) {
            if (std::next(it) != lines.end()) {
                m_firstLineOffset -= h;
                m_firstLine = &*std::next(it);
            } else {
                // The newest line cannot be scrolled out completely; its last row stays at the
                // top.
                m_firstLineOffset = h - 1;
            }
        }
    }
    PlaceThumb();
    Redraw();
}

void CTextGump::ScrollUp() {
    Lock();
    const Lines& lines = TextManager::Lines();
    auto it = Find(m_firstLine);
    if (it != lines.end()) {
        m_firstLineOffset -= kStep;
        if (m_firstLineOffset < 0) {
            if (it != lines.begin()) {
                --it;
                m_firstLine = &*it;
                // The offset is negative here, so adding the previous line's height counts from
                // its end: -3 + 15 = 12.
                m_firstLineOffset += LineHeight(*it);
            } else {
                m_firstLineOffset = 0;
            }
        }
    }
    PlaceThumb();
    Redraw();
}

// Locking leaves the view alone. Only a release moves it, back to the newest line.
void CTextGump::ToggleScrollLock() {
    if (ScrollLocked()) return;
    ScrollToNewest();
    PlaceThumb();
    Redraw();
}

void CTextGump::PageAt(std::int32_t x, std::int32_t y) {
    const Lines& lines = TextManager::Lines();
    auto it = Find(m_firstLine);
    // Presses beside the track are dropped before Lock, so they do not stop the window from
    // following new lines.
    if (x < m_width - 48 || x > m_width - 25 || y < m_text.top || y > m_text.bottom || it == lines.end())
        return;
    Lock();
    const std::int32_t t = y - 8;
    if (t < m_thumb->m_y) {
        // Moves up to ten journal lines, however many rows each wraps to. The pixel offset is kept
        // unless the first line is reached.
        for (int i = 0; i < kPageLines && it != lines.begin(); ++i) --it;
        if (it == lines.begin()) m_firstLineOffset = 0;
        m_firstLine = &*it;
        PlaceThumb();
        if (m_thumb->m_y >= t) {
            Redraw();
            return;
        }
        // The page carried the thumb past the pressed point, so it is held there and HandleScroll
        // below derives the text from it.
        m_thumb->m_y = std::max(t, m_thumb->m_minY);
    } else {
        for (int i = 0; i < kPageLines && std::next(it) != lines.end(); ++i) ++it;
        if (std::next(it) == lines.end()) m_firstLineOffset = LineHeight(*it) - 1;
        m_firstLine = &*it;
        PlaceThumb();
        if (m_thumb->m_y <= t) {
            Redraw();
            return;
        }
        // The thumb's top may go no lower than its own height above the track's end. The outer max
        // comes last, so the track's start wins on a very short track.
        m_thumb->m_y = std::max(std::min(t, m_thumb->m_maxY - m_thumb->m_height), m_thumb->m_minY);
    }
    HandleScroll(m_thumb->m_y - m_thumb->m_minY, m_thumb->m_maxY - m_thumb->m_minY, m_thumb);
}

void CTextGump::HandleScroll(std::int32_t position, std::int32_t range, CGump*) {
    Lock();
    const Lines& lines = TextManager::Lines();
    if (lines.empty()) {
        m_firstLine = nullptr;
        m_firstLineOffset = 0;
    } else if (position <= 1) {
        m_firstLine = &lines.front();
        m_firstLineOffset = 0;
    } else if (position >= range) {
        m_firstLine = &lines.back();
        m_firstLineOffset = LineHeight(lines.back()) - 1;
    } else {
        std::int64_t total = 0;
        for (const JournalLine& line : lines) total += LineHeight(line);
        std::int64_t d = total * position / std::max(range, 1);
        for (const JournalLine& line : lines) {
            const std::int32_t h = LineHeight(line);
            // The last line takes whatever remains, cut to its own height, so a line is always
            // chosen.
            if (d < h || &line == &lines.back()) {
                m_firstLine = &line;
                m_firstLineOffset = static_cast<std::int32_t>(std::min<std::int64_t>(d, h - 1));
                break;
            }
            d -= h;
        }
    }
    Redraw();
}

void CTextGump::Resize(std::int32_t width, std::int32_t height, std::int32_t) {
    // The text area is laid out in whole 8-pixel columns.
    ResizeScrollWindow(*this, std::clamp((width + 7) / 8 * 8, 8, 0xFFF8), height, m_scrollLock);
    // A new width changes how lines wrap, so the area is updated before anything is measured. A
    // locked view keeps its top line.
    SetTextArea();
    if (!ScrollLocked()) ScrollToNewest();
    PlaceThumb();
    Redraw();
}

bool CTextGump::HitTest(std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0) return false;
    if (m_minimized) {
        if (x >= m_minimizedWidth || y >= m_minimizedHeight) return false;
        return m_frames[1]->pixels[static_cast<std::size_t>(y) * m_frames[1]->width + x] != 0;
    }
    // Only drawn pixels of the open scroll count as hits. Elsewhere the children decide, each in
    // its own coordinates, as they may lie over holes or past the edge. A minimised window does
    // not ask them.
    if (x < m_width && y < m_height && m_frames[0]->pixels[static_cast<std::size_t>(y) * m_width + x] != 0)
        return true;
    for (CGump* child = m_firstChild; child != nullptr; child = child->m_next)
        if (child->HitTest(x - child->m_x, y - child->m_y)) return true;
    return false;
}
