// PopupMenuGump: lines drawn in font 1 on a dark box; the line under the pointer is lit, a
// submenu line carries an arrow, a separator is a thin rule.
#include "shared/base/ui/PopupMenuGump.h"

#include <algorithm>
#include <utility>

#include "shared/base/render/FontManager.h"
#include "shared/base/render/SpanTarget.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/MouseManager.h"

namespace {
// Builds a menu's picture once from its lines and draws it again when the lit line changes.
// Pointer moves and clicks are turned into a line by summing line heights, the same sum that sizes
// and draws the menu. A submenu is a further gump of the same class, linked both ways with the
// menu it opened from. Clicks and keys in a submenu climb those links, so the outermost menu gives
// the one answer and takes the whole chain down with it.
constexpr std::int32_t kFont = 1;
constexpr std::int32_t kPadding = 8;
constexpr std::int32_t kArrowRoom = 14;
constexpr std::int32_t kSubmenuOverlap = 2;
constexpr std::int32_t kEscapeKey = 27;
constexpr std::uint16_t kBoxColour = 1;  // the darkest colour that is not transparent
constexpr std::uint16_t kLitColour = 0x2108;
constexpr std::uint16_t kRuleColour = 0x4210;
constexpr std::uint16_t kMarkColour = 0x6318;
constexpr std::uint16_t kTextHue = 0;
constexpr std::uint16_t kGreyedHue = 995;

// Sizing, hit testing and drawing all take heights from here, so a line is hit exactly where it is
// drawn.
std::int32_t LineHeight(const PopupMenuItem& item) {
    return item.separator ? PopupMenuGump::kSeparatorHeight : PopupMenuGump::kRowHeight;
}

// The right and bottom edges are exclusive, and the rectangle is clipped to the block, so one that
// ends up empty draws nothing. Rows are found with block.width, so the block must not have a wider
// pitch.
void FillRect(PixelBlock& block, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
              std::uint16_t colour) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min<std::int32_t>(right, block.width);
    bottom = std::min<std::int32_t>(bottom, block.height);
    for (std::int32_t y = top; y < bottom; ++y)
        for (std::int32_t x = left; x < right; ++x)
            block.pixels[static_cast<std::size_t>(y) * block.width + static_cast<std::size_t>(x)] = colour;
}
}  // namespace

// Only the first mark underlines; later ones are dropped and their character kept. "&Save &&
// &Exit" gives "Save & Exit" with underlined 0. The index counts characters of the resulting text,
// not of the input.
PopupMenuLabel ParsePopupMenuLabel(const std::string& text) {
    PopupMenuLabel label;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            label.text.push_back(text[i]);
            continue;
        }
        if (i + 1 >= text.size()) break;  // a trailing "&" marks nothing
        if (text[i + 1] == '&') {
            label.text.push_back('&');
        } else if (label.underlined < 0) {
            label.underlined = static_cast<std::int32_t>(label.text.size());
            label.text.push_back(text[i + 1]);
        } else {
            label.text.push_back(text[i + 1]);
        }
        // Skips the character just handled, or the second "&" of a pair would start a mark of its
        // own.
        ++i;
    }
    return label;
}

PopupMenuGump::PopupMenuGump(std::int32_t x, std::int32_t y, std::vector<PopupMenuItem> items, Answer answer)
    : CGump(x, y, nullptr, nullptr, 1, 0, 0),
      m_items(std::move(items)),
      m_answer(std::move(answer)),
      m_top(true) {
    m_debugName = "popup menu gump";
    std::int32_t width = kMinWidth, height = 0;
    for (const PopupMenuItem& item : m_items) {
        height += LineHeight(item);
        if (item.separator) continue;
        std::int32_t textWidth = 0, textHeight = 0, baseline = 0;
        const PopupMenuLabel label = ParsePopupMenuLabel(item.text);
        // Text 100 pixels wide needs 100 + 16 = 116, or 130 with an arrow. A line that can't be
        // measured keeps its height but doesn't widen the menu.
        if (FontManager::CalcInfo(kFont, label.text.c_str(), textWidth, textHeight, baseline))
            width = std::max(width, textWidth + 2 * kPadding + (item.submenu.empty() ? 0 : kArrowRoom));
    }
    m_width = std::min(width, 640);
    // An empty menu still gets the height of one row, so its picture is never zero pixels high.
    m_height = std::max(height, kRowHeight);
    Render();
}

PopupMenuGump::~PopupMenuGump() {
    // The submenu goes first, while this menu is whole.
    if (PopupMenuGump* submenu = std::exchange(m_submenu, nullptr)) DeleteGump(submenu);
    // A submenu deleted on its own clears its owner's pointer. When the owner deletes it, that
    // pointer is already null and nothing happens here.
    if (m_owner != nullptr && m_owner->m_submenu == this) m_owner->m_submenu = nullptr;
    // Closed by anyone else (the manager's shutdown, a close of all windows): dismissed.
    if (Answer answer = std::exchange(m_answer, nullptr)) answer(0);
}

bool PopupMenuGump::HitTest(std::int32_t x, std::int32_t y) {
    if (m_visible == 0) return false;
    return m_top || (x >= 0 && y >= 0 && x < m_width && y < m_height);
}

std::int32_t PopupMenuGump::RowTop(std::int32_t row) const {
    std::int32_t top = 0;
    for (std::int32_t i = 0; i < row && i < static_cast<std::int32_t>(m_items.size()); ++i)
        top += LineHeight(m_items[static_cast<std::size_t>(i)]);
    return top;
}

// With a line, a separator and a line, y 0 to 17 gives 0, 18 to 25 gives 1 and 26 to 43 gives 2.
std::int32_t PopupMenuGump::RowAt(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return -1;
    std::int32_t top = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        top += LineHeight(m_items[i]);
        if (y < top) return static_cast<std::int32_t>(i);
    }
    // Reached when the lines together are shorter than the one-row minimum height, as in an empty
    // menu.
    return -1;
}

PopupMenuGump* PopupMenuGump::Top() {
    PopupMenuGump* menu = this;
    while (menu->m_owner != nullptr) menu = menu->m_owner;
    return menu;
}

void PopupMenuGump::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    // The next press goes to whatever lies under it: another line or a submenu.
    MouseManager::SetCapture(nullptr);
    const std::int32_t row = RowAt(x, y);
    if (row < 0) {
        // Only the top menu sees clicks outside every line.
        Top()->AnswerAndClose(0);
        return;
    }
    const PopupMenuItem& item = m_items[static_cast<std::size_t>(row)];
    if (item.separator || item.greyed) return;  // the menu stays open
    // Tested before the id is used, so an id on a submenu line is never answered.
    if (!item.submenu.empty()) {
        OpenSubmenu(row);
        return;
    }
    Top()->AnswerAndClose(item.id);
}

void PopupMenuGump::HandleMouseMove(std::int32_t x, std::int32_t y) {
    std::int32_t row = RowAt(x, y);
    if (row >= 0) {
        const PopupMenuItem& item = m_items[static_cast<std::size_t>(row)];
        // A greyed line or a separator counts as no line: it isn't lit, and passing over it leaves
        // an open submenu alone.
        if (item.greyed || item.separator) row = -1;
    }
    // Moving onto another line of this menu closes the submenu of the line left; moving off the
    // menu leaves it open, as the pointer may be on its way there.
    if (row >= 0 && row != m_submenuRow) {
        CloseSubmenu();
        if (!m_items[static_cast<std::size_t>(row)].submenu.empty()) OpenSubmenu(row);
    }
    // Moves within one line stop here, which saves redrawing the picture each time.
    if (row == m_highlighted) return;
    m_highlighted = row;
    Render();
}

// Even from a submenu this dismisses the whole chain, not just the innermost level.
void PopupMenuGump::HandleEscape() {
    Top()->AnswerAndClose(0);
}

void PopupMenuGump::HandleKey(std::int32_t code) {
    if (code == kEscapeKey) Top()->AnswerAndClose(0);
}

void PopupMenuGump::OpenSubmenu(std::int32_t row) {
    // Both tests are needed: a submenu deleted from elsewhere clears m_submenu but leaves
    // m_submenuRow set, and a click must then open it again.
    if (row == m_submenuRow && m_submenu != nullptr) return;
    CloseSubmenu();
    const PopupMenuItem& item = m_items[static_cast<std::size_t>(row)];
    // The submenu gets no answer function, since its clicks are answered through Top(). Its
    // position is relative to this menu, beside the line that opens it.
    auto* submenu =
        CreateGump<PopupMenuGump>(this, m_width - kSubmenuOverlap, RowTop(row), item.submenu, nullptr);
    // The constructor sets m_top, and a submenu that kept it would take every hit on the screen,
    // including those meant for its owner's lines.
    submenu->m_top = false;
    submenu->m_owner = this;
    m_submenu = submenu;
    m_submenuRow = row;
    // Kept on the window: to the left of this menu when there is no room on the right.
    std::int32_t sx = 0, sy = 0;
    submenu->GumpToScreenCoords(sx, sy);
    if (sx + submenu->m_width > CGumpManager::WindowWidth())
        submenu->m_x = kSubmenuOverlap - submenu->m_width;
    // With a window 480 high, a submenu 100 high at 400 moves up by 20.
    if (sy + submenu->m_height > CGumpManager::WindowHeight())
        submenu->m_y -= sy + submenu->m_height - CGumpManager::WindowHeight();
    std::int32_t top = 0, left = 0;
    submenu->GumpToScreenCoords(left, top);
    // Measured again after the move up: a submenu taller than the window is put back to start at
    // its top edge, so its first lines stay visible.
    if (top < 0) submenu->m_y -= top;
}

void PopupMenuGump::CloseSubmenu() {
    m_submenuRow = -1;
    // The pointer is cleared before the delete, so the submenu's destructor finds itself already
    // unlinked. Deeper submenus go the same way from that destructor.
    if (PopupMenuGump* submenu = std::exchange(m_submenu, nullptr)) DeleteGump(submenu);
}

void PopupMenuGump::Render() {
    m_pitch = m_width;
    m_frames.resize(1);
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    PixelBlock& block = *m_frames[0];
    std::fill(block.pixels.begin(), block.pixels.end(), kBoxColour);
    // The target writes into the block's own pixels, so text and filled rectangles land in the
    // same picture, in the order they are drawn.
    SpanTarget target(plat::Surface16{m_width, m_height, m_width, block.Pixels()});
    std::int32_t top = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const PopupMenuItem& item = m_items[i];
        const std::int32_t rowTop = top;
        top += LineHeight(item);
        if (item.separator) {
            FillRect(block, 4, rowTop + kSeparatorHeight / 2, m_width - 4, rowTop + kSeparatorHeight / 2 + 1,
                     kRuleColour);
            continue;
        }
        // Filled before the text, which it would otherwise cover.
        if (static_cast<std::int32_t>(i) == m_highlighted)
            FillRect(block, 0, rowTop, m_width, top, kLitColour);
        const PopupMenuLabel label = ParsePopupMenuLabel(item.text);
        std::int32_t width = 0, height = 0, baseline = 0;
        if (!FontManager::CalcInfo(kFont, label.text.c_str(), width, height, baseline)) continue;
        const std::int32_t textTop = rowTop + (kRowHeight - height) / 2;
        FontManager::DrawString(kPadding, textTop + baseline, kFont, item.greyed ? kGreyedHue : kTextHue,
                                label.text.c_str(), target, target.Bounds());
        if (label.underlined >= 0) {
            const std::int32_t from =
                kPadding + FontManager::GetStringWidthN(kFont, label.underlined, label.text.c_str());
            // The cast keeps characters above 127 from becoming negative codes where char is
            // signed.
            const std::int32_t charWidth = FontManager::GetCharWidth(
                kFont, static_cast<unsigned char>(label.text[static_cast<std::size_t>(label.underlined)]));
            const std::int32_t lineY = textTop + baseline + 2;
            FillRect(block, from, lineY, from + std::max(charWidth, 1), lineY + 1, kMarkColour);
        }
        if (!item.submenu.empty()) {
            // A small arrow pointing right.
            const std::int32_t ax = m_width - kPadding - 4, ay = rowTop + kRowHeight / 2;
            // Four columns, 7, 5, 3 and 1 pixels high, centred on the row's middle.
            for (std::int32_t d = 0; d < 4; ++d)
                FillRect(block, ax + d, ay - 3 + d, ax + d + 1, ay + 4 - d, kMarkColour);
        }
    }
}

// The answer is taken out first, so the destructor finds none and doesn't also answer 0. It is
// called last, from a local, because the menu is gone by then; the callback can therefore open a
// new menu.
void PopupMenuGump::AnswerAndClose(std::int32_t id) {
    Answer answer = std::exchange(m_answer, nullptr);
    DeleteGump(this);
    if (answer) answer(id);
}

PopupMenuGump* OpenPopupMenuAt(std::int32_t x, std::int32_t y, std::vector<PopupMenuItem> items,
                               PopupMenuGump::Answer answer) {
    auto* menu = CreateGump<PopupMenuGump>(nullptr, x, y, std::move(items), std::move(answer));
    // Kept whole on the window, as far as it fits.
    menu->m_x = std::max(0, std::min(menu->m_x, CGumpManager::WindowWidth() - menu->m_width));
    // Clamped after creation because the constructor works out the size. A menu larger than the
    // window lands at 0, showing its top left part.
    menu->m_y = std::max(0, std::min(menu->m_y, CGumpManager::WindowHeight() - menu->m_height));
    // Escape reaches the menu.
    CGumpManager::SetFocus(menu);
    // The menu deletes itself on answering, so the caller must not use this pointer after the
    // answer has come.
    return menu;
}

PopupMenuGump* OpenPopupMenu(std::vector<PopupMenuItem> items, PopupMenuGump::Answer answer) {
    std::int32_t x = 0, y = 0;
    MouseManager::GetMousePos(x, y);
    return OpenPopupMenuAt(x, y, std::move(items), std::move(answer));
}
