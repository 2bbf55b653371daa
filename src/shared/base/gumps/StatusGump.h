// CStatusGump: a mobile's status, as the full window or as the small bar (its minimised
// form). Bars dock to each other's sides and form groups that move and close together.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/ui/CGump.h"

class CInputControlGump;
class CMobile;

// What the status bars ask of the target cursor and the keyboard, which live above this layer;
// the application fills them at start-up. Empty: no cursor is up, Alt is never held.
struct StatusGumpHooks {
    std::function<bool()> targeting;
    std::function<void(std::uint32_t serial)> targetMobile;  // answers and leaves the cursor
    std::function<bool()> altDown;
    std::function<std::uint32_t()> now;  // ticks in milliseconds; the platform clock when empty
};
StatusGumpHooks& TheStatusGumpHooks();

class CStatusGump : public CGump {
public:
    static constexpr std::int32_t kBarX = 34, kBarLength = 109, kBarHeight = 11;
    static constexpr std::size_t kSlots = 10;
    // A party button's wish to target the member lasts this long at most.
    static constexpr std::uint32_t kAutoTargetLifetime = 5000;

    CStatusGump(CDrawItem* mobile, bool smallForm);
    ~CStatusGump() override;

    // Rebuilds the three frames from the status block.
    void Redraw();
    // The filled length of a bar of `kBarLength`: full when the maximum is 0 or below the value.
    static std::int32_t BarFill(std::int32_t value, std::int32_t maximum);
    // The side this bar would dock on against `other` (1 right, 2 left, 4 below, 8 above), or 0.
    std::uint8_t SnapTest(const CStatusGump& other) const;
    void LeaveGroup();
    // Every bar of this one's group, the head first; just this one when not grouped.
    std::vector<CStatusGump*> Group();
    // Called when a target cursor ends, answered or cancelled.
    static void TargetCursorEnded();
    // The two spell buttons of a party member's bar, once.
    void AddPartyButtons();
    // The name entry field, once: the name moves into it.
    void EnableRename();

    CMobile* Mobile() const;
    bool IsBarForm() const { return m_minimized != 0; }
    bool IsPartyBar() const;

    void Draw(const ClipRect& clip) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;
    void HandleButtonPress(std::int32_t id) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleEnter() override;

    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsStatusGump() const override { return true; }

    StatusRecord m_status;
    std::uint32_t m_serial = 0;
    bool m_createdSmall = false;
    bool m_redrawPending = false;
    bool m_dragStarted = false;
    bool m_leftDown = false;
    std::uint32_t m_pressTime = 0;
    std::int32_t m_clickState = 0;
    std::int32_t m_barWidth = 0, m_barHeight = 0;
    // Docking links. Each bar takes itself out of every link in its destructor, and a
    // candidate that goes is dropped, so no link outlives its bar.
    CStatusGump* m_groupHead = nullptr;
    std::vector<CStatusGump*> m_members;  // kept on the head, the head first
    CStatusGump* m_snapCandidate = nullptr;
    CStatusGump* m_leftBar = nullptr;
    CStatusGump* m_rightBar = nullptr;
    CStatusGump* m_topBar = nullptr;
    CStatusGump* m_bottomBar = nullptr;
    std::uint8_t m_snapSide = 0;
    bool m_autoTarget = false;
    std::uint32_t m_autoTargetSince = 0;
    CInputControlGump* m_renameField = nullptr;  // a child: it goes with this gump
    std::array<CGump*, 2> m_partyButtons{};      // children likewise

private:
    void Dock();
    void DoubleClick();
    void DrawBars(PixelBlock& overlay);
    void DrawTexts();
    void TargetMobile();
};

// The open status gumps of a mobile, and the count of all of them.
CStatusGump* FindStatusGump(std::uint32_t serial);
std::size_t StatusGumpCount();
// The mobile of the status gump the pointer went over last, while that gump lives; 0 for none.
std::uint32_t HoveredStatusSerial();
// Fills the status slot of the factory table and the gump manager's status redraw.
void RegisterStatusGumps();
