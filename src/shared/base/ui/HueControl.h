// CHueControlGump: a palette of hue swatches (the colour choices of a new character), values
// counted from 0; the user adds 1 before sending one as a hue.
#pragma once

#include <array>
#include <cstdint>
#include <random>

#include "shared/base/ui/CGump.h"

// The generator of the palettes that start on a random swatch; tests seed it.
std::minstd_rand& HueControlRandom();

class CHueControlGump : public CGump {
public:
    static constexpr std::int32_t kMaxCells = 100;

    // Kinds: 0 skin (8 x 8), 1 and 2 hair (8 x 6), 3 to 5 clothes (50 x 20); any other is 0.
    CHueControlGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                    std::int32_t kind, CGump* listener, std::int32_t backgroundArt, bool randomStart);

    void Redraw();
    // Selects the swatch under (x, y), clamped to the grid.
    void PickAt(std::int32_t x, std::int32_t y);
    std::int32_t HueAt(std::int32_t row, std::int32_t column) const;

    void Draw(const ClipRect& clip) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsHueGump() const override { return true; }

    CGump* m_listener = nullptr;  // not owned
    std::int32_t m_kind = 0;
    std::int32_t m_rows = 8, m_columns = 8;
    std::int32_t m_cellWidth = 1, m_cellHeight = 1;
    std::int32_t m_gridWidth = 0, m_gridHeight = 0;
    std::int32_t m_offsetX = 0, m_offsetY = 0;
    std::int32_t m_selectedRow = 0, m_selectedColumn = 0;
    std::int32_t m_selectedHue = 0;
    std::int32_t m_backgroundArt = 0;

private:
    std::array<std::array<std::int32_t, kMaxCells>, kMaxCells> m_hues{};
};
