// CTipsGump: the small scroll showing a tip of the day (with next and previous buttons and a
// "Don't show again" box) or a server notice. It moves, minimises, resizes in height and
// scrolls line by line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shared/base/gumps/ScrollWindow.h"

class CThumbGump;
class CToggleControlGump;

constexpr std::size_t kTipLinesMax = 100, kTipLineMax = 79;
constexpr std::int32_t kTipLineHeight = 14;

class CTipsGump : public CPagedScrollWindow {
public:
    // Lines past 100 are dropped and each is cut to 79 characters. A notice opens at (20, 20).
    CTipsGump(std::int32_t x, std::int32_t y, std::span<const std::string> lines, bool tip);
    // A tip window writes "ShowTips" from its box however it closes.
    ~CTipsGump() override;

    void Redraw();
    void PageAt(std::int32_t x, std::int32_t y) override;
    // Ask for the tip after or before "LastTip"; the window then goes.
    void RequestNextTip();
    void RequestPreviousTip();
    void ScrollUp();
    void ScrollDown();

    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleScroll(std::int32_t position, std::int32_t range, CGump* source) override;
    void Resize(std::int32_t width, std::int32_t height, std::int32_t ignored) override;
    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }

    std::vector<std::string> m_lines;
    std::int32_t m_firstLine = 0;
    bool m_tip = false;
    ClipRect m_text{};
    CThumbGump* m_thumb = nullptr;
    CToggleControlGump* m_dontShow = nullptr;
    std::int32_t m_redraws = 0;

private:
    void SetTextArea();
    void PlaceThumb();
    void Request(std::uint8_t direction);
};
