// ToolTipGump: the small framed box of wide text shown while the pointer rests on a gump with
// a tooltip. It is about twice as wide as high, goes on a right click and as soon as the
// pointer leaves it.
#pragma once

#include <cstdint>

#include "shared/base/ui/CGump.h"

class ToolTipGump final : public CGump {
public:
    static constexpr std::int32_t kFirstArt = 3000;
    static constexpr const char* kWrongArtText = "Gump Tooltip art is wrong size!";
    static constexpr const char* kWrongArtTitle = "ToolTipGump::ToolTipGump:";

    // Builds the box at (x, y); the caller links it.
    ToolTipGump(std::int32_t x, std::int32_t y, const char16_t* text);

    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsToolTipGump() const override { return true; }
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMoveAway() override;

    std::int32_t m_borderLeft = 4, m_borderTop = 4;
    std::int32_t m_textWidth = 0, m_textHeight = 0;
    std::int32_t m_textLeft = 4, m_textTop = 4;

private:
    void DrawFrame();
    void DrawText(const char16_t* text);
};

// The tooltip slot of the factory table.
void RegisterToolTipGump();
