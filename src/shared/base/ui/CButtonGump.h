// CButtonGump: the art button with a callback, in its push form: normal, pressed and hover
// arts, a hit test on the art's pixels, and the value and callback of a release.
#pragma once

#include <cstdint>
#include <functional>

#include "shared/base/ui/CGump.h"

enum class ButtonKind : std::int32_t { Push = 0, Toggle = 1, AutoRepeat = 2 };

class CButtonGump : public CGump {
public:
    using Callback = std::function<void(CButtonGump& button)>;

    // Position relative to the parent; the size is the normal art's (the pressed art's when
    // the normal art is 0); frame index = state (0 up, 1 down).
    CButtonGump(std::int32_t x, std::int32_t y, std::int32_t ignored, ButtonKind kind, std::int32_t state,
                Callback callback, std::int32_t artNormal, std::int32_t artPressed,
                std::int32_t activeWhenMinimised = 0);

    bool IsButtonGump() const override { return true; }
    std::int32_t ButtonActiveWhenMinimised() const override { return m_activeWhenMinimised; }
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void Draw(const ClipRect& clip) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseMoveAway() override;

    // The art drawn now by the drawing rules (0: nothing).
    std::int32_t ShownArt() const;

    ButtonKind m_kind;
    Callback m_callback;
    std::int32_t m_artPressed = 0;
    std::int32_t m_artHover = 0;
    std::int32_t m_value = 0;
    bool m_reportsValue = false;
    bool m_disabled = false;
    bool m_held = false;
    bool m_hovered = false;
    std::int32_t m_activeWhenMinimised = 0;
};
