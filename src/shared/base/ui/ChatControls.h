// The chat family's parts used by the framework's text windows: ChatBorder, a strip of gump art
// that passes the mouse to its window, and ChatTextBox, word-wrapped lines of wide text that
// scroll by pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/ui/CGump.h"

class ChatBorder : public CControlGump {
public:
    // Gump art `art` repeated along `length` pixels, across (horizontal) or down.
    ChatBorder(CGump* parent, std::int32_t art, bool horizontal, std::int32_t x, std::int32_t y,
               std::int32_t length);

    void HandleLButtonDown(std::int32_t x, std::int32_t y) override { ForwardLButtonDown(x, y); }
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override { ForwardLButtonUp(x, y); }
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
};

class ChatTextBox : public CControlGump {
public:
    explicit ChatTextBox(CGump* parent);

    void SetGeometry(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // One more line, wrapped to the box's width.
    void AddText(std::u16string_view text, std::uint16_t colour);
    // The top of the text at position of range (a range of 0 or less goes to the top).
    void ScrollTo(std::int32_t position, std::int32_t range);
    void ScrollLine(bool down);
    void Redraw();
    // The wrapped text's height in pixels.
    std::int32_t ContentHeight() const;
    // How far the text can scroll (at least 0).
    std::int32_t ScrollRange() const;

    void HandleLButtonDown(std::int32_t x, std::int32_t y) override { ForwardLButtonDown(x, y); }
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override { ForwardLButtonUp(x, y); }
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;

    struct Line {
        std::u16string text;
        std::uint16_t colour = 0;
    };
    std::vector<Line> m_lines;
    std::int32_t m_scroll = 0;
};
