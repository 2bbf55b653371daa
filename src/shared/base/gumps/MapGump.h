// CMapGump: the gump over the game play area. It draws nothing itself (the world is drawn into
// the same rectangle); it turns presses, releases, drags and ticks over the world into clicks,
// double clicks, drags and target picks on the objects under the pointer.
#pragma once

#include <cstdint>
#include <functional>

#include "shared/base/ui/CGump.h"

class CObj;
class CDrawItem;
class CMobile;
class CYesNoGump;

// What the world view asks of the world and of targeting; empty hooks fall back to the object
// manager's picking and to no target cursor. Targeting lives above this layer and fills them.
struct MapGumpHooks {
    std::function<CObj*(std::int32_t x, std::int32_t y)> objectAt;
    std::function<CDrawItem*(std::int32_t x, std::int32_t y, bool skipLand)> drawItemAt;
    std::function<bool()> targetUp;                   // a target cursor with its routine is up
    std::function<void(CDrawItem* pick)> targetPick;  // the routine, with the pick (may be null)
    std::function<void()> targetCancel;               // the reply that picks nothing
    std::function<void()> leaveTarget;                // the cursor goes without a reply
    std::function<std::uint8_t()> modifiers;          // the keys held now (plat::KeyModifier bits)
};
MapGumpHooks& TheMapGumpHooks();
// The object and the draw item at a point of the world view, through the hooks when set.
CObj* WorldObjectAt(std::int32_t x, std::int32_t y);
CDrawItem* WorldDrawItemAt(std::int32_t x, std::int32_t y, bool skipLand);

class CMapGump final : public CGump {
public:
    CMapGump();
    ~CMapGump() override;

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;

    bool IsDropTarget() const override { return true; }
    bool IsInGameView() const override { return true; }
    bool IsMapGump() const override { return true; }
    bool IsTransparent() const override { return true; }
    // The world it shows is drawn by the world's own pass, which the frame gate never skips in
    // the world; hidden (in the menus) it shows nothing.
    bool Animates() const override { return m_visible != 0; }

    void SingleClick(std::int32_t x, std::int32_t y);
    static void DoubleClick(CObj* object);
    void BeginDrag(std::int32_t x, std::int32_t y);
    // A path walk to the cell shown at (x, y), with "AllowPathfind" and nothing walking.
    static void PathfindToPoint(std::int32_t x, std::int32_t y);
    // A mobile's status bar comes away under the pointer (made in its small form if none is open).
    void PullStatusBar(CMobile& mobile, std::int32_t x, std::int32_t y);

    // The highlighted object and mobile, looked up by serial so that one the server deleted is
    // simply gone (null).
    CObj* OnObj() const;
    CObj* OnMobile() const;

    // Serials rather than pointers: an object deleted between two events is never reached.
    std::uint32_t m_pressSerial = 0;
    bool m_dragging = false;
    bool m_leftDown = false;
    bool m_dragTried = false;
    std::uint32_t m_leftPressTime = 0;
    std::int32_t m_leftClickState = 0;
    std::int32_t m_mouseX = 0, m_mouseY = 0;
    std::uint32_t m_onMobile = 0;
    std::uint32_t m_onObj = 0;
    // The right button: held, its click state (1 first press, 2 second), the press, and a step
    // asked for that the next tick takes even when the button is already up.
    bool m_rightDown = false;
    std::int32_t m_rightClickState = 0;
    std::uint32_t m_rightPressTime = 0;
    std::int32_t m_rightPressX = 0, m_rightPressY = 0;
    bool m_rightWalkPending = false;
};

// The one world view, made hidden by CreateWorldViewGump and kept for the program's life.
CMapGump* TheMapGump();
void CreateWorldViewGump();

// The question before a target pick that may make the player a criminal: Yes picks the mobile
// if it still exists (else cancels), No cancels.
void ConfirmCriminalTarget(std::uint32_t serial);
// The button callback that only deletes the box it was pressed on.
void CloseGumpCallback(CYesNoGump& box);
