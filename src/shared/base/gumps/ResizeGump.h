// CResizeGump: the rubber-band frame with which the player gives a window a new size. A white
// outline two pixels wide runs from the window's top-left corner to the mouse, kept between a
// minimum and a maximum size; the next left-button release anywhere hands the size to the
// window's Resize and removes the frame.
#pragma once

#include <cstdint>

#include "shared/base/ui/CGump.h"

class CButtonGump;
class CDumbGump;

class CResizeGump final : public CGump {
public:
    CResizeGump(std::int32_t x, std::int32_t y, std::int32_t startWidth, std::int32_t startHeight,
                std::int32_t minWidth, std::int32_t minHeight, std::int32_t maxWidth, std::int32_t maxHeight,
                CGump* target, std::int32_t flag);
    ~CResizeGump() override;

    bool IsTransparent() const override { return true; }
    bool HitTest(std::int32_t, std::int32_t) override { return false; }
    void SaveBackground(const ClipRect& clip) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;

    // The outline's size from a point in the frame's coordinates.
    void SetSize(std::int32_t x, std::int32_t y);
    // Ends the resize: the target (when it is still there) takes the size, and the frame goes.
    void Finish();
    // The target went: the frame hides and will call nothing.
    void ForgetTarget();
    CGump* Target() const { return m_target; }

    std::int32_t m_outlineWidth = 0, m_outlineHeight = 0;
    std::int32_t m_previousWidth = 0, m_previousHeight = 0;
    std::int32_t m_minWidth = 0, m_minHeight = 0;
    std::int32_t m_maxWidth = 0, m_maxHeight = 0;
    std::int32_t m_flag = 0;

private:
    void FillEdges();
    CGump* m_target = nullptr;  // not owned; cleared when it goes
    CDumbGump* m_edges[4] = {};
};

// The resize grip of the scroll windows (journal, tips, profile, escalate): a frame over the
// grip's window, as wide as the window, from 220 pixels high down to 20 above the window's
// bottom edge.
void OpenScrollResizeGump(CButtonGump& grip);
// Opens the frame over `window` with these bounds and links it at the top level.
CResizeGump* OpenResizeGump(CGump& window, std::int32_t minWidth, std::int32_t minHeight,
                            std::int32_t maxWidth, std::int32_t maxHeight, std::int32_t flag);
// The gump manager's destructor hook: a frame whose target goes forgets it.
void InstallResizeGumpHooks();
