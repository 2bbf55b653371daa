// CButtonGump: the art button with a callback, in its push, toggle and auto-repeat kinds;
// CThumbGump, the draggable thumb of a scroll bar or slider; CSimpleButtonGump, a three-state
// art button that reports to a ButtonListener instead of a callback.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "shared/base/ui/CGump.h"

enum class ButtonKind : std::int32_t { Push = 0, Toggle = 1, AutoRepeat = 2 };

// The grey of disabled controls.
constexpr std::int32_t kDisabledHue = 960;

class CButtonGump : public CGump {
public:
    using Callback = std::function<void(CButtonGump& button)>;

    // Position relative to the parent; the size is the normal art's (the pressed art's when
    // the normal art is 0); frame index = state (0 up, 1 down).
    CButtonGump(std::int32_t x, std::int32_t y, std::int32_t ignored, ButtonKind kind, std::int32_t state,
                Callback callback, std::int32_t artNormal, std::int32_t artPressed,
                std::int32_t activeWhenMinimised = 0);
    // An art-less hot spot over (left, top)-(right, bottom), both corners inside; an odd width
    // is raised to the next even one. It is hit over its whole rectangle.
    CButtonGump(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                std::int32_t ignored, ButtonKind kind, std::int32_t state, Callback callback,
                std::int32_t activeWhenMinimised = 0);
    ~CButtonGump() override;

    bool IsButtonGump() const override { return true; }
    std::int32_t ButtonActiveWhenMinimised() const override { return m_activeWhenMinimised; }
    // Blinking changes the art every few updates, and a held button repeats or stays pressed
    // with no event; otherwise the art follows clicks and hovering.
    bool Animates() const override {
        return AnimatesUnlessExactly<CButtonGump>(*this) || m_held || m_artBlink != 0;
    }
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void Draw(const ClipRect& clip) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseTick() override;
    void Update() override;

    // The art drawn now by the drawing rules (0: nothing, -1: the frame bitmap).
    std::int32_t ShownArt() const;

    ButtonKind m_kind;
    std::int32_t m_repeatDelay = 0;
    std::int32_t m_value = 0;
    std::int32_t m_artPressed = 0;
    std::int32_t m_artHover = 0;
    std::int32_t m_blinkInterval = 10;
    std::int32_t m_blinkLength = 1;
    std::int32_t m_artBlink = 0;
    bool m_reportsValue = false;
    bool m_disabled = false;
    std::int32_t m_activeWhenMinimised = 0;
    bool m_usesFrameBitmaps = false;
    bool m_hovered = false;
    bool m_pixelHitTest = true;
    Callback m_callback;
    bool m_held = false;
    bool m_blinkOn = false;
    std::int32_t m_blinkCounter = 0;

private:
    // Reports the value when asked and runs the callback; answers false when the callback
    // deleted the button, which must then not be touched.
    bool Fire();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class CThumbGump : public CGump {
public:
    // Vertical: moves along y from y to trackEnd - height; horizontal: along x likewise.
    CThumbGump(std::int32_t x, std::int32_t y, bool vertical, std::int32_t trackEnd, std::int32_t ignored,
               std::int32_t art);

    bool IsThumbGump() const override { return true; }
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void Draw(const ClipRect& clip) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseMoveAway() override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;

    // Places the thumb at min + value * (max - min + 1) / range, at most max. Writes the
    // position only. A range below 1 counts as 1.
    void SetPosition(std::int32_t value, std::int32_t range);
    // Places a vertical thumb from the scroll state of its parent journal window; with an
    // empty journal the thumb stays at its minimum.
    void SyncToJournal();

    // The thumb's place on its axis less the minimum, and the axis's range.
    std::int32_t Position() const;
    std::int32_t Range() const;

    bool m_vertical = true;
    bool m_hovered = false;
    std::int32_t m_minX = 0, m_maxX = 0;
    std::int32_t m_minY = 0, m_maxY = 0;
    std::uint16_t m_artHover = 0;
    bool m_dragging = false;
};

// How a simple button reports a release to its owner.
class ButtonListener {
public:
    virtual ~ButtonListener() = default;
    virtual void OnButtonClick(std::int32_t) {}
};

class CSimpleButtonGump : public CGump {
public:
    // No arts and no frame memory: for classes that set their own arts and frames.
    CSimpleButtonGump();
    // The size is the normal art's; the frame bitmap holds the art of the current state.
    CSimpleButtonGump(std::int32_t artNormal, std::int32_t artHover, std::int32_t artPressed,
                      ButtonListener* listener, std::int32_t value);

    // The frame bitmap cleared and the art of the current state drawn into it.
    void Redraw();
    // The art of the state: pressed before hovered before normal.
    std::int32_t StateArt() const;

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void Draw(const ClipRect& clip) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseMoveAway() override;

    ButtonListener* m_listener = nullptr;  // not owned
    std::int32_t m_value = 0;
    bool m_pressed = false;
    bool m_hovered = false;
    std::int32_t m_artPressed = 0;
    std::int32_t m_artHover = 0;
    std::int32_t m_artNormal = 0;
};
