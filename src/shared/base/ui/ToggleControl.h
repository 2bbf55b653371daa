// The shared drawing and hit test of controls that render into their own frame bitmap, and
// CToggleControlGump, a check box with a caption.
#pragma once

#include <cstdint>
#include <string>

#include "shared/base/ui/CGump.h"

// The frame-0 bitmap copied at the gump's screen position, colour 0 transparent; nothing
// when the gump is hidden or the bitmap misses the clip.
void DrawFrameBitmap(const CGump& gump, const ClipRect& clip);
// A hit anywhere inside the frame-0 bitmap; no visibility test.
bool FrameBitmapHitTest(const CGump& gump, std::int32_t x, std::int32_t y);

class CToggleControlGump : public CGump {
public:
    // The bitmap is the off art, 4 pixels and the caption wide (raised to even) and the off art
    // high; the caption is drawn into it once, here.
    CToggleControlGump(std::int32_t x, std::int32_t y, std::int32_t ignored, std::int32_t artOff,
                       std::int32_t artOn, std::int32_t font, std::uint16_t hue, const char* caption,
                       bool isOn, std::int32_t artOffReadOnly, std::int32_t artOnReadOnly);

    // Repaints the box area with the art of the state.
    void Redraw();
    // The box art the state shows.
    std::int32_t BoxArt() const;

    bool IsToggleControlGump() const override { return true; }
    // The box changes with clicks and hovering alone.
    bool Animates() const override { return AnimatesUnlessExactly<CToggleControlGump>(*this) || m_held; }
    void Draw(const ClipRect& clip) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseMoveAway() override;

    std::int32_t m_artOn = 0;
    std::int32_t m_artOffReadOnly = 0;
    std::int32_t m_artOnReadOnly = 0;
    std::int32_t m_artOffHover = 0;
    std::int32_t m_artOnHover = 0;
    bool m_held = false;
    bool m_hovered = false;
    bool m_isOn = false;
    bool m_readOnly = false;

private:
    std::int32_t m_boxWidth = 0, m_boxHeight = 0;
};
