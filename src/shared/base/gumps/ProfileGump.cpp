/*
 * Shows a character's profile in a scroll window and lets an editable one be changed in place. The
 * constructor cuts and stores the texts, draws the icon, creates the child controls and ends in
 * Resize, which makes the main frame and calls Redraw. Input handlers change the caret, text or
 * scroll and then call Redraw, which lays everything out anew and also corrects the scroll and its
 * range. A copy of the received profile text is kept, and the destructor sends the current text if
 * the two differ.
 */
#include "shared/base/gumps/ProfileGump.h"

#include <algorithm>
#include <memory>

#include "platform/Clock.h"
#include "shared/base/gumps/ScrollResize.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/ListBox.h"
#include "shared/base/ui/MouseManager.h"

namespace {
constexpr std::int32_t kThumbArt = 31;
constexpr std::int32_t kMinimiseArt = 2093;
constexpr std::int32_t kGripArt = 2094, kGripHoverArt = 2095;
constexpr std::uint16_t kTitleColour = 2144;
// Height reserved for the caret's line when checking that it fits in view.
constexpr std::int32_t kLineHeight = 18;
// A redraw that moves the scroll starts again; two passes settle it, the rest is a guard.
constexpr int kRedrawPasses = 4;

std::int32_t ArtWidth(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}
std::int32_t ArtHeight(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}

// Ends the text at the first null or at 1023 units, whichever comes first. Without a null, find
// returns the largest size, so the limit wins.
std::u16string Cut(std::u16string_view text) {
    text = text.substr(0, std::min(text.find(u'\0'), kProfileTextMax));
    return std::u16string(text);
}

// The width is raised to at least 1, since callers subtract margins that can exceed a narrow
// window.
std::int32_t WrappedHeight(const std::u16string& text, std::int32_t width) {
    std::int32_t w = 0, h = 0, third = 0;
    UnicodeCalcInfoWrap(text.c_str(), std::max(width, 1), w, h, third);
    return h;
}

// Fills the shared hook slot once; later windows find it set. The callback receives whichever
// window lost the focus, so one entry serves every profile.
void InstallLoseFocus() {
    auto& loseFocus = CGumpManager::Hooks().loseFocus[static_cast<std::size_t>(LoseFocusKind::Profile)];
    if (!loseFocus)
        loseFocus = [](CGump& gump) {
            if (auto* profile = dynamic_cast<CProfileGump*>(&gump)) profile->OnLoseFocus();
        };
}
}  // namespace

void DrawThreePieceBar(std::int32_t art, const ClipRect& clip, std::int32_t x, std::int32_t y,
                       std::int32_t width, std::int32_t middleOffset, PixelBlock& image) {
    const std::int32_t leftWidth = ArtWidth(art);
    const std::int32_t middleWidth = ArtWidth(art + 1);
    DrawGumpArtClipped(SpanCopyNonZero, art, clip, x, y, image.Pixels(), image.width, image.height);
    // The middle stops 2 pixels past the point one left-piece width before the bar's end, and its
    // last copy is clipped there. With x 40, width 300 and a left piece of 20, copies run from 60
    // to 322.
    const std::int32_t end = x + width - leftWidth + 2;
    ClipRect middle = clip;
    middle.right = std::min(clip.right, end);
    // A missing middle art has width 0, and the loop would never advance.
    if (middleWidth > 0)
        for (std::int32_t px = x + leftWidth; px < end; px += middleWidth)
            DrawGumpArtClipped(SpanCopyNonZero, art + 1, middle, px, y + middleOffset, image.Pixels(),
                               image.width, image.height);
    DrawGumpArtClipped(SpanCopyNonZero, art + 2, clip, x + width - ArtWidth(art + 2), y, image.Pixels(),
                       image.width, image.height);
}

CProfileGump::CProfileGump(std::string_view title, std::u16string_view fixedText,
                           std::u16string_view profileText, bool editable, std::uint32_t serial)
    : CGump(kProfileX, kProfileY, nullptr, nullptr, 2, 0, 0), m_editable(editable), m_serial(serial) {
    m_debugName = "profile gump";
    InstallLoseFocus();
    title = title.substr(0, std::min(title.find('\0'), kProfileTextMax));
    // Going through unsigned char keeps bytes from 0x80 up as units 0x80 to 0xFF; a signed char
    // would turn them into large values.
    for (char c : title) m_title.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    m_fixedText = m_fixedTextReceived = Cut(fixedText);
    // Both copies are cut alike, so shortening a long text does not count as an edit.
    m_profileText = m_profileTextReceived = Cut(profileText);
    m_caret = static_cast<std::int32_t>(EditText().size());

    const std::int32_t width = std::max(ArtWidth(kProfileArt), 1);
    std::int32_t iconWidth = 0, iconHeight = 0;
    GetGumpArtSize(kProfileIconArt, iconWidth, iconHeight);
    m_minimizedWidth = std::max(iconWidth, 1);
    m_minimizedHeight = std::max(iconHeight, 1);
    // Frame 1 holds the minimised icon. It is drawn only here, since Resize and Redraw touch frame
    // 0 alone.
    m_frames[1] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_minimizedWidth),
                                               static_cast<std::uint16_t>(m_minimizedHeight));
    DrawGumpArt(SpanCopyNonZero, kProfileIconArt, 0, 0, m_frames[1]->Pixels(), m_minimizedWidth,
                m_minimizedHeight);

    const std::int32_t gripHeight = ArtHeight(kGripArt);
    m_thumb = CreateGump<CThumbGump>(this, 256, 72, true, kProfileHeight - gripHeight - 56, 0, kThumbArt);
    CreateGump<CButtonGump>(
        this, 137, 0, 0, ButtonKind::Push, 0,
        [](CButtonGump& b) {
            if (b.m_parent != nullptr) b.m_parent->Minimize();
        },
        kMinimiseArt, kMinimiseArt);
    auto* grip = CreateGump<CButtonGump>(
        this, 137, kProfileHeight - gripHeight - 3, 0, ButtonKind::Push, 0,
        [](CButtonGump& b) {
            if (b.m_parent != nullptr) OpenScrollResizeGump(*b.m_parent);
        },
        kGripArt, kGripArt);
    grip->m_artHover = kGripHoverArt;
    // The size is set before Resize, so the children just placed see no change in size; the call
    // then serves to create frame 0 and draw it.
    m_width = width;
    m_height = kProfileHeight;
    Resize(width, kProfileHeight, 0);
}

// Every way of closing the window ends here, so the edit is sent without the handlers having to do
// it. The resize code is then told to drop its request for this window.
CProfileGump::~CProfileGump() {
    SendProfileUpdatePacket();
    ForgetResizeRequest(this);
}

void CProfileGump::SendProfileUpdatePacket() {
    const std::shared_ptr<CClientSock>& socket = Connections::CurrentConnection();
    // Contents are compared, so text that was changed and then typed back sends nothing.
    if (!socket || !m_editable || m_profileText == m_profileTextReceived) return;
    socket->Send(BuildProfileUpdatePacket(m_serial, m_profileText));
}

// Ends editing and redraws to remove the caret mark. The typed text stays in the window and is not
// sent yet.
void CProfileGump::OnLoseFocus() {
    if (!m_editing) return;
    m_editing = false;
    Redraw();
}

// Lays out title, first bar, profile, second bar and fixed text from top to bottom, each placed by
// the measured height of what precedes it. The font is shared state, so it is set to 1 for both
// measuring and drawing and restored at the end.
void CProfileGump::Redraw() {
    PixelBlock* frame = m_frames.empty() ? nullptr : m_frames[0].get();
    if (frame == nullptr) return;
    ++m_redraws;
    const std::int32_t previousFont = UnicodeGetFont();
    UnicodeSetFont(1);
    const std::int32_t w = m_width, h = m_height;
    const SpanTarget target(plat::Surface16{frame->width, frame->height, frame->width, frame->Pixels()});
    for (int pass = 0; pass < kRedrawPasses; ++pass) {
        // A repeated pass has a different scroll, so what the previous pass drew must be wiped
        // first.
        std::fill(frame->pixels.begin(), frame->pixels.end(), std::uint16_t{0});
        DrawTiledScroll(kProfileArt, *frame, 0, {0, 0, w, h});
        const std::int32_t titleHeight = WrappedHeight(m_title, w - 160);
        UnicodeDrawStringWrap(target, std::max(w - 160, 1), m_title.c_str(), 90, 56 - m_scroll, kTitleColour,
                              {90, 60, w - 70, h - 70}, false);
        // Positions are window coordinates with the scroll already subtracted. With a title 18
        // high and no scroll, the bar is at 48 and the profile starts at 92.
        const std::int32_t y1 = titleHeight + 30 - m_scroll;
        DrawThreePieceBar(92, {40, 60, w, h - 70}, 40, y1, w - 85, 0, *frame);
        const ClipRect textClip{40, 60, w - 50, h - 70};
        const auto profileColour = static_cast<std::uint16_t>(Config().profileColor2);
        const std::int32_t profileHeight = WrappedHeight(m_profileText, w - 90);
        const std::int32_t profileTop = y1 + 44;
        UnicodeDrawStringWrap(target, std::max(w - 90, 1), m_profileText.c_str(), 40, profileTop,
                              profileColour, textClip, false);
        if (m_editing && m_editable) {
            std::int32_t cx = 0, cy = 0;
            UnicodeCaretPos(m_caret, m_profileText.c_str(), std::max(w - 90, 1), cx, cy);
            UnicodeDrawString(target, u"_", 40 + cx, profileTop + cy, profileColour, textClip);
            // While typing, the end of the profile stays in view.
            const std::int32_t over = profileTop + std::max(profileHeight, cy + kLineHeight) - (h - 70);
            // The last pass never changes the scroll, so the finished drawing always matches the
            // stored value.
            if (over > 0 && pass + 1 < kRedrawPasses) {
                m_scroll += over;
                continue;
            }
        }
        std::int32_t bottom = profileTop + profileHeight;
        if (!m_fixedText.empty()) {
            const std::int32_t y2 = bottom;
            DrawThreePieceBar(95, {40, 60, w, h - 70}, 40, y2, w - 85, 9, *frame);
            UnicodeDrawStringWrap(target, std::max(w - 90, 1), m_fixedText.c_str(), 40, y2 + 26,
                                  static_cast<std::uint16_t>(Config().profileColor1), textClip, false);
            bottom = y2 + 26 + WrappedHeight(m_fixedText, w - 90);
        }
        // Adding the scroll back makes the range independent of the current position. A bottom of
        // 272 unscrolled or 230 scrolled by 42 both give 272 - 300 + 80 = 52.
        m_scrollRange = std::max(bottom + m_scroll - h + 80, 0);
        // Deleted text or a taller window can leave the scroll beyond the new range; it is pulled
        // back and everything is drawn again.
        if (m_scrollRange < m_scroll && pass + 1 < kRedrawPasses) {
            m_scroll = m_scrollRange;
            continue;
        }
        break;
    }
    UnicodeSetFont(previousFont);
}

void CProfileGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    if (!m_minimized) {
        m_currentFrame = 0;
        CGump::Draw(clip);
        return;
    }
    // The icon alone, without the children.
    const PixelBlock* icon = m_frames.size() > 1 ? m_frames[1].get() : nullptr;
    if (icon == nullptr) return;
    std::int32_t sx = 0, sy = 0;
    GumpToScreenCoords(sx, sy);
    const ClipRect mine{sx, sy, sx + icon->width, sy + icon->height};
    const ClipRect r = IntersectRect(clip, mine);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        const auto count = static_cast<std::size_t>(std::max(r.right - r.left, 0));
        // Index of the first visible icon pixel in this row, skipping the part that the clip cuts
        // off on the left.
        const std::size_t from = static_cast<std::size_t>(y - sy) * icon->width + (r.left - sx);
        if (count == 0 || from + count > icon->pixels.size()) break;
        std::span<std::uint16_t> out = CGumpManager::BackRow(y, r.left, r.right);
        // The row is copied only if the back buffer returned the full length asked for; a shorter
        // one is skipped.
        if (out.size() == count) SpanCopyNonZero(out, std::span(icon->pixels).subspan(from, count));
    }
}

// Tests the plain rectangle of the current form, so transparent pixels inside it count as hits
// too.
bool CProfileGump::HitTest(std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0) return false;
    if (m_minimized) return x < m_minimizedWidth && y < m_minimizedHeight;
    return x < m_width && y < m_height;
}

// Keeps the press point as the drag anchor. The click state goes to 1 on a first press and to 2 on
// the next, which the release then reads as a double click.
void CProfileGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_pressX = x;
    m_pressY = y;
    m_pressed = true;
    BringToFront(false);
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_clickTick = plat::tickMs();
    }
}

void CProfileGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_pressed = false;
    if (m_clickState == 2) {
        m_clickState = 0;
        if (m_minimized) Restore();
    } else if (!m_minimized && m_editable && !m_editing) {
        // The old focus is dropped before this window takes it. The editing flag is set after both
        // calls, so a focus-loss callback they trigger cannot clear it.
        CGumpManager::KillFocus();
        CGumpManager::SetFocus(this);
        m_editing = true;
        Redraw();
    }
    MouseManager::SetCapture(nullptr);
}

void CProfileGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
    // Must stay the last statement: the window may not be touched after it is deleted.
    DeleteGump(this);
}

void CProfileGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    // The coordinates are relative to the window, so the distance from the anchor is exactly how
    // far the window has to move.
    if (m_pressed) Move(x - m_pressX, y - m_pressY, true);
}

void CProfileGump::HandleScroll(std::int32_t position, std::int32_t range, CGump*) {
    if (range < 1) return;
    // Scales the thumb's position to the scroll range: position 50 of 200 with a scroll range of
    // 52 gives 13. The product is formed in 64 bits so that it cannot overflow.
    const auto scroll = static_cast<std::int32_t>(std::int64_t{position} * m_scrollRange / range);
    if (scroll == m_scroll) return;
    m_scroll = scroll;
    Redraw();
}

void CProfileGump::Resize(std::int32_t width, std::int32_t height, std::int32_t) {
    // The frame's sides are stored in 16 bits, so larger sizes would be cut by the casts below.
    width = std::clamp(width, 1, 0xFFFF);
    height = std::clamp(height, 1, 0xFFFF);
    // The children are moved while the window still holds its old size, which is needed to tell
    // how far the edges shift.
    MoveChildrenWithResize(*this, width, height);
    m_width = width;
    m_height = height;
    m_pitch = width;
    // The new frame replaces the old one and its pixels, so a full redraw has to follow.
    m_frames[0] =
        std::make_unique<PixelBlock>(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
    Redraw();
}

void CProfileGump::HandleKey(std::int32_t key) {
    std::u16string& text = EditText();
    const auto length = static_cast<std::int32_t>(text.size());
    // The caret must lie within the text before any erase or insert uses it as an index.
    m_caret = std::clamp(m_caret, 0, length);
    const std::int32_t caret = m_caret;
    const std::size_t before = text.size();
    switch (key) {
        case 8:
            if (m_caret == 0) return;
            // The caret steps back first, so the unit before it is the one removed: "abc" with the
            // caret at 2 becomes "ac" with the caret at 1.
            --m_caret;
            text.erase(static_cast<std::size_t>(m_caret), 1);
            break;
        case 27:
            // Leaves the text as it is; the redraw comes from the focus-loss callback, not from
            // here.
            CGumpManager::KillFocus();
            return;
        // Both codes go to the end of the whole text, not of the current line; the next pair
        // likewise goes to its very start.
        case 0xE023:
        case 0xE028:
            m_caret = length;
            break;
        case 0xE024:
        case 0xE026:
            m_caret = 0;
            break;
        case 0xE025:
            if (m_caret > 0) --m_caret;
            break;
        case 0xE027:
            if (m_caret < length) ++m_caret;
            break;
        case 0xE02E:
            // The caret stays put and the unit after it goes, so only the changed length triggers
            // the redraw.
            if (m_caret < length) text.erase(static_cast<std::size_t>(m_caret), 1);
            break;
        default: {
            if (key < 0 || key > 0xFFFF || key == 9) return;
            const auto c = static_cast<char16_t>(key);
            const std::int32_t previousFont = UnicodeGetFont();
            // The glyph is looked up in font 1 because Redraw uses that font. Code 13 has no need
            // of a glyph, as it is kept as a line break.
            UnicodeSetFont(1);
            const bool drawable = key == 13 || UnicodeHasGlyph(c);
            UnicodeSetFont(previousFont);
            // The limit applies to typing alone. A received text may already be longer; it can
            // then be shortened but not extended until it is below 511 units.
            if (!drawable || text.size() >= kProfileTypedMax) return;
            text.insert(static_cast<std::size_t>(m_caret), 1, c);
            ++m_caret;
            break;
        }
    }
    // Each edit changes the length by one, so comparing caret and length is enough to notice it.
    if (m_caret != caret || text.size() != before) Redraw();
}

// Several profiles can be open at once, one per character, so the serial decides and not just the
// window type.
CProfileGump* FindProfileGump(std::uint32_t serial) {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) {
        if (!g->IsProfileGump()) continue;
        auto* profile = dynamic_cast<CProfileGump*>(g);
        if (profile != nullptr && profile->m_serial == serial) return profile;
    }
    return nullptr;
}
