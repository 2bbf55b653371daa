// The scroll-shaped windows (journal, tips, profile): the minimised picture in frame 1 drawn
// without the children, the new size that moves the parts past the middle with the edges, and
// the mouse of the journal and tips windows.
#pragma once

#include <cstdint>

#include "shared/base/ui/CGump.h"

// Frame 0 with the children, or frame 1 (the minimised picture) alone.
void DrawScrollWindow(CGump& window, const ClipRect& clip);
// Takes the new size (each at least 1): a thumb moves and stretches with the right and bottom
// edges, `corner` moves with both, any other part past the middle moves with its edge; frame 0
// is made anew at the size.
void ResizeScrollWindow(CGump& window, std::int32_t width, std::int32_t height, CGump* corner = nullptr);

// The journal's and tips window's mouse: dragged by the body (a press that moves 4 pixels or is
// held past the double-click time is no click), a double click restores the minimised picture,
// a held press pages towards its point every second tick, a right click closes.
class CPagedScrollWindow : public CGump {
public:
    using CGump::CGump;

    // Pages towards the point (window coordinates) when it is over the scroll bar's track.
    virtual void PageAt(std::int32_t x, std::int32_t y) = 0;

    void Draw(const ClipRect& clip) override { DrawScrollWindow(*this, clip); }
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;

    bool m_pressed = false, m_held = false;
    std::int32_t m_repeat = 0, m_clickState = 0;
    std::uint32_t m_clickTick = 0;
    std::int32_t m_pressX = 0, m_pressY = 0;
};
