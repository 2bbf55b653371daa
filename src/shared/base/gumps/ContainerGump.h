// CContainerGump: the window of an open container (bag, box, corpse, bank box, game board, one
// side of a trade). It draws the container's art with every item at its place, marks the item
// under the pointer, turns clicks into single clicks, uses and lifts, takes drops, and closes on
// a right click. Objects are kept as serials and looked up when used, so an item or container
// that goes while the window is open is simply not found.
#pragma once

#include <cstdint>

#include "shared/base/ui/CGump.h"
#include "shared/base/world/WorldServices.h"

class CObj;
class CContainerObj;

class CContainerGump : public CGump {
public:
    CContainerGump(std::int32_t x, std::int32_t y, CGump* parent, CDrawItem* container,
                   std::int32_t frameCount, std::int32_t width, std::int32_t height, std::int32_t art);
    ~CContainerGump() override;

    // Draws again the part of frame 0 inside r (gump coordinates).
    void Redraw(ClipRect r);
    // Keeps the item inside the item area and draws its new place.
    void ClampItemPosition(CObj& item);
    // The drop of the dragged item at (x, y); true when a drop was sent.
    bool DropItem(std::int32_t x, std::int32_t y);
    // The content item drawn at (x, y), or null.
    CObj* ItemAt(std::int32_t x, std::int32_t y);
    CContainerObj* Container() const;
    // The window's rectangle of an item (its art, the doubled copy included).
    ClipRect ItemRect(const CObj& item) const;

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;
    void Update() override;

    void Draw(const ClipRect& clip) override;
    bool IsDropTarget() const override { return true; }
    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsContainerGump() const override { return true; }

    // A trade side: its trade window, and whether it is the other player's side.
    CGump* m_tradeOwner = nullptr;
    bool m_foreignSide = false;

    bool m_closing = false;
    std::int32_t m_extraRows = 0;
    std::uint32_t m_hoverItem = 0;  // serial
    bool m_dragStarted = false;
    bool m_leftDown = false;
    std::uint32_t m_pressTime = 0;
    std::int32_t m_clickState = 0;
    std::int32_t m_animCounter = 0;
    std::int32_t m_animFrame = 0;

    // The animation interval every window of art 9 shares.
    static inline std::int32_t animInterval = 20;
    // Raised while a closing window releases its contents: nothing is drawn.
    static inline bool suppressRedraw = false;
    // The bank box window, while one is open.
    static inline GumpRef bankBox = 0;
    GumpRef Ref() const { return m_ref; }

private:
    void Lift(CObj& item);
    void SingleClick(std::uint32_t serial);
    // Art 60 minimises to art 80 by a spot near its bottom.
    void AddMinimisedForm();
    const PixelBlock* ShownFrame() const;
    CGump& FrontGump() { return m_parent != nullptr ? *m_parent : *this; }
    bool IsBoard() const { return m_artId == 2330 || m_artId == 2350; }

    std::uint32_t m_serial = 0;
    GumpRef m_ref = 0;
};

// What a step closes: the open bank box window, and every container window whose container is
// gone or out of reach.
void CloseBankBoxGump();
void CloseOutOfReachContainerGumps();
