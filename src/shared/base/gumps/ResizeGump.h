// CResizeGump: the rubber-band frame with which the player gives a window a new size. A white
// outline two pixels wide runs from the window's top-left corner to the mouse, kept between a
// minimum and a maximum size; the next left-button release anywhere hands the size to the
// window's Resize and removes the frame.
#pragma once

#include <cstdint>
#include <functional>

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
    // When set, the release hands the size here in place of the target's Resize (only while the
    // target is still there).
    std::function<void(std::int32_t width, std::int32_t height)> m_release;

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

// The minimum height of the scroll windows, and that of a board message.
constexpr std::int32_t kScrollMinHeight = 220;
constexpr std::int32_t kMessageMinHeight = 260;

// The resize grip of the scroll windows (journal, tips, profile, escalate, board message): a
// frame over the window, as wide as the window, from `minHeight` high down to 20 above the game
// window's bottom edge.
void OpenScrollResizeGump(CGump& window, std::int32_t minHeight = kScrollMinHeight);
// The grip's own callback: the frame over the grip's window.
void OpenScrollResizeGump(CButtonGump& grip);
// Opens the frame over `window`, from its place and size, with these bounds and links it at the
// top level.
CResizeGump* OpenResizeGump(CGump& window, std::int32_t minWidth, std::int32_t minHeight,
                            std::int32_t maxWidth, std::int32_t maxHeight, std::int32_t flag);
// The same from another start size (the chat window's splitter starts at the split).
CResizeGump* OpenResizeGump(CGump& window, std::int32_t startWidth, std::int32_t startHeight,
                            std::int32_t minWidth, std::int32_t minHeight, std::int32_t maxWidth,
                            std::int32_t maxHeight, std::int32_t flag);
// The gump manager's destructor hook (a frame whose target goes forgets it) and the chat
// window's grips, which open the frame through the chat layer's hook.
void InstallResizeGumpHooks();
