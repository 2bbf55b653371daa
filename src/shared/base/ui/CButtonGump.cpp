// CButtonGump: the push form of the art button.
#include "shared/base/ui/CButtonGump.h"

#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpBlit.h"
#include "shared/base/ui/MouseManager.h"

namespace {
std::int32_t ArtWidth(std::int32_t art, std::int32_t& height) {
    std::int32_t w = 0;
    height = 0;
    if (art != 0) GetGumpArtSize(art, w, height);
    return w;
}
}  // namespace

CButtonGump::CButtonGump(std::int32_t x, std::int32_t y, std::int32_t, ButtonKind kind, std::int32_t state,
                         Callback callback, std::int32_t artNormal, std::int32_t artPressed,
                         std::int32_t activeWhenMinimised)
    : CGump(x, y, nullptr, nullptr, 2, 0, 0),
      m_kind(kind),
      m_callback(std::move(callback)),
      m_artPressed(artPressed),
      m_activeWhenMinimised(activeWhenMinimised) {
    m_debugName = "Button gump";
    m_artId = artNormal;
    std::int32_t h = 0;
    m_width = ArtWidth(artNormal != 0 ? artNormal : artPressed, h);
    m_height = h;
    m_pitch = m_width;
    m_currentFrame = state;
}

std::int32_t CButtonGump::ShownArt() const {
    if (m_currentFrame == 1) return m_artPressed;
    if (m_hovered && m_artHover != 0 && !m_disabled) return m_artHover;
    return m_artId;
}

bool CButtonGump::HitTest(std::int32_t x, std::int32_t y) {
    const std::int32_t art = m_currentFrame == 1 && m_artPressed != 0 ? m_artPressed : m_artId;
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || art <= 0) return false;
    return GetGumpArtPixel(art, x, y) != 0;
}

void CButtonGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    const std::int32_t art = ShownArt();
    if (art <= 0) return;
    const ClipRect at = ScreenRect();
    if (!RectsMeet(at, clip)) return;
    const PixelBlock block = GumpArtBlock(art, m_width, m_height, SpanCopy);
    BlitBlockToBackBuffer(block, m_width, at, clip, SpanCopyNonZero);
}

void CButtonGump::HandleLButtonDown(std::int32_t, std::int32_t) {
    if (m_parent != nullptr) {
        m_parent->BringToFront(false);
        m_parent->m_childButtonHeld = 0;
    }
    m_held = true;
    if (m_disabled) return;
    if (m_kind != ButtonKind::Toggle) m_currentFrame = 1;
}

void CButtonGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_held = false;
    MouseManager::SetCapture(nullptr);
    if (m_parent != nullptr) m_parent->m_childButtonHeld = 0;
    if (m_disabled || m_kind == ButtonKind::AutoRepeat) {
        if (!m_disabled) m_currentFrame = 0;
        return;
    }
    if (m_kind == ButtonKind::Push)
        m_currentFrame = 0;
    else
        m_currentFrame = m_currentFrame == 0 ? 1 : 0;
    if (m_reportsValue && m_parent != nullptr) m_parent->m_buttonValue = m_value;
    CGump* parent = m_parent;
    const bool toggle = m_kind == ButtonKind::Toggle;
    // The callback may delete the button with its window: nothing of it is touched after.
    if (m_callback) {
        Callback callback = m_callback;
        callback(*this);
        return;
    }
    if (toggle && parent != nullptr) parent->HandleChildChange(this);
}

void CButtonGump::HandleMouseMove(std::int32_t, std::int32_t) {
    m_hovered = true;
    MouseManager::SetCursorForTarget(0);
}

void CButtonGump::HandleMouseMoveAway() {
    m_hovered = false;
}
