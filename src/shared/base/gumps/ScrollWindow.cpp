/*
 * Draws and resizes scroll-shaped windows, open or shrunk to an icon, and turns mouse input on the
 * paged ones into drags, paging and double clicks. A press records its point and starts the click
 * state; drags and ticks then decide whether it still counts as a click, and the release acts on
 * the result. Frame 0 holds the open picture and frame 1 the icon, so a resize replaces only frame
 * 0.
 */
#include "shared/base/gumps/ScrollWindow.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>

#include "platform/Clock.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"

namespace {
// A drag farther than this from the press point is a drag, not a click.
constexpr std::int32_t kDragSlop = 4;
}  // namespace

void DrawScrollWindow(CGump& window, const ClipRect& clip) {
    if (!window.m_visible) return;
    if (!window.m_minimized) {
        window.m_currentFrame = 0;
        // The qualified call bypasses virtual dispatch, so a window whose own Draw calls this
        // function does not recurse.
        window.CGump::Draw(clip);
        return;
    }
    const PixelBlock* icon = window.m_frames.size() > 1 ? window.m_frames[1].get() : nullptr;
    if (icon == nullptr) return;
    std::int32_t sx = 0, sy = 0;
    window.GumpToScreenCoords(sx, sy);
    const ClipRect r = IntersectRect(clip, {sx, sy, sx + icon->width, sy + icon->height});
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        const auto count = static_cast<std::size_t>(std::max(r.right - r.left, 0));
        // The clip may cut the icon's left side, so the source starts r.left - sx pixels into the
        // row.
        const std::size_t from = static_cast<std::size_t>(y - sy) * icon->width + (r.left - sx);
        if (count == 0 || from + count > icon->pixels.size()) break;
        std::span<std::uint16_t> out = CGumpManager::BackRow(y, r.left, r.right);
        if (out.size() == count) SpanCopyNonZero(out, std::span(icon->pixels).subspan(from, count));
    }
}

void ResizeScrollWindow(CGump& window, std::int32_t width, std::int32_t height, CGump* corner) {
    // PixelBlock takes 16-bit sizes; an unclamped 65536 would turn into 0 in the cast below.
    width = std::clamp(width, 1, 0xFFFF);
    height = std::clamp(height, 1, 0xFFFF);
    // The old size is needed for the shifts and the halves, so the window's own size is changed
    // only after the loop.
    const std::int32_t dw = width - window.m_width, dh = height - window.m_height;
    const std::int32_t halfW = window.m_width / 2, halfH = window.m_height / 2;
    for (CGump* child = window.m_firstChild; child != nullptr; child = child->m_next) {
        if (child->IsThumbGump()) {
            auto* thumb = static_cast<CThumbGump*>(child);
            thumb->m_x += dw;
            thumb->m_minX += dw;
            thumb->m_maxX += dw;
            thumb->m_maxY += dh;
        } else if (child == corner) {
            // The corner follows both changes wherever it sits, even in the upper or left half.
            child->m_x += dw;
            child->m_y += dh;
        } else {
            if (child->m_x > halfW) child->m_x += dw;
            if (child->m_y > halfH) child->m_y += dh;
        }
    }
    window.m_width = width;
    window.m_height = height;
    window.m_pitch = width;
    // The frame list must already have an entry 0. Its old bitmap is freed here, so pointers to it
    // must not be kept across a resize.
    window.m_frames[0] =
        std::make_unique<PixelBlock>(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
}

void CPagedScrollWindow::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_pressX = x;
    m_pressY = y;
    m_pressed = true;
    // Starting at 1 makes the first tick page at once; after that m_repeat restarts from 0 and
    // every second tick pages.
    m_repeat = 1;
    BringToFront(false);
    // State 1 means a first press is recent, state 2 that a second one came in time. A plain
    // release leaves state 1 standing so that the second press can find it.
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_clickTick = plat::tickMs();
    }
}

void CPagedScrollWindow::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_pressed = false;
    // A press that became a drag or lasted too long ends here without counting towards a double
    // click.
    if (m_held) {
        m_held = false;
        m_clickState = 0;
    } else if (m_clickState == 2) {
        m_clickState = 0;
        if (m_minimized) Restore();
    }
    MouseManager::SetCapture(nullptr);
}

void CPagedScrollWindow::HandleRButtonUp(std::int32_t, std::int32_t) {
    MouseManager::SetCapture(nullptr);
    DeleteGump(this);
}

void CPagedScrollWindow::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (!m_pressed) return;
    // Pressed at x = 10, the mouse may reach 14 and still be clicking; 15 makes it a drag. The
    // window moves even within that distance.
    if (std::abs(x - m_pressX) > kDragSlop || std::abs(y - m_pressY) > kDragSlop) {
        m_held = true;
        m_clickState = 0;
    }
    Move(x - m_pressX, y - m_pressY, true);
}

void CPagedScrollWindow::HandleMouseTick() {
    if (m_pressed && ++m_repeat > 1) {
        m_repeat = 0;
        PageAt(m_pressX, m_pressY);
    }
    // The first click has expired. If the button is still down the press counts as held, so its
    // release cannot start or finish a double click.
    if (m_clickState == 1 && plat::tickMs() - m_clickTick > MouseManager::GetDoubleClickTime()) {
        m_clickState = 0;
        if (m_pressed) m_held = true;
    }
}
