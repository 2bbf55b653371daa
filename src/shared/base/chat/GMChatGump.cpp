// The GM chat window.
#include "shared/base/chat/GMChatGump.h"

#include <algorithm>

#include "platform/Clock.h"
#include "shared/base/chat/ChatGump.h"
#include "shared/base/chat/ChatWindow.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"

namespace {
constexpr std::int32_t kHorizontalArt = 2700, kVerticalArt = 2701, kArrowArt = 252, kTrackArt = 256;
constexpr std::int32_t kMinimisedArt = 2642, kGripArt = 2703, kCloseArt = 2708, kCloseArtPressed = 2709,
                       kMinimiseArt = 2710, kMinimiseArtPressed = 2711;
// The splitter's highest place in Layout, and the smallest size the resize frame is asked to
// allow.
constexpr std::int32_t kMinSplitHeight = 90, kMinResizeWidth = 93, kMinResizeHeight = 98;

std::int32_t ArtWidth(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return w;
}
std::int32_t ArtHeight(std::int32_t art) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(art, w, h);
    return h;
}

// Created at 0, 0; Layout gives the button its real place.
CButtonGump* PushButton(CGump* parent, std::int32_t art, std::int32_t pressed,
                        CButtonGump::Callback callback) {
    return CreateGump<CButtonGump>(parent, 0, 0, 0, ButtonKind::Push, 0, std::move(callback), art, pressed,
                                   0);
}

// The box is handed over to its parent by release(), so callers keep the plain pointer and must
// not delete it. The id is what the box reports in UpdateScrollBar.
GMChatTextBox* Box(CGump* parent, std::int32_t maxLines, std::int32_t id, std::int32_t background) {
    auto* box = std::make_unique<GMChatTextBox>(parent).release();
    box->Configure(maxLines, id);
    box->m_background = background;
    return box;
}
}  // namespace

// The session is built before the body runs, so its lines can be read here. Every button, box and
// bar must exist, and the size must be set, before Layout runs, because Layout uses them all
// without a null check.
GMChatGump::GMChatGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       std::int32_t id, std::u16string_view name)
    : CControlGump(x, y, nullptr, nullptr, 2, 0, 0), m_session(id, name, {x, y, width, height}) {
    m_debugName = "GMChatGump";
    // The session announced the chat; the staff chat's lines now come to the window.
    SetCurrentGMChatWindow(this);
    m_minimizedWidth = ArtWidth(kMinimisedArt);
    m_minimizedHeight = ArtHeight(kMinimisedArt);
    // Held at 0 or more before the cast: -1 would otherwise become 65535 as an unsigned 16-bit
    // size.
    m_frames[1] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(std::max(m_minimizedWidth, 0)),
                                               static_cast<std::uint16_t>(std::max(m_minimizedHeight, 0)));
    TileGumpArt(kMinimisedArt, *m_frames[1]);
    m_minimiseButton = PushButton(this, kMinimiseArt, kMinimiseArtPressed, [](CButtonGump& button) {
        if (button.m_parent != nullptr) button.m_parent->Minimize();
    });
    m_closeButton = PushButton(this, kCloseArt, kCloseArtPressed, [](CButtonGump& button) {
        // Closing deletes the window that holds this button, so nothing may use the button after
        // this call.
        if (auto* window = dynamic_cast<GMChatGump*>(button.m_parent)) window->Close();
    });
    m_scrollBar = std::make_unique<GMChatScrollBar>(this).release();
    const auto& c = Config();
    m_title = Box(this, 1, 0, c.chatColorConferenceMenuBackground);
    m_title->m_wrap = false;
    // Id 1 marks the conversation, the one box whose scroll reports move the scroll bar.
    m_mainText = Box(this, 256, 1, c.chatColorTextBackground);
    m_input = Box(this, 12, 2, c.chatColorInputBackground);
    const std::uint16_t system = ChatColour(c.chatColorSystemMessage), input = ChatColour(c.chatColorInput);
    m_title->AddLine(u"VELMOR ONLINE GM CHAT", system, system, -1, -1, {});
    // The lines the session already holds are shown at once, in the system colour.
    for (const std::u16string& line : m_session.lines())
        m_mainText->AddLine(line, system, system, -1, -1, {});
    m_input->AddLine({}, input, input, -1, -1, {});
    // The resize frame can outlive the window, so it gets m_alive to check before it resizes
    // anything on release.
    m_resizeGrip = PushButton(this, kGripArt, kGripArt, [](CButtonGump& button) {
        if (auto* window = dynamic_cast<GMChatGump*>(button.m_parent))
            OpenWindowResizeFrame(*window, kMinResizeWidth, kMinResizeHeight, window->m_alive);
    });
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    Layout();
}

GMChatGump::~GMChatGump() {
    // Cleared first; the session's end then sends command 11.
    if (CurrentGMChatWindow() == this) SetCurrentGMChatWindow(nullptr);
}

// Places everything from the current size. The borders are deleted and built anew each time, while
// the buttons, boxes and scroll bar are kept and only moved. From the top come a border, the title
// row, a border, the conversation, the splitter, the input and the bottom border.
void GMChatGump::Layout() {
    for (ChatBorder* border : m_borders) DeleteGump(border);
    m_borders.clear();
    const std::int32_t H = ArtHeight(kHorizontalArt), V = ArtWidth(kVerticalArt);
    const std::int32_t A = ArtHeight(kArrowArt), AW = ArtWidth(kArrowArt);
    // SY is the splitter's top edge, measured from the bottom but never above 90. With a lower
    // height of 120, a window 480 high puts it at 360, and one 150 high at 90 instead of 30.
    const std::int32_t W = m_width, Ht = m_height, SY = std::max(Ht - m_lowerHeight, kMinSplitHeight);
    auto border = [this](std::int32_t art, bool horizontal, std::int32_t x, std::int32_t y,
                         std::int32_t length) {
        m_borders.push_back(std::make_unique<GMChatBorder>(this, art, horizontal, x, y, length).release());
    };
    border(kHorizontalArt, true, 0, 0, W);
    border(kHorizontalArt, true, 0, Ht - H, W);
    border(kHorizontalArt, true, V, H + A, W - 2 * V);
    border(kHorizontalArt, true, V, SY, W - 2 * V);
    border(kVerticalArt, false, 0, H, Ht - 2 * H);
    border(kVerticalArt, false, W - V, H, Ht - 2 * H);
    border(kTrackArt, false, V, H, A);
    const std::int32_t closeWidth = m_closeButton->m_width, minimiseWidth = m_minimiseButton->m_width;
    m_resizeGrip->m_x = W - m_resizeGrip->m_width - V;
    m_resizeGrip->m_y = Ht - m_resizeGrip->m_height - H;
    m_closeButton->m_x = W - closeWidth - V;
    m_closeButton->m_y = H;
    m_minimiseButton->m_x = W - minimiseWidth - closeWidth - V;
    m_minimiseButton->m_y = H;
    m_title->SetGeometry(V, H, W - 2 * V - closeWidth - minimiseWidth, A);
    // The bar and the conversation start below the top border, the title row and the second
    // border, hence 2 * H + A, and both end at the splitter.
    m_scrollBar->SetGeometry(V, 2 * H + A, SY - 2 * H - A);
    m_mainText->SetGeometry(V + AW + 2, 2 * H + A, W - 2 * V - AW - 2, SY - 2 * H - A);
    // Fills the space between the splitter and the bottom border. With H 5, SY 360 and Ht 480 it
    // starts at 365, is 110 high and ends at 475, where the border begins.
    m_input->SetGeometry(V, SY + H, W - 2 * V, Ht - 2 * H - SY);
}

void GMChatGump::AddChatLine(std::u16string_view text) {
    const std::uint16_t colour = ChatColour(Config().chatColorText);
    m_mainText->AddLine(text, colour, colour, -1, -1, {});
}

void GMChatGump::Close() {
    DeleteGump(this);
}

// The splitter argument is ignored; its place follows from the height in Layout.
void GMChatGump::Resize(std::int32_t width, std::int32_t height, std::int32_t) {
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    Layout();
}

bool GMChatGump::HandleTextEntered(const char16_t* text, CGump*) {
    // The line goes only to the session and is not added to the conversation here. A null text
    // counts as an empty line.
    m_session.TypeLine(text != nullptr ? std::u16string_view(text) : std::u16string_view());
    return true;
}

void GMChatGump::HandleKey(std::int32_t key) {
    // The window itself holds the keyboard focus, so it passes keys on to the input box.
    m_input->HandleKey(key);
}

void GMChatGump::OnLoseFocus() {
    m_input->OnLoseFocus();
}

void GMChatGump::UpdateScrollBar(std::int32_t position, std::int32_t range, std::int32_t id) {
    // The title and the input have no scroll bar, so their reports are dropped.
    if (id == 1) m_scrollBar->SetPosition(position, range);
}

void GMChatGump::ScrollStep(std::int32_t direction, OptScrollBar&) {
    m_mainText->ScrollLine(direction != 0);
}

void GMChatGump::ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar&) {
    m_mainText->ScrollTo(position, range);
}

CGump* GMChatGump::GetGumpAt(std::int32_t x, std::int32_t y, CGump* excluded) {
    return ChatStyleGumpAt(*this, x, y, excluded);
}

bool GMChatGump::HitTest(std::int32_t x, std::int32_t y) {
    return ChatStyleHitTest(*this, x, y);
}

void GMChatGump::Draw(const ClipRect& clip) {
    ChatStyleDraw(*this, clip);
}

void GMChatGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    BringToFront(true);
    m_anchorX = x;
    m_anchorY = y;
    m_buttonHeld = true;
    if (m_minimized == 0) return;
    // A second press on the picture within the double-click time restores the window.
    const std::uint32_t now = plat::tickMs();
    // Zero means no earlier press is waiting. The unsigned difference stays right when the clock
    // wraps: a press at 0xFFFFFFF0 and another at 0x10 are 32 ms apart.
    if (m_pressTime != 0 && now - m_pressTime <= MouseManager::GetDoubleClickTime()) {
        // The time is cleared so that a third press starts a new pair, and the held flag so that
        // moving the mouse after the restore does not drag the window.
        m_pressTime = 0;
        m_buttonHeld = false;
        Restore();
        return;
    }
    m_pressTime = now;
}

void GMChatGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    // The anchor stays at the point of the press, so each drag moves by the distance from it.
    if (m_buttonHeld) Move(x - m_anchorX, y - m_anchorY, true);
}

void GMChatGump::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    m_buttonHeld = false;
    const bool onTitle = x >= m_title->m_x && x < m_title->m_x + m_title->m_width && y >= m_title->m_y &&
                         y < m_title->m_y + m_title->m_height;
    // A release on the title or on the minimised picture leaves the focus as it is.
    if (m_minimized == 0 && !onTitle) FocusInput();
    MouseManager::ReleaseCaptureOf(this);
}

// The focus goes to the window, not to the box. The caret is shown last, because losing the focus
// is passed on to the input box by OnLoseFocus.
void GMChatGump::FocusInput() {
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(this);
    m_input->ShowCaret();
}

void InstallGMChatWindow() {
    MessengerDesktopHooks().gmChat = [] { return dynamic_cast<CGump*>(CurrentGMChatWindow()); };
    GetStaffChatHooks().openGMChat = [](std::int32_t id, std::u16string_view name) {
        if (auto* open = dynamic_cast<GMChatGump*>(CurrentGMChatWindow())) {
            // The open window is kept, and the id and name of the new request are not used.
            open->BringToFront(false);
            return;
        }
        // Reached when the registered window is not a GMChatGump; no second one is opened beside
        // it.
        if (CurrentGMChatWindow() != nullptr) return;
        const DesktopRecord& saved = SavedMessengerPlace(DesktopType::GMChat);
        // A saved x of -1 means no place was saved; the window then opens at 0, 0 with 640 x 480
        // and is not minimised.
        const bool placed = saved.x != -1, minimised = placed && saved.minimised != 0;
        GMChatGump* window =
            placed ? CreateGump<GMChatGump>(nullptr, saved.x, saved.y, saved.width, saved.height, id, name)
                   : CreateGump<GMChatGump>(nullptr, 0, 0, 640, 480, id, name);
        // Minimised only after it was created at its saved size, so that a restore has the open
        // size to return to.
        if (window != nullptr && minimised) window->Minimize();
    };
}
