// CPointerGump: the arrow the server shows to lead the player towards a world cell. It stands
// at the cell's place on screen, kept inside the play area, turns to the direction from the
// player to the cell, flashes every eleventh frame and tells the server when it is clicked.
#pragma once

#include <cstdint>

#include "shared/base/ui/CGump.h"

// The direction from (x1, y1) to (x2, y2) in 256 steps, a quarter turn on so that 0 is north.
std::uint8_t AngleToPoint(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);

class CPointerGump final : public CGump {
public:
    static constexpr std::int32_t kBaseArt = 4500;
    static constexpr std::int32_t kFlashHueEntry = 34;
    static constexpr std::int32_t kFlashEvery = 11;

    CPointerGump(std::int32_t worldX, std::int32_t worldY, std::int32_t kind);

    bool IsTransparent() const override { return true; }
    bool IsPointerGump() const override { return true; }
    bool IsClosable() const override { return false; }
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void Update() override;

    void Aim(std::int32_t worldX, std::int32_t worldY);
    // The art drawn last and whether it was a flash frame.
    std::int32_t ShownArt() const { return m_shownArt; }
    bool Flashed() const { return m_flashed; }

    std::int32_t m_targetX = 0, m_targetY = 0;
    std::int32_t m_kind = 0;
    std::int32_t m_flashCounter = 0;

private:
    void DrawArt(std::int32_t art, bool flash);
    std::int32_t m_shownArt = kBaseArt;
    bool m_flashed = false;
};

// The pointer's slots of the factory table.
void RegisterPointerGump();
