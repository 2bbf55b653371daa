// CHelpTextGump: borders, bar and text box placed inside the popup's size; the drag with the
// sticky place; the language check of object help texts.
#include "shared/base/ui/CHelpTextGump.h"

#include <algorithm>

#include "shared/base/foundation/UnicodeFunctions.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/Directives.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/ChatControls.h"
#include "shared/base/ui/ChatScrollBar.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"

namespace {

// Builds a popup from borders, a scroll bar and a text box laid out from the sizes of the art,
// then moves it by dragging and scrolls its text. Bar events arrive through ScrollStep and
// ScrollTo, which pass them on to the text box. The last dragged place is static, so it outlives
// the popup and can place the next one. A separate run-once check sets the default for object help
// texts from the language.
constexpr std::int32_t kScrollBarArt = 252;

struct ArtSize {
    std::int32_t width = 0, height = 0;
};
ArtSize SizeOf(std::int32_t art) {
    ArtSize size;
    GetGumpArtSize(art, size.width, size.height);
    return size;
}

bool g_languageChecked = false;

}  // namespace

CHelpTextGump::CHelpTextGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             std::u16string_view text)
    : CControlGump(x, y, nullptr, nullptr, 1, 0, 0) {
    m_debugName = "CHelpTextGump";
    const std::int32_t h = SizeOf(kHelpBorderAcrossArt).height, v = SizeOf(kHelpBorderDownArt).width,
                       s = SizeOf(kScrollBarArt).width;
    // No border, bar or text box may get a negative size.
    width = std::clamp(width, 2 * v + s + 1, 0xFFFF);
    // With a top border 5 high, the least height is 11, leaving the text box 11 - 2 * 5 = 1 pixel.
    // The upper bound is the largest size the 16-bit casts for PixelBlock below can hold.
    height = std::clamp(height, 2 * h + 1, 0xFFFF);
    m_width = width;
    m_height = height;
    m_pitch = width;
    m_frames[0] =
        std::make_unique<PixelBlock>(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));

    m_textBox = std::make_unique<ChatTextBox>(this).release();
    m_scrollBar = CreateChatScrollBar(this);
    m_borders[0] = std::make_unique<ChatBorder>(this, kHelpBorderAcrossArt, true, 0, 0, width).release();
    m_borders[1] =
        std::make_unique<ChatBorder>(this, kHelpBorderAcrossArt, true, 0, height - h, width).release();
    // The side borders start below the top one and stop above the bottom one, so the corners
    // belong to the across borders.
    m_borders[2] =
        std::make_unique<ChatBorder>(this, kHelpBorderDownArt, false, 0, h, height - 2 * h).release();
    m_borders[3] =
        std::make_unique<ChatBorder>(this, kHelpBorderDownArt, false, width - v, h, height - 2 * h).release();
    m_scrollBar->SetGeometry(v, h, height - 2 * h);
    {
        // The popup's text is in its own font.
        const ChatFontSwitch own;
        m_textBox->SetGeometry(v + s, h, width - 2 * v - s, height - 2 * h);
        m_textBox->AddText(text, static_cast<std::uint16_t>(Config().popupHelpTextColor & 0xFFFF));
        m_textBox->SetScrollPos(0);
    }
    m_scrollBar->SetPosition(0, 1);

    AddTo(nullptr);
    CGumpManager::helpTextGump = this;
    // The remembered place replaces the caller's x and y only when the setting is on and a drag
    // has already happened in this run.
    if (Config().popupHelpSticky && stickyPlace) {
        m_x = stickyPlace->x;
        m_y = stickyPlace->y;
    }
}

CHelpTextGump::~CHelpTextGump() {
    // A newer popup may have taken the manager's pointer by now, so it is cleared only while it
    // still names this one.
    if (CGumpManager::helpTextGump == this) CGumpManager::helpTextGump = nullptr;
}

void CHelpTextGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_dragging = true;
    m_dragAnchorX = x;
    m_dragAnchorY = y;
}

void CHelpTextGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (!m_dragging) return;
    // The press point is the anchor: pressed at (10, 5) and dragged to (110, 45), the popup is
    // asked to move to (100, 40).
    Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
    stickyPlace = HelpPlace{m_x, m_y};
}

void CHelpTextGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_dragging = false;
    MouseManager::ReleaseCaptureOf(this);
}

void CHelpTextGump::ScrollStep(std::int32_t direction, OptScrollBar&) {
    const ChatFontSwitch own;
    m_textBox->ScrollLine(direction != 0);
    // A range of at least 1 is passed to the bar, even when the text has nothing to scroll.
    m_scrollBar->SetPosition(m_textBox->m_scroll, std::max(m_textBox->ScrollRange(), 1));
}

void CHelpTextGump::ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar&) {
    const ChatFontSwitch own;
    m_textBox->ScrollTo(position, range);
}

void CheckLanguageForHelpText() {
    if (g_languageChecked) return;
    // Set before the directive test, so a run that returns early there also counts as checked.
    g_languageChecked = true;
    LanguageManager::startup();
    if (DirectiveWasGiven("PopupHelpEnabled")) return;
    const char* name = LanguageManager::getLanguageName();
    // An unknown language (null name) counts as not English and turns the help texts on.
    Config().popupHelpEnabled = !(name != nullptr && EqualsNoCase(name, "english"));
}

void ForgetHelpTextLanguageCheck() {
    g_languageChecked = false;
}
