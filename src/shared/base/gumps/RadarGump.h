// CRadarGump: the mini-map. One pixel per cell around the player, coloured from "radarcol.mul"
// by land, statics and the objects of the world, shaded by the light, turned into the diamond
// of its frame art (art 5010 or 5011, its kind) with a blinking dot for the player.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/base/gumps/RadarView.h"
#include "shared/base/ui/CGump.h"

class CRadarGump : public CGump {
public:
    static constexpr std::uint32_t kRenderInterval = 500;

    CRadarGump(std::int32_t x, std::int32_t y, std::int32_t kind);
    ~CRadarGump() override;

    // Builds the view around the player and turns it into the frame; the dot shows white.
    void Render();
    // A render asked for by the world (light, blocks, placements): made once, before the next
    // frame is drawn, however many came in this frame.
    void RequestRender() { m_renderPending = true; }
    bool RenderPending() const { return m_renderPending; }
    void BlinkPlayerDot();

    void Update() override;
    void Draw(const ClipRect& clip) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;

    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsRadarGump() const override { return true; }

    std::int32_t ViewWidth() const { return m_viewWidth; }
    std::int32_t ViewHeight() const { return m_viewHeight; }
    // The unturned view, row by row, and the highest z drawn per cell (z + 128).
    const std::vector<std::uint16_t>& View() const { return m_view; }
    const std::vector<std::uint8_t>& Heights() const { return m_heights; }
    std::uint16_t Placeholder() const { return m_placeholder; }
    std::uint32_t RenderCount() const { return m_renderCount; }

    RadarColors m_colors;
    RadarDot m_dot;
    std::uint32_t m_lastRenderTick = 0;
    bool m_buttonDown = false, m_held = false;
    std::uint32_t m_pressTick = 0;
    std::int32_t m_clickState = 0;

private:
    void PaintCell(std::int32_t vx, std::int32_t vy, std::int32_t z, std::uint16_t colour, std::int32_t light,
                   bool use565);

    std::int32_t m_viewWidth = 0, m_viewHeight = 0;
    std::uint16_t m_placeholder = kRadarPlaceholder555;
    std::vector<std::uint16_t> m_view;
    std::vector<std::uint8_t> m_heights;
    std::vector<std::uint16_t> m_frameArt;  // the frame art as drawn, before the view goes in
    bool m_renderPending = false;
    std::uint32_t m_renderCount = 0;
};

// The open radar, or null.
CRadarGump* PlayerRadar();

// Fills the radar's slot of the factory table and the gump manager's dot hook.
void RegisterRadarGump();
