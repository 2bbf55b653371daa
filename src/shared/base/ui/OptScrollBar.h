// OptScrollBar: the vertical scroll bar of the options window. An art-built track with an up
// button, a down button and a thumb; presses, track clicks and thumb drags become requests to
// the owner to step one line or to go to a position.
#pragma once

#include <cstdint>

#include "shared/base/ui/CGump.h"

class CButtonGump;
class CThumbGump;
class OptScrollBar;

// What the bar asks of the window it is linked under.
class OptScrollBarOwner {
public:
    virtual ~OptScrollBarOwner() = default;
    // direction 0 up, 1 down: every action of either button, the track's included.
    virtual void ScrollStep(std::int32_t direction, OptScrollBar& bar) = 0;
    // Every drag step of the thumb, in pixels as the thumb reports them.
    virtual void ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar& bar) = 0;
};

class OptScrollBar : public CGump {
public:
    // Links itself under `parent`, which owns it from then on (see CreateOptScrollBar).
    explicit OptScrollBar(CGump* parent);

    // Places the bar at (x, y) with `height`, draws its track and places its children.
    void Layout(std::int32_t x, std::int32_t y, std::int32_t height);
    // The thumb at value of range; a range of 0 counts as 1.
    void SetPosition(std::int32_t value, std::int32_t range);

    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;
    void HandleScroll(std::int32_t position, std::int32_t range, CGump* thumb) override;
    void HandleButtonPress(std::int32_t value) override;

    CButtonGump* m_upButton = nullptr;
    CButtonGump* m_downButton = nullptr;
    CButtonGump* m_activeButton = nullptr;
    CThumbGump* m_thumb = nullptr;
    bool m_trackPressed = false;

private:
    OptScrollBarOwner* Owner() const;
};

// A new bar under `parent`, owned by the gump tree like every CreateGump gump.
OptScrollBar* CreateOptScrollBar(CGump* parent);
