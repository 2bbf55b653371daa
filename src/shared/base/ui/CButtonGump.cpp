// CButtonGump, CThumbGump and CSimpleButtonGump.
#include "shared/base/ui/CButtonGump.h"

#include <algorithm>

#include "shared/base/render/FontManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpBlit.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/TextManager.h"

namespace {
// An art of 0 skips the lookup and leaves both width and height at 0, so a control without art
// gets an empty size.
std::int32_t ArtWidth(std::int32_t art, std::int32_t& height) {
    std::int32_t w = 0;
    height = 0;
    if (art != 0) GetGumpArtSize(art, w, height);
    return w;
}

// Both side edges shift by dx, so the target keeps its width. The art is fetched at the gump's own
// size, which is why m_width is also handed to the blit beside the block.
void DrawArt(const CGump& gump, std::int32_t art, std::int32_t dx, const ClipRect& clip, SpanOp op) {
    ClipRect at = gump.ScreenRect();
    at.left += dx;
    at.right += dx;
    const PixelBlock block = GumpArtBlock(art, gump.m_width, gump.m_height, SpanCopy);
    BlitBlockToBackBuffer(block, gump.m_width, at, clip, op);
}
}  // namespace

// ---- CButtonGump ---------------------------------------------------------------------------

CButtonGump::CButtonGump(std::int32_t x, std::int32_t y, std::int32_t, ButtonKind kind, std::int32_t state,
                         Callback callback, std::int32_t artNormal, std::int32_t artPressed,
                         std::int32_t activeWhenMinimised)
    : CGump(x, y, nullptr, nullptr, 2, 0, 0),
      m_kind(kind),
      m_artPressed(artPressed),
      m_activeWhenMinimised(activeWhenMinimised),
      m_callback(std::move(callback)) {
    m_debugName = "Button gump";
    m_artId = artNormal;
    std::int32_t h = 0;
    m_width = ArtWidth(artNormal != 0 ? artNormal : artPressed, h);
    m_height = h;
    // The base constructor was given width 0 and so worked out a pitch of 0; the pitch is set
    // again once the art has given the width.
    m_pitch = m_width;
    // The frame index doubles as the up/down state: ShownArt and the click handlers read 1 as
    // pressed.
    m_currentFrame = state;
}

CButtonGump::CButtonGump(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                         std::int32_t, ButtonKind kind, std::int32_t state, Callback callback,
                         std::int32_t activeWhenMinimised)
    : CGump(left, top, nullptr, nullptr, 2, 0, 0),
      m_kind(kind),
      m_activeWhenMinimised(activeWhenMinimised),
      m_callback(std::move(callback)) {
    m_debugName = "Button gump";
    m_artId = 0;
    m_width = right - left + 1;
    // Both corners count: left 10 and right 20 give 11, raised to 12. A reversed rectangle gives 0
    // or less, skips the rounding and ends at width 0, where HitTest finds nothing.
    if (m_width > 0 && m_width % 2 != 0) ++m_width;
    m_width = std::max(m_width, 0);
    m_height = std::max(bottom - top + 1, 0);
    m_pitch = m_width;
    m_currentFrame = state;
}

// Fire holds its own share of this marker, so it can still read false there after the button's
// memory is gone.
CButtonGump::~CButtonGump() {
    *m_alive = false;
}

// The first matching rule wins. Pressed art is answered even when it is 0, so a button held down
// without one draws nothing. Hover art comes before the test for a missing normal art, so a hot
// spot can light up; blink art replaces only the normal art.
std::int32_t CButtonGump::ShownArt() const {
    if (m_usesFrameBitmaps) return -1;
    if (m_currentFrame == 1) return m_artPressed;
    if (m_hovered && m_artHover != 0 && !m_disabled) return m_artHover;
    if (m_artId == 0) return 0;
    if (m_blinkOn && m_artBlink != 0) return m_artBlink;
    return m_artId;
}

bool CButtonGump::HitTest(std::int32_t x, std::int32_t y) {
    if (!m_visible || x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
    // A hot spot without art is hit over its whole rectangle.
    if (!m_pixelHitTest || m_usesFrameBitmaps || m_artId == 0) return true;
    // The normal art decides the shape even while pressed, hover or blink art is shown, so the hit
    // area does not change under the pointer.
    return GetGumpArtPixel(m_artId, x, y) != 0;
}

void CButtonGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    const ClipRect at = ScreenRect();
    if (!RectsMeet(at, clip)) return;
    const std::int32_t art = ShownArt();
    if (art == -1) {
        const PixelBlock* frame = CurrentFrame();
        if (frame != nullptr && !frame->pixels.empty())
            BlitBlockToBackBuffer(*frame, frame->width, at, clip, SpanCopyNonZero);
        return;
    }
    if (art <= 0) return;
    // Grey applies to the pressed art while the button is down and to the normal art. Blink art
    // that differs from both keeps its own colours: with normal art 20 and blink art 30, a
    // disabled button is grey except while 30 shows.
    const bool grey = m_disabled && (art == m_artPressed ? m_currentFrame == 1 : art == m_artId);
    if (grey) {
        // The hue index is set outside the button and outlives this call, so the former one is put
        // back for whatever draws next. Hue 960 is passed as index 959.
        const std::int32_t kept = HueIndex();
        SetHueIndex(kDisabledHue - 1);
        DrawArt(*this, art, 0, clip, SpanHue);
        SetHueIndex(kept);
        return;
    }
    DrawArt(*this, art, 0, clip, SpanCopyNonZero);
}

// The value reaches the parent before the callback runs, so a callback that calls the parent's
// ForwardButtonPress finds this button's value there. Without a callback nothing can delete the
// button here, hence true.
bool CButtonGump::Fire() {
    if (m_reportsValue && m_parent != nullptr) m_parent->m_buttonValue = m_value;
    if (!m_callback) return true;
    // The callback may delete the button with its window: a copy runs, and the button's
    // marker tells afterwards whether it still stands.
    Callback callback = m_callback;
    // After the callback only this local share may be read, since m_alive itself may be gone with
    // the button.
    const std::shared_ptr<bool> alive = m_alive;
    callback(*this);
    return *alive;
}

void CButtonGump::HandleLButtonDown(std::int32_t, std::int32_t) {
    if (m_parent != nullptr) {
        m_parent->BringToFront(false);
        m_parent->m_childButtonHeld = 0;
    }
    // Set before the disabled test, so a disabled button counts as held too; HandleMouseTick
    // therefore checks m_disabled itself.
    m_held = true;
    if (m_disabled) return;
    switch (m_kind) {
        case ButtonKind::Push:
            m_currentFrame = 1;
            break;
        // A toggle does nothing on the press; it flips and fires on the release.
        case ButtonKind::Toggle:
            break;
        case ButtonKind::AutoRepeat:
            m_currentFrame = 1;
            // The first shot comes with the press itself. The delay is a member, so it may be
            // written only if the button survived the callback.
            if (!Fire()) return;
            // Ticks 1 to 5 count the delay down to 0, tick 6 fires, and from then on each tick
            // fires while the button is held.
            m_repeatDelay = 5;
            break;
    }
}

void CButtonGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_held = false;
    // Capture and held state are given up before the disabled test, so a button disabled during
    // the press still lets go of the mouse.
    MouseManager::SetCapture(nullptr);
    if (m_parent != nullptr) m_parent->m_childButtonHeld = 0;
    if (m_disabled) return;
    switch (m_kind) {
        case ButtonKind::Push:
            // The button goes up before Fire, because after the callback it may no longer exist.
            m_currentFrame = 0;
            Fire();
            break;
        case ButtonKind::Toggle: {
            // Flipped before the callback, which therefore reads the new state from
            // m_currentFrame.
            m_currentFrame = m_currentFrame == 0 ? 1 : 0;
            // A button still standing has its parent still standing.
            if (!Fire()) return;
            if (m_parent != nullptr) m_parent->HandleChildChange(this);
            break;
        }
        // The shots came from the press and the ticks; the release only raises the button.
        case ButtonKind::AutoRepeat:
            m_currentFrame = 0;
            break;
    }
}

// Right clicks go to the parent, with the coordinates passed on as received.
void CButtonGump::HandleRButtonDown(std::int32_t x, std::int32_t y) {
    if (m_parent != nullptr) m_parent->HandleRButtonDown(x, y);
}

void CButtonGump::HandleRButtonUp(std::int32_t x, std::int32_t y) {
    if (m_parent != nullptr) m_parent->HandleRButtonUp(x, y);
}

void CButtonGump::HandleMouseMove(std::int32_t, std::int32_t) {
    m_hovered = true;
    MouseManager::SetCursorForTarget(0);
}

void CButtonGump::HandleMouseMoveAway() {
    m_hovered = false;
}

void CButtonGump::HandleMouseTick() {
    if (!m_held || m_kind != ButtonKind::AutoRepeat || m_disabled) return;
    if (m_repeatDelay > 0) {
        --m_repeatDelay;
        return;
    }
    // The answer of Fire can be dropped because nothing of the button is touched afterwards.
    Fire();
}

// With interval 10 and length 1, updates 1 to 10 are off, 11 and 12 are on, and 12 also resets the
// counter: a cycle of interval + length + 1 updates.
void CButtonGump::Update() {
    ++m_blinkCounter;
    m_blinkOn = false;
    if (m_blinkCounter > m_blinkInterval) {
        m_blinkOn = true;
        if (m_blinkCounter > m_blinkInterval + m_blinkLength) m_blinkCounter = 0;
    }
}

// ---- CThumbGump ----------------------------------------------------------------------------

CThumbGump::CThumbGump(std::int32_t x, std::int32_t y, bool vertical, std::int32_t trackEnd, std::int32_t,
                       std::int32_t art)
    : CGump(x, y, nullptr, nullptr, 1, 0, 0), m_vertical(vertical) {
    m_debugName = "Thumb gump";
    m_artId = art;
    std::int32_t h = 0;
    m_width = ArtWidth(art, h);
    m_height = h;
    m_pitch = m_width;
    // The axis across the track gets equal ends, which pins the thumb there while it is dragged.
    // Along the track, y 20, trackEnd 120 and height 15 give 20 to 105; a track shorter than the
    // thumb gives one single place.
    if (vertical) {
        m_minX = m_maxX = x;
        m_minY = y;
        m_maxY = std::max(trackEnd - m_height, y);
    } else {
        m_minY = m_maxY = y;
        m_minX = x;
        m_maxX = std::max(trackEnd - m_width, x);
    }
}

std::int32_t CThumbGump::Position() const {
    return m_vertical ? m_y - m_minY : m_x - m_minX;
}

// In pixels, and 0 when the thumb fills its track, so a parent that divides by it must check
// first.
std::int32_t CThumbGump::Range() const {
    return m_vertical ? m_maxY - m_minY : m_maxX - m_minX;
}

bool CThumbGump::HitTest(std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < m_width && y < m_height;
}

void CThumbGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    ClipRect at = ScreenRect();
    // The thumb shows one pixel right of its place. DrawArt starts again from ScreenRect, so the
    // same 1 is passed to it and is not added twice.
    at.left += 1;
    at.right += 1;
    if (!RectsMeet(at, clip)) return;
    const std::int32_t art = m_hovered && m_artHover != 0 ? m_artHover : m_artId;
    if (art > 0) DrawArt(*this, art, 1, clip, SpanCopyNonZero);
}

void CThumbGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_dragging = true;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
}

void CThumbGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (!m_dragging) return;
    // The grabbed point stays under the pointer: with m_x 40, anchor 5 and pointer at 12 inside
    // the thumb, the new place is 47, then held within the track.
    const std::int32_t nx = std::min(std::max(m_x + x - m_dragAnchorX, m_minX), m_maxX);
    const std::int32_t ny = std::min(std::max(m_y + y - m_dragAnchorY, m_minY), m_maxY);
    Move(nx - m_x, ny - m_y, true);
    // The move clamps to the screen too: the axis's ends are set exactly.
    if (m_vertical)
        m_y = ny;
    else
        m_x = nx;
    if (m_parent != nullptr) m_parent->HandleScroll(Position(), Range(), this);
}

void CThumbGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_dragging = false;
    MouseManager::SetCapture(nullptr);
    if (m_parent != nullptr) m_parent->HandleScrollEnd(Position(), Range(), this);
}

void CThumbGump::HandleRButtonDown(std::int32_t x, std::int32_t y) {
    if (m_parent != nullptr) m_parent->HandleRButtonDown(x, y);
}

void CThumbGump::HandleRButtonUp(std::int32_t x, std::int32_t y) {
    if (m_parent != nullptr) m_parent->HandleRButtonUp(x, y);
}

void CThumbGump::HandleMouseMove(std::int32_t, std::int32_t) {
    m_hovered = true;
    MouseManager::SetCursorForTarget(0);
}

void CThumbGump::HandleMouseMoveAway() {
    m_hovered = false;
}

void CThumbGump::SetPosition(std::int32_t value, std::int32_t range) {
    range = std::max(range, 1);
    const auto place = [&](std::int32_t lo, std::int32_t hi) {
        // With ends 20 and 105, value 3 of 10 gives 20 + 3 * 86 / 10 = 45, and value 10 gives 106,
        // cut to 105. The product is 64-bit so that large values do not overflow. The value must
        // not be negative, as only the upper end is limited.
        const std::int64_t at = lo + std::int64_t{value} * (hi - lo + 1) / range;
        return static_cast<std::int32_t>(std::min<std::int64_t>(at, hi));
    };
    if (m_vertical)
        m_y = place(m_minY, m_maxY);
    else
        m_x = place(m_minX, m_maxX);
}

void CThumbGump::SyncToJournal() {
    if (m_parent == nullptr) return;
    JournalScrollState state;
    const auto& hooks = TextManager::WindowHooks();
    if (!hooks.scrollState || !hooks.scrollState(*m_parent, state)) return;
    const std::int32_t width = state.right - state.left + 1;
    std::int64_t above = 0, total = 0;
    // Without a top line nothing counts as above the view, and only the pixel offset moves the
    // thumb.
    bool reached = state.topLine == nullptr;
    for (const JournalLine& line : TextManager::Lines()) {
        // Compared by address, so topLine must point into the list walked here.
        if (&line == state.topLine) reached = true;
        // Measured as the journal window lays its lines out, so that the thumb matches the view.
        const std::int32_t h = JournalLineHeight(line, width);
        total += h;
        if (!reached) above += h;
    }
    if (total <= 0) {
        m_y = m_minY;
        return;
    }
    // With ends 20 and 119, 300 pixels above and 1000 in total, the thumb lands at 20 + 100 * 300
    // / 1000 = 50. Both ends are limited because the offset is added unchecked.
    const std::int64_t at = m_minY + std::int64_t{m_maxY - m_minY + 1} * (above + state.pixelOffset) / total;
    m_y = static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(at, m_minY), m_maxY));
}

// ---- CSimpleButtonGump ---------------------------------------------------------------------

CSimpleButtonGump::CSimpleButtonGump() : CGump(0, 0, nullptr, nullptr, 1, 0, 0) {
    m_debugName = "Simple button";
}

CSimpleButtonGump::CSimpleButtonGump(std::int32_t artNormal, std::int32_t artHover, std::int32_t artPressed,
                                     ButtonListener* listener, std::int32_t value)
    : CGump(0, 0, nullptr, nullptr, 1, 0, 0),
      m_listener(listener),
      m_value(value),
      m_artPressed(artPressed),
      m_artHover(artHover),
      m_artNormal(artNormal) {
    m_debugName = "Simple button";
    std::int32_t h = 0;
    m_width = ArtWidth(artNormal, h);
    m_height = h;
    m_pitch = m_width;
    // The base constructor made one empty slot; it must be filled before Redraw, which returns at
    // once without a frame.
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    Redraw();
}

std::int32_t CSimpleButtonGump::StateArt() const {
    if (m_pressed) return m_artPressed;
    if (m_hovered) return m_artHover;
    return m_artNormal;
}

void CSimpleButtonGump::Redraw() {
    PixelBlock* frame = CurrentFrame();
    if (frame == nullptr || frame->pixels.empty()) return;
    // The draw skips zero pixels, so without the clearing the art of the former state would show
    // through.
    std::fill(frame->pixels.begin(), frame->pixels.end(), std::uint16_t{0});
    const std::int32_t art = StateArt();
    if (art > 0) DrawGumpArt(SpanCopyNonZero, art, 10, 7, frame->Pixels(), frame->width, frame->height);
}

bool CSimpleButtonGump::HitTest(std::int32_t x, std::int32_t y) {
    return x > 0 && y > 0 && x < m_width && y < m_height;
}

void CSimpleButtonGump::Draw(const ClipRect& clip) {
    const PixelBlock* frame = CurrentFrame();
    ClipRect at = ScreenRect();
    if (frame != nullptr) {
        at.right = at.left + frame->width;
        at.bottom = at.top + frame->height;
    }
    if (!RectsMeet(at, clip)) return;
    // Drawn from the state rather than from the frame bitmap, so hovering shows although only
    // presses and releases call Redraw.
    const std::int32_t art = StateArt();
    if (art > 0) DrawArt(*this, art, 0, clip, SpanCopyNonZero);
}

void CSimpleButtonGump::HandleLButtonDown(std::int32_t, std::int32_t) {
    m_pressed = true;
    Redraw();
}

void CSimpleButtonGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_pressed = false;
    MouseManager::SetCapture(nullptr);
    Redraw();
    // The listener comes last, with the button already raised and the capture released; nothing of
    // the button is touched after it.
    if (m_listener != nullptr) m_listener->OnButtonClick(m_value);
}

void CSimpleButtonGump::HandleMouseMove(std::int32_t, std::int32_t) {
    m_hovered = true;
}

void CSimpleButtonGump::HandleMouseMoveAway() {
    m_hovered = false;
}
