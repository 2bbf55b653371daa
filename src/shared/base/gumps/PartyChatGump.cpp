// The party chat window.
#include "shared/base/gumps/PartyChatGump.h"

#include <algorithm>

#include "shared/base/gumps/ResizeGump.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/ChatControls.h"
#include "shared/base/ui/ChatScrollBar.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"

namespace {
// Shows party messages in a window assembled from child gumps: four borders, a text box, a scroll
// bar and a resize grip. Layout places them from the window size and runs again after each Resize,
// while the text box keeps its lines. Scrolling goes both ways: the bar's moves reach the text
// through HandleScrollPos and HandleScrollStep, and the text's position comes back to the bar
// through UpdateScrollBar. CGumpManager::partyChatGump points at the open window from construction
// to destruction, so OpenPartyChatGump can raise it instead of making a second one.
constexpr std::int32_t kAcrossArt = 2700, kDownArt = 2701, kArrowArt = 252, kGripArt = 2703;
constexpr std::uint16_t kWhite = 0x7FFF;

struct Size {
    std::int32_t w = 0, h = 0;
};
Size ArtSize(std::int32_t art) {
    Size size;
    GetGumpArtSize(art, size.w, size.h);
    return size;
}

// The text colour of the "PartyMessageColor" hue, at its brightest.
std::uint16_t PartyColour() {
    // The setting counts hues from 1, so 34 reads HueColor(33, 31), and 0 or less means white.
    const std::int32_t hue = Config().partyMessageColor;
    const std::uint16_t colour =
        hue > 0 ? static_cast<std::uint16_t>(HueColor(hue - 1, 31) & 0x7FFF) : kWhite;
    // Colour 0 would be transparent.
    return colour != 0 ? colour : kWhite;
}

// The window is hit only on its parts, so the parts hand it the right button: a right click
// anywhere on it closes it.
class PartyChatBorder final : public ChatBorder {
public:
    using ChatBorder::ChatBorder;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override { ForwardRButtonUp(x, y); }
};

class PartyChatText final : public ChatTextBox {
public:
    using ChatTextBox::ChatTextBox;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override { ForwardRButtonUp(x, y); }
};
}  // namespace

// The bar, text and grip must all exist before Layout, which uses them without a null check. The
// title goes in last because AddMessage needs the finished text box.
CPartyChatGump::CPartyChatGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               std::u16string_view title)
    : CControlGump(x, y, nullptr, nullptr, 1, width, height) {
    m_debugName = "PartyChatGump";
    CGumpManager::partyChatGump = this;
    m_bar = CreateChatScrollBar(this);
    m_text = std::make_unique<PartyChatText>(this).release();
    m_text->Configure(kMaxLines, 0);
    m_text->m_background = 1;
    m_grip = CreateGump<CButtonGump>(
        this, 0, 0, 0, ButtonKind::Push, 0,
        [](CButtonGump& grip) {
            // The largest size reaches from the window's top left corner to the screen edge, but
            // never falls below the minimum: at x = 750 on a screen 800 wide, only 50 remain, so
            // 93 is passed.
            if (grip.m_parent == nullptr) return;
            CGump& window = *grip.m_parent;
            OpenResizeGump(window, kMinWidth, kMinHeight,
                           std::max(CGumpManager::WindowWidth() - window.m_x, kMinWidth),
                           std::max(CGumpManager::WindowHeight() - window.m_y, kMinHeight), 0);
        },
        kGripArt, kGripArt, 0);
    Layout();
    AddMessage(title);
}

CPartyChatGump::~CPartyChatGump() {
    // Cleared only if it still points here, so that a window registered later is not forgotten.
    if (CGumpManager::partyChatGump == this) CGumpManager::partyChatGump = nullptr;
}

// Borders are made for a fixed length, so they are deleted and built anew; the bar, text and grip
// are only moved, which keeps their state.
void CPartyChatGump::Layout() {
    for (ChatBorder*& border : m_borders)
        if (border != nullptr) DeleteGump(border);
    // If H = 4, V = 5 and A = 15, a window of 200 x 100 gets its text at (20, 4), 175 x 92, ending
    // where the right border starts at 195.
    const std::int32_t H = ArtSize(kAcrossArt).h, V = ArtSize(kDownArt).w, A = ArtSize(kArrowArt).w;
    m_borders[0] = std::make_unique<PartyChatBorder>(this, kAcrossArt, true, 0, 0, m_width).release();
    m_borders[1] =
        std::make_unique<PartyChatBorder>(this, kAcrossArt, true, 0, m_height - H, m_width).release();
    m_borders[2] = std::make_unique<PartyChatBorder>(this, kDownArt, false, 0, H, m_height - 2 * H).release();
    m_borders[3] =
        std::make_unique<PartyChatBorder>(this, kDownArt, false, m_width - V, H, m_height - 2 * H).release();
    m_bar->SetGeometry(V, H, m_height - 2 * H);
    m_text->SetGeometry(V + A, H, m_width - 2 * V - A, m_height - 2 * H);
    m_grip->m_x = m_width - m_grip->m_width - V;
    m_grip->m_y = m_height - m_grip->m_height - H;
    // The grip lies over the border and the text.
    m_grip->BringToFront(true);
}

void CPartyChatGump::AddMessage(std::u16string_view text) {
    const std::uint16_t colour = PartyColour();
    m_text->AddLine(text, colour, colour, -1, -1, {});
}

void CPartyChatGump::Resize(std::int32_t width, std::int32_t height, std::int32_t) {
    // A request for 50 x 400 becomes 93 x 400.
    m_width = std::max(width, kMinWidth);
    m_height = std::max(height, kMinHeight);
    Layout();
}

// The point is turned into each visible child's own coordinates; gaps between the children do not
// count as the window.
bool CPartyChatGump::HitTest(std::int32_t x, std::int32_t y) {
    for (CGump* child = m_firstChild; child != nullptr; child = child->m_next)
        if (child->m_visible && child->HitTest(x - child->m_x, y - child->m_y)) return true;
    return false;
}

void CPartyChatGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    m_drag.Press(*this, x, y);
}

void CPartyChatGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    m_drag.Drag(*this, x, y);
}

void CPartyChatGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_drag.Release();
}

void CPartyChatGump::HandleRButtonUp(std::int32_t, std::int32_t) {
    // The capture is let go before the window is deleted, so the mouse is not left captured by a
    // gump that is gone.
    MouseManager::SetCapture(nullptr);
    DeleteGump(this);
}

void CPartyChatGump::UpdateScrollBar(std::int32_t position, std::int32_t range, std::int32_t) {
    if (m_bar != nullptr) m_bar->SetPosition(position, range);
}

void CPartyChatGump::HandleScrollPos(std::int32_t position, std::int32_t range, CGump*) {
    m_text->ScrollTo(position, range);
}

void CPartyChatGump::HandleScrollStep(std::int32_t down, CGump*) {
    m_text->ScrollLine(down != 0);
}

// The OptScrollBar callbacks end in the same handlers as the gump's own scroll messages, so both
// routes move the text alike.
void CPartyChatGump::ScrollStep(std::int32_t direction, OptScrollBar& bar) {
    HandleScrollStep(direction, &bar);
}

void CPartyChatGump::ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar& bar) {
    HandleScrollPos(position, range, &bar);
}

CPartyChatGump* OpenPartyChatGump() {
    // An open window is raised even if the player has since left the party; membership matters
    // only for making a new one.
    if (auto* open = dynamic_cast<CPartyChatGump*>(CGumpManager::partyChatGump)) {
        open->BringToFront(false);
        return open;
    }
    if (!PlayerInParty()) return nullptr;
    return CreateGump<CPartyChatGump>(nullptr, 1, 1, 200, 100, u"Party Chat");
}
