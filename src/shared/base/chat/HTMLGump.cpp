// The framed messenger window.
#include "shared/base/chat/HTMLGump.h"

#include <algorithm>

#include "platform/Clock.h"

#include "shared/base/chat/ChatGump.h"
#include "shared/base/chat/ChatWindow.h"
#include "shared/base/chat/MessengerStore.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/HTMLBox.h"
#include "shared/base/ui/MouseManager.h"

namespace {

constexpr std::int32_t kFrameArt = 2600, kCornerArt = 2602, kBoxEdgeArt = 2700;
constexpr std::int32_t kUnreadIconArt = 4000, kIconArt = 4001;
// Limits for the resize frame only. Relayout applies the window's own minimum afterwards, so with
// the defaults a request for 93 x 98 still gives 320 x 160.
constexpr std::int32_t kMinResizeWidth = 93, kMinResizeHeight = 98;
// A window image past this is refused: the size may come from a saved desktop.
constexpr std::int32_t kMaxSide = 4096;
// Labels end at kLabelRight and their values or boxes begin there. RenderFrame and LayoutChildren
// both step by kRowStep, which keeps the boxes level with their labels.
constexpr std::int32_t kLabelRight = 120, kRowStep = 23, kTitleY = 16;
constexpr std::uint32_t kTitleStyle = 20, kHeaderStyle = 0, kRowStyle = 4;
constexpr std::uint16_t kTextColour = 0x7FFF;
constexpr std::int32_t kRestoreSound = 81;

struct KindArt {
    std::int32_t up, down, hover;
};
// Kinds 0..14; the words on 3..13 are part of their art.
constexpr KindArt kKindArt[kHTMLGumpButtonKinds] = {
    {2703, 2703, 0},    {2710, 2711, 0},    {2708, 2709, 0},    {4023, 4025, 4024}, {4020, 4022, 4021},
    {4014, 4016, 4015}, {4029, 4031, 4030}, {4014, 4016, 4015}, {4017, 4019, 4018}, {4002, 4004, 4003},
    {4005, 4007, 4006}, {4026, 4028, 4027}, {4011, 4013, 4012}, {4008, 4010, 4009}, {211, 210, 0},
};

MessengerUnreadCountFn g_unreadCount = CountUnreadMessengerMessages;

struct ArtSize {
    std::int32_t w = 0, h = 0;
};
// The size starts at 0 x 0, so a side that the art lookup leaves unset counts as 0.
ArtSize SizeOf(std::int32_t art) {
    ArtSize size;
    GetGumpArtSize(art, size.w, size.h);
    return size;
}

// Null when the button has no parent or its parent is another sort of gump, so callers test the
// answer before using it.
HTMLGump* WindowOf(CButtonGump& button) {
    return dynamic_cast<HTMLGump*>(button.m_parent);
}

std::int32_t WidthOf(const std::u16string& text) {
    return UnicodeStringWidth(text.c_str());
}

}  // namespace

MessengerUnreadCountFn& MessengerUnreadCountHook() {
    return g_unreadCount;
}

std::int32_t MessengerUnreadCount() {
    return g_unreadCount != nullptr ? g_unreadCount() : 0;
}

// Setting and restoring are paired by scope, so an object must live until the last measuring or
// drawing in its style. Nested objects end in reverse order, which hands back the outer style.
MessengerTextStyle::MessengerTextStyle(std::uint32_t style) {
    UnicodeSetStyle(style);
}

MessengerTextStyle::~MessengerTextStyle() {
    UnicodeRestoreStyle();
}

// The cut is at 255 units, one below kTextUnits: a text of 300 units keeps its first 255, and a
// shorter one is copied whole.
std::u16string HTMLGumpText(std::u16string_view text) {
    return std::u16string(text.substr(0, HTMLGump::kTextUnits - 1));
}

// Placements 1 to 9 share the bottom row, whose top is H - T: 1 is the left end, 2 the middle and
// 5 the right end, 3 and 4 fill a row of four, and 6 to 9 fill a row of six. Another placement
// leaves the choice to the kind. The spacing assumes that the buttons of a row are equally wide.
ButtonPlace HTMLGumpButtonPlace(std::int32_t kind, std::int32_t placement, std::int32_t W, std::int32_t H,
                                std::int32_t w, std::int32_t h, std::int32_t B, std::int32_t T,
                                std::int32_t closeWidth) {
    // D5 is the width left over by six buttons, D3 by four, after the corners and 5 units at each
    // end; it is shared out as five or three gaps. With W 400, B 20 and w 40, D3 is 190 and a gap
    // is 63, so placements 1, 3, 4 and 5 start at 25, 128, 232 and 335. D5 is 110 with gaps of 22,
    // so 6 to 9 start at 87, 149, 211 and 273.
    const std::int32_t D5 = W - 2 * B - 6 * w - 10, D3 = W - 2 * B - 4 * w - 10;
    const std::int32_t bottom = H - T;
    ButtonPlace p;
    switch (placement) {
        case 1:
            p = {B + 5, bottom};
            break;
        case 2:
            p = {(W - w) / 2, bottom};
            break;
        case 3:
            p = {D3 / 3 + w + B + 5, bottom};
            break;
        case 4:
            p = {W - 2 * w - D3 / 3 - B - 5, bottom};
            break;
        case 5:
            p = {W - w - B - 5, bottom};
            break;
        case 6:
            p = {D5 / 5 + w + B + 5, bottom};
            break;
        case 7:
            p = {2 * D5 / 5 + 2 * w + B + 5, bottom};
            break;
        case 8:
            p = {3 * D5 / 5 + 3 * w + B + 5, bottom};
            break;
        case 9:
            p = {4 * D5 / 5 + 4 * w + B + 5, bottom};
            break;
        default:
            // The resize handle sits in the bottom right corner and the close button beside the
            // top right corner art. Minimise stands directly to the left of close: with W 400, B
            // 20 and both 16 wide, close is at 364 and minimise at 348. Without a close button
            // closeWidth is 0 and minimise takes its place.
            if (kind == 0)
                p = {W - w, H - h};
            else if (kind == 1)
                p = {W - w - B - closeWidth, 12};
            else if (kind == 2)
                p = {W - w - B, 12};
            else
                p = {(W - w) / 2, bottom};
            break;
    }
    // In a window too small for its row the formulas can go below zero: W 60, w 40 and B 20 put
    // placement 5 at -5, which becomes 0.
    p.x = std::max(p.x, 0);
    p.y = std::max(p.y, 0);
    return p;
}

HTMLGump::HTMLGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : CControlGump(x, y, nullptr, nullptr, 2, std::clamp(width, 1, kMaxSide),
                   std::clamp(height, 1, kMaxSide)) {
    m_debugName = "HTMLGump";
    m_pitch = m_width;
    RenderIcon(kIconArt);
}

HTMLGump::~HTMLGump() = default;

bool HTMLGump::HandleChildAnswer(std::int32_t, std::u16string_view, std::int32_t) {
    return true;
}

CButtonGump* HTMLGump::AddButton(std::int32_t kind, std::int32_t placement) {
    if (kind < 0 || kind >= kHTMLGumpButtonKinds) return nullptr;
    const auto k = static_cast<std::size_t>(kind);
    // A repeated call keeps the first button and its first placement; the new placement is
    // ignored.
    if (m_buttons[k] != nullptr) return m_buttons[k];
    CButtonGump::Callback callback;
    switch (kind) {
        case 0:
            callback = [](CButtonGump& button) {
                if (HTMLGump* window = WindowOf(button)) window->StartResize();
            };
            break;
        case 1:
            callback = [](CButtonGump& button) {
                if (button.m_parent != nullptr) button.m_parent->Minimize();
            };
            break;
        case 2:
            callback = [](CButtonGump& button) {
                if (HTMLGump* window = WindowOf(button)) window->Close();
            };
            break;
        default:
            // The remaining kinds share one callback and let the parent act on the press. The
            // value set below, which is the kind, tells their presses apart.
            callback = [](CButtonGump& button) {
                if (button.m_parent != nullptr) button.m_parent->ForwardButtonPress();
            };
            break;
    }
    const KindArt& art = kKindArt[k];
    // The button is created at 0, 0 and gets its real place from LayoutChildren, so a layout has
    // to follow once the buttons are added.
    CButtonGump* button =
        CreateGump<CButtonGump>(this, 0, 0, 0, kind == 14 ? ButtonKind::Toggle : ButtonKind::Push, 0,
                                std::move(callback), art.up, art.down, 0);
    button->m_artHover = art.hover;
    if (kind >= 3) {
        button->m_value = kind;
        button->m_reportsValue = true;
    }
    m_buttons[k] = button;
    m_placements[k] = placement;
    return button;
}

CButtonGump* HTMLGump::Button(std::int32_t kind) const {
    if (kind < 0 || kind >= kHTMLGumpButtonKinds) return nullptr;
    return m_buttons[static_cast<std::size_t>(kind)];
}

void HTMLGump::SetTitle(std::u16string_view text) {
    m_title = HTMLGumpText(text);
}

void HTMLGump::SetHeaderText(std::u16string_view text) {
    m_headerText = HTMLGumpText(text);
}

// The order of the steps matters. The size is settled first, then the image is made to fit it,
// then RenderFrame paints it, and LayoutChildren comes last because it draws the toggle's label on
// top of that painting.
void HTMLGump::Relayout(std::int32_t width, std::int32_t height) {
    if (width > 0) m_width = width;
    if (height > 0) m_height = height;
    // The upper limit is applied after the minimum and so wins over it. With the default minimum a
    // width of 100 becomes 320 and one of 5000 becomes 4096, and the 16-bit casts below lose
    // nothing.
    m_width = std::clamp(std::max(m_width, m_minWidth), 1, kMaxSide);
    m_height = std::clamp(std::max(m_height, m_minHeight), 1, kMaxSide);
    m_pitch = m_width;
    m_frames[0] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_width),
                                               static_cast<std::uint16_t>(m_height));
    RenderFrame();
    LayoutChildren();
}

void HTMLGump::RenderFrame() {
    if (!m_frames[0]) return;
    PixelBlock& image = *m_frames[0];
    // Zero is the empty pixel: HitTest treats a point that is still 0 after the painting as
    // outside the frame. Clearing also wipes the toggle label of the last layout.
    std::fill(image.pixels.begin(), image.pixels.end(), std::uint16_t{0});
    DrawGumpArtFrame(kFrameArt, image, true);
    const SpanTarget target(plat::Surface16{m_width, m_height, m_width, image.Pixels()});
    const ClipRect clip{0, 0, m_width, m_height};
    const ArtSize corner = SizeOf(kFrameArt), right = SizeOf(kCornerArt);
    if (!m_title.empty()) {
        // The style is in force before WidthOf runs, so a centred title is measured in the same
        // style it is drawn in. It ends with this block, before the next style is set.
        const MessengerTextStyle style(kTitleStyle);
        const std::int32_t x = m_titleCentred ? (m_width - WidthOf(m_title)) / 2 : corner.w + 2;
        UnicodeDrawString(target, m_title.c_str(), x, kTitleY, kTextColour, clip);
    }
    if (!m_headerText.empty()) {
        const MessengerTextStyle style(kHeaderStyle);
        const std::int32_t x = corner.w / 2;
        UnicodeDrawStringWrap(target, std::max(m_width - 2 * x, 1), m_headerText.c_str(), x, right.h + 2,
                              kTextColour, clip, false);
    }
    const MessengerTextStyle style(kRowStyle);
    // The rows start at the same height as the boxes in LayoutChildren, the corner art's height
    // plus 5. Change both together.
    std::int32_t y = right.h + 5;
    const struct {
        bool shown;
        const char16_t* label;
        const std::u16string& value;
    } rows[] = {{m_showTo, u"TO: ", m_toValue},
                {m_showFrom, u"FROM: ", m_fromValue},
                {m_showDate, u"DATE: ", m_dateValue},
                {m_showSubject, u"SUBJECT: ", m_subjectValue}};
    for (const auto& row : rows) {
        if (!row.shown) continue;
        // Labels are aligned to the right: one 40 wide starts at 80 and ends where its value
        // begins.
        UnicodeDrawString(target, row.label, kLabelRight - UnicodeStringWidth(row.label), y, kTextColour,
                          clip);
        UnicodeDrawString(target, row.value.c_str(), kLabelRight, y, kTextColour, clip);
        // Only a shown row takes up height, so with just TO and SUBJECT shown the subject stands
        // 23 below the first row.
        y += kRowStep;
    }
}

// Places the buttons, then works down the header rows to the area left for the list or body. It
// reads the flags that RenderFrame draws by, so a change to a shown row needs a whole Relayout to
// keep labels and boxes together.
void HTMLGump::LayoutChildren() {
    const ArtSize corner = SizeOf(kCornerArt);
    const std::int32_t B = corner.w, T = corner.h, W = m_width, H = m_height;
    const std::int32_t E = 2 * SizeOf(kBoxEdgeArt).h + 18;
    // Taken before the loop because minimise, kind 1, is placed before close, kind 2, and needs
    // its width.
    const std::int32_t closeWidth = m_buttons[2] != nullptr ? m_buttons[2]->m_width : 0;
    for (std::int32_t kind = 0; kind < kHTMLGumpButtonKinds; ++kind) {
        CButtonGump* button = m_buttons[static_cast<std::size_t>(kind)];
        if (button == nullptr) continue;
        const ButtonPlace p = HTMLGumpButtonPlace(kind, m_placements[static_cast<std::size_t>(kind)], W, H,
                                                  button->m_width, button->m_height, B, T, closeWidth);
        button->m_x = p.x;
        button->m_y = p.y;
    }
    std::int32_t y = T + 5;
    const std::int32_t boxWidth = W - B / 2 - kLabelRight;
    if (m_toBox != nullptr) m_toBox->SetBounds(kLabelRight, y, boxWidth, E);
    // The To box was set before this step because TO is the first row; the subject box comes after
    // however many of the first three rows are shown.
    y += kRowStep * ((m_showTo ? 1 : 0) + (m_showFrom ? 1 : 0) + (m_showDate ? 1 : 0));
    if (m_subjectBox != nullptr) m_subjectBox->SetBounds(kLabelRight, y, boxWidth, E);
    if (m_showSubject) y += kRowStep;
    // The area ends 5 above the bottom row of buttons. With H 300, T 30 and two header rows, y is
    // 81 and the height 184, so a list ends at 265 while the buttons start at 270.
    const std::int32_t left = B / 2, areaWidth = W - B, areaHeight = H - T - 5 - y;
    // One child fills the area: the address list goes before the message list, and the body box is
    // laid out only when there is neither.
    if (CGump* list = m_addressList != nullptr ? m_addressList : m_messageList) {
        list->m_x = left;
        list->m_y = y;
        list->Resize(areaWidth, areaHeight, 0);
    } else if (m_bodyBox != nullptr) {
        if (m_singleLineBody)
            m_bodyBox->SetBounds(left, y + 31, areaWidth, E);
        else
            m_bodyBox->SetBounds(left, y + 4, areaWidth, H - y - T - 5);
    }
    CButtonGump* toggle = m_buttons[static_cast<std::size_t>(HTMLGumpButtonKind::Toggle)];
    // The label is painted into the window's image and is no child of its own. It needs the
    // toggle's new place, so it comes after the button loop.
    if (!m_toggleLabel.empty() && toggle != nullptr && m_frames[0]) {
        PixelBlock& image = *m_frames[0];
        const SpanTarget target(plat::Surface16{m_width, m_height, m_width, image.Pixels()});
        const MessengerTextStyle style(kRowStyle);
        UnicodeDrawString(target, m_toggleLabel.c_str(), toggle->m_x + toggle->m_width + 5, toggle->m_y,
                          ChatColour(Config().chatColorInput), ClipRect{0, 0, m_width, m_height});
    }
}

void HTMLGump::RenderIcon(std::int32_t art) {
    const ArtSize icon = SizeOf(art);
    // Draw compares this with the art it wants and renders the icon again only when they differ.
    m_iconArt = art;
    m_minimizedWidth = std::max(icon.w, 0);
    m_minimizedHeight = std::max(icon.h, 0);
    m_frames[1] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(m_minimizedWidth),
                                               static_cast<std::uint16_t>(m_minimizedHeight));
    TileGumpArt(art, *m_frames[1]);
}

void HTMLGump::StartResize() {
    OpenWindowResizeFrame(*this, kMinResizeWidth, kMinResizeHeight, m_alive);
}

void HTMLGump::Close() {
    DeleteGump(this);
}

CGump* HTMLGump::GetGumpAt(std::int32_t x, std::int32_t y, CGump* excluded) {
    // The icon has no parts: every point of it is the window's.
    if (m_minimized != 0) return HitTest(x, y) ? this : nullptr;
    return CControlGump::GetGumpAt(x, y, excluded);
}

bool HTMLGump::HitTest(std::int32_t x, std::int32_t y) {
    if (m_minimized != 0) return MinimisedPictureHit(*this, x, y);
    // Children are tried first, at coordinates relative to each, so one that lies over an empty
    // part of the frame or beyond its edge still counts as a hit.
    for (CGump* child = m_firstChild; child != nullptr; child = child->m_next) {
        if (!child->m_visible) continue;
        if (child->HitTest(x - child->m_x, y - child->m_y)) return true;
    }
    const PixelBlock* image = m_frames[0].get();
    if (image == nullptr || x < 0 || y < 0 || x >= m_width || y >= m_height) return false;
    const std::size_t at =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
    // The image is one row after another, m_width pixels each: in a window 320 wide the point 5, 2
    // is pixel 645. An empty pixel is a miss, so the frame is hit only where something is painted.
    return at < image->pixels.size() && image->pixels[at] != 0;
}

void HTMLGump::Draw(const ClipRect& clip) {
    if (!m_visible) return;
    UpdateButtonStates();
    if (m_minimized != 0) {
        // The count is asked for at each draw of the icon, so new or read mail shows at the next
        // draw without any notice to this window.
        const std::int32_t art = MessengerUnreadCount() > 0 ? kUnreadIconArt : kIconArt;
        if (art != m_iconArt || !m_frames[1]) RenderIcon(art);
        DrawMinimisedPicture(*this, clip);
        return;
    }
    m_currentFrame = 0;
    CControlGump::Draw(clip);
}

// A press on the icon moves m_clickState from 0 to 1 and a second one from 1 to 2; the release
// after that restores the window. HandleMouseTick takes a lone first press back to 0 once the
// double-click time is over.
void HTMLGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    BringToFront(true);
    m_anchorX = x;
    m_anchorY = y;
    m_dragging = true;
    if (m_minimized != 0) {
        if (m_clickState == 1) {
            m_clickState = 2;
        } else {
            m_clickState = 1;
            m_firstClickTick = plat::tickMs();
        }
    }
    BringCompanionsToFront();
}

void HTMLGump::HandleMouseTick() {
    // With a double-click time of 500 and a press at 1000, a tick at 1500 still waits and one at
    // 1501 ends the wait. State 2 is left alone, so a second press made in time counts however
    // late its release comes.
    if (m_clickState != 1 || plat::tickMs() - m_firstClickTick <= MouseManager::GetDoubleClickTime()) return;
    m_clickState = 0;
    // The button is still down after the double-click time, so this is a drag, and the release
    // must not count as a click.
    if (m_dragging) m_dragStarted = true;
}

// The window moves by the distance from the pressed point: a press at 10, 12 dragged to 15, 12
// moves it by 5, 0.
void HTMLGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    // Only a window with a resize handle moves: the dialogs stay where they were put.
    if (m_dragging && m_buttons[0] != nullptr) Move(x - m_anchorX, y - m_anchorY, true);
}

void HTMLGump::HandleLButtonUp(std::int32_t, std::int32_t) {
    m_dragging = false;
    // The drag is tested before the double click, so letting go of a dragged icon clears the click
    // state and leaves the window minimised.
    if (m_dragStarted) {
        m_dragStarted = false;
        m_clickState = 0;
    } else if (m_clickState == 2 && m_minimized != 0) {
        m_clickState = 0;
        Restore();
        SoundManager::PlaySound(kRestoreSound, 0, 0, false, 0, true);
        // The stored icon goes back to the plain one; the next minimised draw picks the art anew
        // from the unread count.
        RenderIcon(kIconArt);
    }
    MouseManager::ReleaseCaptureOf(this);
}

void HTMLGump::HandleKey(std::int32_t key) {
    // Keys reach only the body box; a window without one ignores them.
    if (m_bodyBox != nullptr) m_bodyBox->HandleKey(key);
}
