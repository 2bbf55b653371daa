// ChatBorder and ChatTextBox.
#include "shared/base/ui/ChatControls.h"

#include <algorithm>

#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/GumpArt.h"

namespace {

void NewFrame(CGump& gump, std::int32_t width, std::int32_t height) {
    gump.m_width = std::clamp(width, 0, 0xFFFF);
    gump.m_height = std::clamp(height, 0, 0xFFFF);
    gump.m_pitch = std::max(gump.m_width, 1);
    gump.m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(gump.m_width),
                                                    static_cast<std::uint16_t>(gump.m_height));
}

// Drags reach the window in its own coordinates.
void ForwardDrag(CGump& part, std::int32_t x, std::int32_t y) {
    if (part.m_parent != nullptr) part.m_parent->HandleMouseDrag(x + part.m_x, y + part.m_y);
}

}  // namespace

ChatBorder::ChatBorder(CGump* parent, std::int32_t art, bool horizontal, std::int32_t x, std::int32_t y,
                       std::int32_t length)
    : CControlGump(x, y, nullptr, nullptr, 1, 0, 0) {
    m_debugName = "ChatBorder";
    m_artId = art;
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    length = std::max(length, 0);
    NewFrame(*this, horizontal ? length : w, horizontal ? h : length);
    TileGumpArt(art, *m_frames[0]);
    AddTo(parent);
}

void ChatBorder::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    ForwardDrag(*this, x, y);
}

ChatTextBox::ChatTextBox(CGump* parent) : CControlGump(0, 0, nullptr, nullptr, 1, 0, 0) {
    m_debugName = "ChatTextBox";
    NewFrame(*this, 0, 0);
    AddTo(parent);
}

void ChatTextBox::SetGeometry(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    m_x = x;
    m_y = y;
    NewFrame(*this, width, height);
    Redraw();
}

void ChatTextBox::AddText(std::u16string_view text, std::uint16_t colour) {
    m_lines.push_back(Line{std::u16string(text), colour});
    Redraw();
}

std::int32_t ChatTextBox::ContentHeight() const {
    std::int32_t total = 0;
    for (const Line& line : m_lines) {
        std::int32_t w = 0, h = 0, third = 0;
        UnicodeCalcInfoWrap(line.text.c_str(), std::max(m_width, 1), w, h, third);
        total += std::max(h, kUnicodeLineHeight);
    }
    return total;
}

std::int32_t ChatTextBox::ScrollRange() const {
    return std::max(ContentHeight() - m_height, 0);
}

void ChatTextBox::ScrollTo(std::int32_t position, std::int32_t range) {
    const std::int64_t to = range > 0 ? std::int64_t{position} * ScrollRange() / range : 0;
    m_scroll = static_cast<std::int32_t>(std::clamp<std::int64_t>(to, 0, ScrollRange()));
    Redraw();
}

void ChatTextBox::ScrollLine(bool down) {
    m_scroll = std::clamp(m_scroll + (down ? kUnicodeLineHeight : -kUnicodeLineHeight), 0, ScrollRange());
    Redraw();
}

void ChatTextBox::Redraw() {
    PixelBlock& frame = *m_frames[0];
    std::fill(frame.pixels.begin(), frame.pixels.end(), std::uint16_t{0});
    if (m_width <= 0 || m_height <= 0) return;
    const SpanTarget target(plat::Surface16{m_width, m_height, m_pitch, frame.Pixels()});
    std::int32_t y = -m_scroll;
    for (const Line& line : m_lines) {
        UnicodeDrawStringWrap(target, m_width, line.text.c_str(), 0, y, line.colour, target.Bounds(), false);
        std::int32_t w = 0, h = 0, third = 0;
        UnicodeCalcInfoWrap(line.text.c_str(), m_width, w, h, third);
        y += std::max(h, kUnicodeLineHeight);
    }
}

void ChatTextBox::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    ForwardDrag(*this, x, y);
}
