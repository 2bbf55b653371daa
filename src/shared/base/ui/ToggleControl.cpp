// DrawFrameBitmap and CToggleControlGump.
#include "shared/base/ui/ToggleControl.h"

#include <algorithm>

#include "shared/base/render/FontManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpBlit.h"
#include "shared/base/ui/MouseManager.h"

namespace {
// Runs a toggle whose box and caption share one frame, and offers frame drawing and rectangle hit
// testing as free functions. The constructor sizes the frame from the box art and the caption and
// draws the caption once; Redraw then repaints only the box, with art chosen from the on, hover
// and read-only flags. The mouse handlers change the on and hover flags, redraw when needed and
// report a flip to the parent.
const PixelBlock* FrameZero(const CGump& gump) {
    if (gump.m_frames.empty() || gump.m_frames[0] == nullptr) return nullptr;
    return gump.m_frames[0].get();
}
}  // namespace

void DrawFrameBitmap(const CGump& gump, const ClipRect& clip) {
    if (!gump.m_visible) return;
    const PixelBlock* frame = FrameZero(gump);
    if (frame == nullptr || frame->pixels.empty()) return;
    std::int32_t x = 0, y = 0;
    gump.GumpToScreenCoords(x, y);
    // The rectangle and the pitch come from the frame's own width, not from m_width and m_pitch.
    const ClipRect at{x, y, x + frame->width, y + frame->height};
    if (!RectsMeet(at, clip)) return;
    BlitBlockToBackBuffer(*frame, frame->width, at, clip, SpanCopyNonZero);
}

// Pixel values are not looked at, so the gaps between the caption's letters are hits too.
bool FrameBitmapHitTest(const CGump& gump, std::int32_t x, std::int32_t y) {
    const PixelBlock* frame = FrameZero(gump);
    return frame != nullptr && x >= 0 && y >= 0 && x < frame->width && y < frame->height;
}

CToggleControlGump::CToggleControlGump(std::int32_t x, std::int32_t y, std::int32_t, std::int32_t artOff,
                                       std::int32_t artOn, std::int32_t font, std::uint16_t hue,
                                       const char* caption, bool isOn, std::int32_t artOffReadOnly,
                                       std::int32_t artOnReadOnly)
    : CGump(x, y, nullptr, nullptr, 1, 0, 0),
      m_artOn(artOn),
      m_artOffReadOnly(artOffReadOnly),
      m_artOnReadOnly(artOnReadOnly),
      m_isOn(isOn) {
    m_debugName = "ToggleControl gump";
    m_artId = artOff;
    GetGumpArtSize(artOff, m_boxWidth, m_boxHeight);
    const char* text = caption != nullptr ? caption : "";
    std::int32_t captionWidth = 0, captionHeight = 0, captionDepth = 0;
    // When the font cannot measure the text, the sizes become 0 and no caption is drawn.
    if (!FontManager::CalcInfo(font, text, captionWidth, captionHeight, captionDepth))
        captionWidth = captionHeight = captionDepth = 0;
    // A gap of 4 separates box and caption, and the sum is made even: a box 21 wide and a caption
    // 30 wide give 55, then 56.
    std::int32_t width = m_boxWidth + 4 + captionWidth;
    width += width % 2;
    width = std::clamp(width, 0, 0xFFFF);
    // The box alone sets the height; a taller caption is clipped to the frame.
    const std::int32_t height = std::clamp(m_boxHeight, 0, 0xFFFF);
    m_width = width;
    m_height = height;
    m_pitch = width;
    m_frames[0] =
        std::make_unique<PixelBlock>(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
    PixelBlock& frame = *m_frames[0];
    if (captionWidth > 0 && height > 0) {
        // The caption is centred on the box's height and then lowered by its depth and 2: a box 20
        // high with a caption 12 high and a depth of 9 gives y = 4 + 9 + 2 = 15.
        const SpanTarget target(plat::Surface16{frame.width, frame.height, frame.width, frame.Pixels()});
        FontManager::DrawString(m_boxWidth + 4, (m_boxHeight - captionHeight) / 2 + captionDepth + 2, font,
                                hue, text, target, target.Bounds());
    }
    Redraw();
}

// Hover art goes before read-only art. An m_artOffHover of 0 means there is no hover art, for the
// on state as well.
std::int32_t CToggleControlGump::BoxArt() const {
    if (m_hovered && m_artOffHover != 0) return m_isOn ? m_artOnHover : m_artOffHover;
    if (m_readOnly) return m_isOn ? m_artOnReadOnly : m_artOffReadOnly;
    return m_isOn ? m_artOn : m_artId;
}

void CToggleControlGump::Redraw() {
    PixelBlock* frame = m_frames[0].get();
    if (frame == nullptr || frame->pixels.empty()) return;
    // The cleared width is rounded up to even, 21 to 22, which stays inside the 4-pixel gap and
    // leaves the caption alone.
    const std::int32_t boxRight = std::min<std::int32_t>(m_boxWidth + m_boxWidth % 2, frame->width);
    const std::int32_t boxBottom = std::min<std::int32_t>(m_boxHeight, frame->height);
    for (std::int32_t y = 0; y < boxBottom; ++y)
        std::fill_n(frame->pixels.begin() + static_cast<std::ptrdiff_t>(y) * frame->width, boxRight,
                    std::uint16_t{0});
    const std::int32_t art = BoxArt();
    // The box was cleared above because this copy skips pixels of 0, through which the old art
    // would show. An art of 0 or less leaves the box blank.
    if (art > 0) DrawGumpArt(SpanCopyNonZero, art, 0, 0, frame->Pixels(), frame->width, frame->height);
}

void CToggleControlGump::Draw(const ClipRect& clip) {
    DrawFrameBitmap(*this, clip);
}

bool CToggleControlGump::HitTest(std::int32_t x, std::int32_t y) {
    return FrameBitmapHitTest(*this, x, y);
}

// Only notes the press and raises the parent; the state flips on release.
void CToggleControlGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    if (m_parent != nullptr) m_parent->BringToFront(false);
    m_held = true;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
}

void CToggleControlGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_held = false;
    // The hold and the capture end before the read-only test, so a read-only toggle does not keep
    // the mouse.
    MouseManager::SetCapture(nullptr);
    if (m_readOnly) return;
    m_isOn = !m_isOn;
    Redraw();
    // The parent is told last, so it finds the new m_isOn and the new picture.
    if (m_parent != nullptr) m_parent->HandleChildChange(this);
}

// The toggle does not act on a right click itself; the parent decides what it does.
void CToggleControlGump::HandleRButtonUp(std::int32_t x, std::int32_t y) {
    MouseManager::SetCapture(nullptr);
    if (m_parent != nullptr) m_parent->HandleRButtonUp(x, y);
}

void CToggleControlGump::HandleMouseMove(std::int32_t, std::int32_t) {
    // Only the first move after entering redraws; later moves find the flag set.
    if (!m_hovered) {
        m_hovered = true;
        if (m_artOffHover != 0) Redraw();
    }
    if (!m_readOnly) MouseManager::SetCursorForTarget(0);
}

// Ends the hover begun in HandleMouseMove, so BoxArt goes back to the normal or read-only art.
void CToggleControlGump::HandleMouseMoveAway() {
    if (!m_hovered) return;
    m_hovered = false;
    if (m_artOffHover != 0) Redraw();
}
