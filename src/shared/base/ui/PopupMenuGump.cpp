// PopupMenuGump: lines drawn in font 1 on a dark box; the line under the pointer is lit.
#include "shared/base/ui/PopupMenuGump.h"

#include <algorithm>
#include <utility>

#include "shared/base/render/FontManager.h"
#include "shared/base/render/SpanTarget.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/MouseManager.h"

namespace {
constexpr std::int32_t kFont = 1;
constexpr std::int32_t kPadding = 8;
constexpr std::int32_t kEscapeKey = 27;
constexpr std::uint16_t kBoxColour = 1;  // the darkest colour that is not transparent
constexpr std::uint16_t kLitColour = 0x2108;
constexpr std::uint16_t kTextHue = 0;
constexpr std::uint16_t kGreyedHue = 995;
}  // namespace

PopupMenuGump::PopupMenuGump(std::int32_t x, std::int32_t y, std::vector<PopupMenuItem> items, Answer answer)
    : CGump(x, y, nullptr, nullptr, 1, 0, 0), m_items(std::move(items)), m_answer(std::move(answer)) {
    m_debugName = "popup menu gump";
    std::int32_t width = kMinWidth;
    for (const PopupMenuItem& item : m_items) {
        std::int32_t textWidth = 0, height = 0, baseline = 0;
        if (FontManager::CalcInfo(kFont, item.text.c_str(), textWidth, height, baseline))
            width = std::max(width, textWidth + 2 * kPadding);
    }
    m_width = std::min(width, 640);
    m_height = std::max<std::int32_t>(static_cast<std::int32_t>(m_items.size()), 1) * kRowHeight;
    Render();
}

PopupMenuGump::~PopupMenuGump() {
    // Closed by anyone else (the manager's shutdown, a close of all windows): dismissed.
    if (Answer answer = std::exchange(m_answer, nullptr)) answer(0);
}

std::int32_t PopupMenuGump::RowAt(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return -1;
    const std::int32_t row = y / kRowHeight;
    return row < static_cast<std::int32_t>(m_items.size()) ? row : -1;
}

void PopupMenuGump::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    const std::int32_t row = RowAt(x, y);
    if (row < 0) {
        AnswerAndClose(0);
        return;
    }
    const PopupMenuItem& item = m_items[static_cast<std::size_t>(row)];
    if (!item.greyed) AnswerAndClose(item.id);  // a greyed line keeps the menu open
}

void PopupMenuGump::HandleMouseMove(std::int32_t x, std::int32_t y) {
    std::int32_t row = RowAt(x, y);
    if (row >= 0 && m_items[static_cast<std::size_t>(row)].greyed) row = -1;
    if (row == m_highlighted) return;
    m_highlighted = row;
    Render();
}

void PopupMenuGump::HandleKey(std::int32_t code) {
    if (code == kEscapeKey) AnswerAndClose(0);
}

void PopupMenuGump::Render() {
    m_pitch = m_width;
    m_frames.resize(1);
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    std::vector<std::uint16_t>& pixels = m_frames[0]->pixels;
    std::fill(pixels.begin(), pixels.end(), kBoxColour);
    if (m_highlighted >= 0) {
        const auto from = static_cast<std::size_t>(m_highlighted * kRowHeight * m_width);
        const auto count = static_cast<std::size_t>(kRowHeight * m_width);
        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(from), std::min(count, pixels.size() - from),
                    kLitColour);
    }
    SpanTarget target(plat::Surface16{m_width, m_height, m_width, m_frames[0]->Pixels()});
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        std::int32_t width = 0, height = 0, baseline = 0;
        if (!FontManager::CalcInfo(kFont, m_items[i].text.c_str(), width, height, baseline)) continue;
        const std::int32_t top = static_cast<std::int32_t>(i) * kRowHeight + (kRowHeight - height) / 2;
        FontManager::DrawString(kPadding, top + baseline, kFont, m_items[i].greyed ? kGreyedHue : kTextHue,
                                m_items[i].text.c_str(), target, target.Bounds());
    }
}

void PopupMenuGump::AnswerAndClose(std::int32_t id) {
    Answer answer = std::exchange(m_answer, nullptr);
    DeleteGump(this);
    if (answer) answer(id);
}

PopupMenuGump* OpenPopupMenu(std::vector<PopupMenuItem> items, PopupMenuGump::Answer answer) {
    std::int32_t x = 0, y = 0;
    MouseManager::GetMousePos(x, y);
    auto* menu = CreateGump<PopupMenuGump>(nullptr, x, y, std::move(items), std::move(answer));
    // Kept whole on the window, as far as it fits.
    menu->m_x = std::max(0, std::min(menu->m_x, CGumpManager::WindowWidth() - menu->m_width));
    menu->m_y = std::max(0, std::min(menu->m_y, CGumpManager::WindowHeight() - menu->m_height));
    return menu;
}
