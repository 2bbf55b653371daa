// OptScrollBar: track art, two auto-repeat buttons and a thumb.
#include "shared/base/ui/OptScrollBar.h"

#include <algorithm>

#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"

namespace {
// Builds a vertical scroll bar from art pieces and turns its input into requests to the parent
// window. Presses of the end buttons and of the track reach HandleButtonPress and go on as
// ScrollStep; thumb movement reaches HandleScroll and goes on as ScrollTo. The constructor makes
// the children, but the frame is a single pixel until Layout has drawn the track and placed the
// down button and the thumb.
constexpr std::int32_t kArtUp = 250, kArtUpPressed = 251, kArtDown = 252, kArtDownPressed = 253,
                       kArtThumb = 254, kArtTrackBottom = 255, kArtTrackMiddle = 256, kArtTrackTop = 257;

void ForwardToBar(CButtonGump& button) {
    if (button.m_parent != nullptr) button.m_parent->ForwardButtonPress();
}

std::int32_t ArtHeight(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}
}  // namespace

OptScrollBar::OptScrollBar(CGump* parent) : CGump(0, 0, nullptr, nullptr, 1, 1, 1) {
    m_debugName = "OptScrollBar";
    m_pitch = 1;
    m_frames[0] = std::make_unique<PixelBlock>(1, 1);
    m_upButton = CreateGump<CButtonGump>(this, 0, 0, 0, ButtonKind::AutoRepeat, 0, ForwardToBar, kArtUp,
                                         kArtUpPressed, 0);
    // Each button reports its m_value, 0 for up and 1 for down, and HandleButtonPress passes it on
    // unchanged as the direction of ScrollStep.
    m_upButton->m_value = 0;
    m_upButton->m_reportsValue = true;
    m_downButton = CreateGump<CButtonGump>(this, 0, 0, 0, ButtonKind::AutoRepeat, 0, ForwardToBar, kArtDown,
                                           kArtDownPressed, 0);
    m_downButton->m_value = 1;
    m_downButton->m_reportsValue = true;
    m_thumb = CreateGump<CThumbGump>(this, 0, 0, true, 0, 0, kArtThumb);
    AddTo(parent);
}

// Null when there is no parent or the parent is not an OptScrollBarOwner; the handlers then drop
// the request.
OptScrollBarOwner* OptScrollBar::Owner() const {
    return dynamic_cast<OptScrollBarOwner*>(m_parent);
}

void OptScrollBar::Layout(std::int32_t x, std::int32_t y, std::int32_t height) {
    m_x = x;
    m_y = y;
    std::int32_t width = 0, topHeight = 0;
    GetGumpArtSize(kArtTrackTop, width, topHeight);
    // PixelBlock takes 16-bit sizes, so both are held to 0..65535 before the casts.
    width = std::clamp(width, 0, 0xFFFF);
    height = std::clamp(height, 0, 0xFFFF);
    m_width = width;
    m_height = height;
    m_pitch = width;
    m_frames[0] =
        std::make_unique<PixelBlock>(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
    PixelBlock& frame = *m_frames[0];
    DrawGumpArt(SpanCopy, kArtTrackTop, 0, 0, frame.Pixels(), width, height);
    const std::int32_t bottomHeight = ArtHeight(kArtTrackBottom);
    const std::int32_t middleHeight = ArtHeight(kArtTrackMiddle);
    // The middle piece repeats below the top piece and is cut at this limit: with a height of 200,
    // ends of 20 and a middle of 50 it starts at 20, 70, 120 and 170, the last cut at 180.
    const std::int32_t limit = height - bottomHeight;
    const ClipRect middle{0, 0, width, std::max(limit, 0)};
    // A middle piece of no height would never reach the limit.
    if (middleHeight > 0)
        for (std::int32_t at = topHeight; at < limit; at += middleHeight)
            DrawGumpArtClipped(SpanCopy, kArtTrackMiddle, middle, 0, at, frame.Pixels(), width, height);
    DrawGumpArt(SpanCopy, kArtTrackBottom, 0, height - bottomHeight, frame.Pixels(), width, height);

    m_downButton->m_y = height - m_downButton->m_height;
    // The thumb is given its travel, from under the up button to the top of the down button, when
    // it is created, so a new height needs a new thumb. The old position is not carried over;
    // SetPosition sets it again.
    if (m_thumb != nullptr) DeleteGump(m_thumb);
    m_thumb = CreateGump<CThumbGump>(this, 0, m_upButton->m_height, true, height - m_downButton->m_height, 0,
                                     kArtThumb);
}

void OptScrollBar::SetPosition(std::int32_t value, std::int32_t range) {
    if (m_thumb != nullptr) m_thumb->SetPosition(value, range == 0 ? 1 : range);
}

// A press above the thumb works the up button, any other the down button, in that button's own
// coordinates.
void OptScrollBar::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    const bool above = m_thumb != nullptr && y < m_thumb->m_y;
    m_activeButton = above ? m_upButton : m_downButton;
    m_trackPressed = true;
    m_activeButton->HandleLButtonDown(x - m_activeButton->m_x, y - m_activeButton->m_y);
}

void OptScrollBar::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    // m_activeButton keeps its value after the release, so this flag is what stops HandleMouseTick
    // from repeating the press.
    m_trackPressed = false;
    MouseManager::SetCapture(nullptr);
    if (m_activeButton != nullptr)
        m_activeButton->HandleLButtonUp(x - m_activeButton->m_x, y - m_activeButton->m_y);
}

void OptScrollBar::HandleMouseTick() {
    if (m_trackPressed && m_activeButton != nullptr) m_activeButton->HandleMouseTick();
}

void OptScrollBar::HandleScroll(std::int32_t position, std::int32_t range, CGump*) {
    if (OptScrollBarOwner* owner = Owner()) owner->ScrollTo(position, range, *this);
}

void OptScrollBar::HandleButtonPress(std::int32_t value) {
    if (OptScrollBarOwner* owner = Owner()) owner->ScrollStep(value, *this);
}

OptScrollBar* CreateOptScrollBar(CGump* parent) {
    // The constructor has linked the bar: the tree holds it now.
    return std::make_unique<OptScrollBar>(parent).release();
}
