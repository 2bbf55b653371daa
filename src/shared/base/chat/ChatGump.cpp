// The conference chat window.
#include "shared/base/chat/ChatGump.h"

#include <algorithm>

#include "platform/Clock.h"

#include "shared/base/chat/ChatDialog.h"
#include "shared/base/chat/ChatText.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageTranslationServer.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/ChatControls.h"
#include "shared/base/ui/ChatScrollBar.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/MouseManager.h"

namespace {
constexpr std::int32_t kMinSplitWidth = 34, kMinSplitHeight = 90;
constexpr std::int32_t kHorizontalArt = 2700, kVerticalArt = 2701, kArrowArt = 252, kTrackArt = 256;
constexpr std::int32_t kMinimisedArt = 2642, kMessageArt = 2643;
constexpr std::int32_t kGripArt = 2703, kCloseArt = 2708, kCloseArtPressed = 2709, kMinimiseArt = 2710,
                       kMinimiseArtPressed = 2711, kArrowArtPressed = 253;
constexpr std::int32_t kMinResizeWidth = 93, kMinResizeHeight = 98;
constexpr std::int32_t kMinSplitFrameWidth = 39, kMinSplitFrameHeight = 80;

// The ten command-menu entries: label and command word.
constexpr std::pair<std::int32_t, std::int32_t> kCommandTexts[ChatGump::kCommandCount] = {
    {3, 68}, {4, 71}, {5, 84}, {6, 83}, {7, 80}, {9, 72}, {10, 73}, {11, 75}, {12, 76}, {14, 85}};

struct ArtSize {
    std::int32_t w = 0, h = 0;
};
ArtSize SizeOf(std::int32_t art) {
    ArtSize size;
    GetGumpArtSize(art, size.w, size.h);
    return size;
}

std::uint16_t Colour(std::int32_t setting) {
    return ChatColour(setting);
}

// Builds the line that joins a conference: the join word, the quoted name and one closing mark.
// For Inn it ends in "Inn"$ without a password, and in "Inn" and a space with one. The mark must
// stay the last character, because AddConference rewrites it there.
std::u16string JoinLine(std::u16string_view name, bool password) {
    std::u16string line = GetChatText(ChatTexts::kJoinWord);
    line += u'"';
    line += name;
    line += u'"';
    line += password ? u' ' : u'$';
    return line;
}

void OnTranslated(void* userData, std::int32_t, const char16_t* speaker, const char16_t* translated) {
    // The window may have closed while the request was out: only the registered one is used.
    auto* window = static_cast<ChatGump*>(userData);
    // The window's destructor clears CurrentChatWindow, so a pointer to a closed window fails this
    // comparison before anything is read through it.
    if (window == nullptr || CurrentChatWindow() != window || translated == nullptr) return;
    ChatTextBox::OnTranslation(&window->MainText(), speaker, translated);
}
ChatGump* WindowOf(CButtonGump& button) {
    return dynamic_cast<ChatGump*>(button.m_parent);
}

CButtonGump* PushButton(CGump* parent, std::int32_t art, std::int32_t pressed,
                        CButtonGump::Callback callback) {
    return CreateGump<CButtonGump>(parent, 0, 0, 0, ButtonKind::Push, 0, std::move(callback), art, pressed,
                                   0);
}

CButtonGump* ArrowButton(CGump* parent, std::int32_t value) {
    CButtonGump* arrow = PushButton(parent, kArrowArt, kArrowArtPressed, [](CButtonGump& button) {
        if (button.m_parent != nullptr) button.m_parent->ForwardButtonPress();
    });
    arrow->m_value = value;
    arrow->m_reportsValue = true;
    return arrow;
}

void Place(CGump& control, std::int32_t x, std::int32_t y) {
    control.m_x = x;
    control.m_y = y;
}
}  // namespace

ChatTranslationHooks& ChatTranslation() {
    static ChatTranslationHooks hooks{
        [](const std::string& language) {
            return LanguageTranslationServer::setSourceLanguageCode(language.c_str());
        },
        [](const char16_t* speaker, const char16_t* text, TranslationCallback callback, void* userData) {
            return LanguageTranslationServer::requestTranslation(speaker, text, callback, userData, 0);
        }};
    return hooks;
}

ResizeFrameHooks& GetResizeFrameHooks() {
    static ResizeFrameHooks hooks;
    return hooks;
}

void OpenWindowResizeFrame(CGump& window, std::int32_t minWidth, std::int32_t minHeight,
                           std::weak_ptr<bool> alive) {
    ResizeFrameRequest request;
    request.window = &window;
    request.x = window.m_x;
    request.y = window.m_y;
    request.width = window.m_width;
    request.height = window.m_height;
    request.minWidth = minWidth;
    request.minHeight = minHeight;
    // The frame may reach the right and bottom edges of the area CGumpManager reports but no
    // farther, unless that falls below the minimum: at x 750 of 800, 50 is left and a minimum of
    // 93 wins.
    request.maxWidth = std::max(CGumpManager::WindowWidth() - window.m_x, minWidth);
    request.maxHeight = std::max(CGumpManager::WindowHeight() - window.m_y, minHeight);
    request.release = [&window, alive = std::move(alive)](std::int32_t width, std::int32_t height) {
        // A window closed while the frame was open is not touched.
        if (!alive.expired()) window.Resize(width, height, 0);
    };
    if (GetResizeFrameHooks().open) GetResizeFrameHooks().open(std::move(request));
}

// BlitFrame works from the window's own size, pitch and current frame, so these are set to the
// minimised picture for one call and the sizes put back. m_currentFrame is not put back.
void DrawMinimisedPicture(CGump& window, const ClipRect& clip) {
    const std::int32_t width = window.m_width, height = window.m_height, pitch = window.m_pitch;
    window.m_width = window.m_pitch = window.m_minimizedWidth;
    window.m_height = window.m_minimizedHeight;
    window.m_currentFrame = 1;
    window.BlitFrame(clip, SpanCopyNonZero);
    window.m_width = width;
    window.m_height = height;
    window.m_pitch = pitch;
}

// Frame 1 holds the picture, row after row, and a zero pixel is a hole that SpanCopyNonZero leaves
// undrawn. With a width of 50, point 3, 2 is pixel 2 * 50 + 3 = 103.
bool MinimisedPictureHit(const CGump& window, std::int32_t x, std::int32_t y) {
    const PixelBlock* picture = window.m_frames.size() > 1 ? window.m_frames[1].get() : nullptr;
    if (picture == nullptr || x < 0 || y < 0 || x >= window.m_minimizedWidth || y >= window.m_minimizedHeight)
        return false;
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(window.m_minimizedWidth) +
                           static_cast<std::size_t>(x);
    return at < picture->pixels.size() && picture->pixels[at] != 0;
}

CGump* ChatStyleGumpAt(CControlGump& window, std::int32_t x, std::int32_t y, CGump* excluded) {
    // The picture has no parts: every point of it is the window's.
    if (window.m_minimized != 0) return window.HitTest(x, y) ? &window : nullptr;
    // The base class is named outright because GetGumpAt is virtual and ChatGump's own version
    // calls this function; a plain call would go round without end.
    return window.CControlGump::GetGumpAt(x, y, excluded);
}

// The open window is hit only where a visible child is hit, each asked in its own coordinates:
// point 110 against a child at x 100 is asked as 10. Gaps between the controls are no hit.
bool ChatStyleHitTest(CGump& window, std::int32_t x, std::int32_t y) {
    if (window.m_minimized != 0) return MinimisedPictureHit(window, x, y);
    for (CGump* child = window.m_firstChild; child != nullptr; child = child->m_next) {
        if (!child->m_visible) continue;
        if (child->HitTest(x - child->m_x, y - child->m_y)) return true;
    }
    return false;
}

void ChatStyleDraw(CControlGump& window, const ClipRect& clip) {
    if (!window.m_visible) return;
    if (window.m_minimized != 0) {
        DrawMinimisedPicture(window, clip);
        return;
    }
    // A minimised drawing leaves m_currentFrame at 1, so it goes back to 0 here. Draw is named
    // with its class, as in ChatStyleGumpAt, to keep from calling ChatGump::Draw again.
    window.m_currentFrame = 0;
    window.CControlGump::Draw(clip);
}

ChatDialogHooks& GetChatDialogHooks() {
    static ChatDialogHooks hooks;
    return hooks;
}

ChatGump::ChatGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   std::u16string_view chatName)
    : CControlGump(x, y, nullptr, nullptr, 2, 0, 0), m_chatName(chatName) {
    m_debugName = "ChatGump";
    SetCurrentChatWindow(this);
    // The splitter of the saved place; a value a file cannot mean (none, or past the saved
    // size) keeps the default.
    DesktopRecord& saved = SavedChatPlace();
    // An x of -1 means that no place has been saved, which InstallChatWindow tests as well. With a
    // saved width of 640 a chatA of 200 is taken, while 0 or 640 keeps the default.
    if (saved.x != -1) {
        if (saved.chatA > 0 && saved.chatA < saved.width) m_rightWidth = saved.chatA;
        if (saved.chatB > 0 && saved.chatB < saved.height) m_lowerHeight = saved.chatB;
    }
    saved.chatA = m_rightWidth;
    saved.chatB = m_lowerHeight;
    const ArtSize picture = SizeOf(kMinimisedArt);
    m_minimizedWidth = picture.w;
    m_minimizedHeight = picture.h;
    m_frames[1] = std::make_unique<PixelBlock>(static_cast<std::uint16_t>(std::max(picture.w, 0)),
                                               static_cast<std::uint16_t>(std::max(picture.h, 0)));
    TileGumpArt(kMinimisedArt, *m_frames[1]);

    m_minimiseButton = PushButton(this, kMinimiseArt, kMinimiseArtPressed, [](CButtonGump& button) {
        if (button.m_parent != nullptr) button.m_parent->Minimize();
    });
    m_closeButton = PushButton(this, kCloseArt, kCloseArtPressed, [](CButtonGump& button) {
        if (ChatGump* window = WindowOf(button)) window->Close();
    });
    m_conferenceArrow = ArrowButton(this, 0);
    m_commandArrow = ArrowButton(this, 1);
    m_mainScrollBar = CreateChatScrollBar(this);
    m_userScrollBar = CreateChatScrollBar(this);
    // The id tells the boxes apart: 0 and 1 are the headers, 2 the main text, 3 the input and 4
    // the user list. UpdateScrollBar depends on 2 and 4.
    auto box = [this](std::int32_t maxLines, std::int32_t id, std::int32_t background) {
        auto* made = std::make_unique<ChatTextBox>(this).release();
        made->Configure(maxLines, id);
        made->m_background = background;
        return made;
    };
    const auto& settings = Config();
    m_conferenceHeader = box(1, 0, settings.chatColorConferenceMenuBackground);
    m_commandHeader = box(1, 1, settings.chatColorCommandMenuBackground);
    m_input = box(12, 3, settings.chatColorInputBackground);
    m_userList = box(3000, 4, settings.chatColorUserListBackground);
    m_userList->m_selectable = true;
    m_conferenceHeader->m_wrap = m_commandHeader->m_wrap = m_userList->m_wrap = false;
    m_userList->m_onChoose = [this](std::u16string_view name) { ClickUser(name); };
    m_mainText = box(256, 2, settings.chatColorTextBackground);

    // Entry 0 is the menu's own line for a new conference and must stay first: AddConference and
    // RemoveConference search from 1, and ChooseConference opens a dialog for it instead of using
    // its empty join line.
    m_conferences.emplace_back(GetChatText(ChatTexts::kNewConference), std::u16string());
    for (const auto& [label, word] : kCommandTexts)
        m_commands.emplace_back(GetChatText(label), GetChatText(word));

    const auto& c = Config();
    m_mainText->AddLine(GetChatText(ChatTexts::kWelcome), Colour(c.chatColorSystemMessage),
                        Colour(c.chatColorSystemMessage), -1, -1, {});
    m_input->AddLine({}, Colour(c.chatColorInput), Colour(c.chatColorInput), -1, -1, {});
    m_conferenceHeader->AddLine(GetChatText(ChatTexts::kConferenceHeader), Colour(c.chatColorMenuOption),
                                Colour(c.chatColorMenuOption), -1, -1, {});
    m_commandHeader->AddLine(GetChatText(ChatTexts::kCommandHeader), Colour(c.chatColorMenuOption),
                             Colour(c.chatColorMenuOption), -1, -1, {});
    m_resizeGrip = PushButton(this, kGripArt, kGripArt, [](CButtonGump& button) {
        if (ChatGump* window = WindowOf(button)) window->OnResizeGrip();
    });
    m_splitGrip = PushButton(this, kGripArt, kGripArt, [](CButtonGump& button) {
        if (ChatGump* window = WindowOf(button)) window->OnSplitGrip();
    });
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    // Layout follows pointers to the buttons, bars and boxes without testing them, so it comes
    // after all of them are made and the size is set.
    Layout();
}

ChatGump::~ChatGump() {
    // The menus go while the window can still be told.
    if (m_conferencePopup != nullptr) DeleteGump(m_conferencePopup);
    // Deleting a menu runs its gone callback, which writes to this window's popup member, so both
    // menus must go before the members do.
    if (m_commandPopup != nullptr) DeleteGump(m_commandPopup);
    // Its dialogs go first, as cancelled, while the window can still hear from them.
    for (CGump* child = m_firstChild; child != nullptr;) {
        CGump* next = child->m_next;
        if (dynamic_cast<ChatDialog*>(child) != nullptr) DeleteGump(child);
        child = next;
    }
    // A newer window may have registered itself since; its registration is left alone.
    if (CurrentChatWindow() == this) SetCurrentChatWindow(nullptr);
    // Tells the server the user left; outside the game there is no chat to leave.
    if (GetLoginLink().inGame && Connections::CurrentConnection()) SendChatText(u"X");
}

// m_rightWidth is the part kept when the window is resized, so the left side takes the change: 640
// - 200 gives 440. In a window 220 wide, 20 would be left and the minimum 34 is used.
std::int32_t ChatGump::GetSplitWidth() const {
    return std::max(m_width - m_rightWidth, kMinSplitWidth);
}

std::int32_t ChatGump::GetSplitHeight() const {
    return std::max(m_height - m_lowerHeight, kMinSplitHeight);
}

// Places the controls from the window size and the split point, so it must run after a change to
// either. Borders get their length when they are made and are therefore deleted and made anew; the
// other controls are kept and moved.
void ChatGump::Layout() {
    for (ChatBorder* border : m_borders) DeleteGump(border);
    m_borders.clear();
    const std::int32_t H = SizeOf(kHorizontalArt).h, V = SizeOf(kVerticalArt).w;
    const ArtSize arrow = SizeOf(kArrowArt);
    const std::int32_t A = arrow.h, AW = arrow.w;
    const std::int32_t W = m_width, Ht = m_height, SX = GetSplitWidth(), SY = GetSplitHeight();
    auto border = [this](std::int32_t art, bool horizontal, std::int32_t x, std::int32_t y,
                         std::int32_t length) {
        m_borders.push_back(std::make_unique<ChatBorder>(this, art, horizontal, x, y, length).release());
    };
    border(kHorizontalArt, true, 0, 0, W);
    border(kHorizontalArt, true, 0, Ht - H, W);
    border(kHorizontalArt, true, V, H + A, W - 2 * V);
    border(kHorizontalArt, true, V, SY, SX - V);
    border(kVerticalArt, false, 0, H, Ht - 2 * H);
    border(kVerticalArt, false, W - V, H, Ht - 2 * H);
    border(kVerticalArt, false, SX, H, Ht - 2 * H);
    border(kTrackArt, false, V, H, A);
    border(kTrackArt, false, SX + V, H, A);
    const std::int32_t closeWidth = m_closeButton->m_width, minimiseWidth = m_minimiseButton->m_width;
    Place(*m_resizeGrip, W - m_resizeGrip->m_width - V, Ht - m_resizeGrip->m_height - H);
    Place(*m_splitGrip, SX - m_splitGrip->m_width, SY - m_splitGrip->m_height);
    Place(*m_closeButton, W - closeWidth - V, H);
    Place(*m_minimiseButton, W - minimiseWidth - closeWidth - V, H);
    Place(*m_conferenceArrow, V, H);
    Place(*m_commandArrow, SX + V, H);
    m_mainScrollBar->SetGeometry(V, 2 * H + A, SY - 2 * H - A);
    m_userScrollBar->SetGeometry(SX + V, 2 * H + A, Ht - 3 * H - A);
    m_conferenceHeader->SetGeometry(V + AW, H, SX - AW - V, A);
    m_commandHeader->SetGeometry(SX + AW + V, H, W - SX - 2 * V - AW - closeWidth - minimiseWidth, A);
    m_mainText->SetGeometry(V + AW, 2 * H + A, SX - V - AW, SY - 2 * H - A);
    // The input fills the space under the split border. With H 4, SY 380 and Ht 480 it starts at
    // 384 and is 92 high, ending at 476 where the bottom border begins.
    m_input->SetGeometry(V, SY + H, SX - V, Ht - 2 * H - SY);
    m_userList->SetGeometry(SX + V + AW, 2 * H + A, W - SX - 2 * V - AW, Ht - 3 * H - A);
    m_userList->SetScrollPos(0);
    if (m_commandPopup != nullptr) m_commandPopup->m_x = SX;
}

// With splitter 0, a and b are the new window size. Otherwise they are the split point from the
// top left corner, stored as distances from the right and bottom edges: 440 in a window 640 wide
// is kept as 200. GetSplitWidth and GetSplitHeight apply the minimum later, so the stored value
// may be larger than what shows.
void ChatGump::Resize(std::int32_t a, std::int32_t b, std::int32_t splitter) {
    if (splitter == 0) {
        m_width = std::max(a, 1);
        m_height = std::max(b, 1);
    } else {
        m_rightWidth = m_width - a;
        m_lowerHeight = m_height - b;
        // The desktop keeps the splitter with the window's place.
        SavedChatPlace().chatA = m_rightWidth;
        SavedChatPlace().chatB = m_lowerHeight;
    }
    Layout();
    if (m_conferencePopup != nullptr) m_conferencePopup->FitToOwner();
    if (m_commandPopup != nullptr) m_commandPopup->FitToOwner();
}

// Arrow and header clicks both come here. A menu that is open is closed by a second press, so each
// id has at most one panel.
void ChatGump::HandleButtonPress(std::int32_t id) {
    if (id != 0 && id != 1) return;
    ChatListPanel*& popup = id == 0 ? m_conferencePopup : m_commandPopup;
    if (popup != nullptr) {
        DeleteGump(popup);
        return;
    }
    const auto& items = id == 0 ? m_conferences : m_commands;
    auto chosen = [this, id](std::u16string_view text) {
        if (id == 0) {
            ChooseConference(text);
        } else {
            for (std::size_t i = 0; i < m_commands.size(); ++i)
                if (m_commands[i].first == text) {
                    ChooseCommand(i);
                    break;
                }
        }
        // The member is read again because handling the choice may already have closed the panel.
        // The panel goes last, as text is only a view and must be used up first.
        ChatListPanel* open = id == 0 ? m_conferencePopup : m_commandPopup;
        if (open != nullptr) DeleteGump(open);
    };
    auto gone = [this, id] { (id == 0 ? m_conferencePopup : m_commandPopup) = nullptr; };
    const std::int32_t background =
        id == 0 ? Config().chatColorConferenceMenuBackground : Config().chatColorCommandMenuBackground;
    popup = std::make_unique<ChatListPanel>(this, items, background, chosen, gone).release();
    popup->m_x = id == 0 ? 0 : GetSplitWidth();
    popup->m_y = SizeOf(kHorizontalArt).h + SizeOf(kArrowArt).h;
}

void ChatGump::OnResizeGrip() {
    OpenWindowResizeFrame(*this, kMinResizeWidth, kMinResizeHeight, m_alive);
}

// The frame spans from the window's corner to just past the split point. Its largest width is 60
// less than the window's but not under the minimum: a window 93 wide gives 33, which becomes 39.
void ChatGump::OnSplitGrip() {
    ResizeFrameRequest request;
    request.window = this;
    request.x = m_x;
    request.y = m_y;
    request.width = GetSplitWidth() + 5;
    request.height = GetSplitHeight() + 4;
    request.minWidth = kMinSplitFrameWidth;
    request.minHeight = kMinSplitFrameHeight;
    request.maxWidth = std::max(m_width - 60, kMinSplitFrameWidth);
    request.maxHeight = std::max(m_height - 8, kMinSplitFrameHeight);
    request.splitter = 1;
    request.release = [this, alive = std::weak_ptr<bool>(m_alive)](std::int32_t width, std::int32_t height) {
        if (!alive.expired()) Resize(width, height, 1);
    };
    if (GetResizeFrameHooks().open) GetResizeFrameHooks().open(std::move(request));
}

ChatTextBox* ChatGump::BoxOf(const CGump* bar) const {
    if (bar == m_mainScrollBar) return m_mainText;
    if (bar == m_userScrollBar) return m_userList;
    return nullptr;
}

// The way from box to bar. ScrollTo and ScrollStep go the other way, from the bar through BoxOf to
// the box. Ids other than 2 and 4 have no bar and are ignored.
void ChatGump::UpdateScrollBar(std::int32_t position, std::int32_t range, std::int32_t id) {
    if (id == 2 && m_mainScrollBar != nullptr) m_mainScrollBar->SetPosition(position, range);
    if (id == 4 && m_userScrollBar != nullptr) m_userScrollBar->SetPosition(position, range);
}

void ChatGump::HandleScrollPos(std::int32_t position, std::int32_t range, CGump* bar) {
    if (ChatTextBox* box = BoxOf(bar)) box->ScrollTo(position, range);
}

void ChatGump::HandleScrollStep(std::int32_t down, CGump* bar) {
    if (ChatTextBox* box = BoxOf(bar)) box->ScrollLine(down != 0);
}

void ChatGump::ScrollStep(std::int32_t direction, OptScrollBar& bar) {
    HandleScrollStep(direction, &bar);
}

void ChatGump::ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar& bar) {
    HandleScrollPos(position, range, &bar);
}

CGump* ChatGump::GetGumpAt(std::int32_t x, std::int32_t y, CGump* excluded) {
    return ChatStyleGumpAt(*this, x, y, excluded);
}

bool ChatGump::HitTest(std::int32_t x, std::int32_t y) {
    return ChatStyleHitTest(*this, x, y);
}

void ChatGump::Draw(const ClipRect& clip) {
    ChatStyleDraw(*this, clip);
}

// Clicks count only on the minimised picture. m_clickState is 0 at rest, 1 after a first press and
// 2 after a second, and the release of the second restores the window. The anchor is kept in
// either form for HandleMouseDrag.
void ChatGump::HandleLButtonDown(std::int32_t x, std::int32_t y) {
    BringToFront(true);
    m_anchorX = x;
    m_anchorY = y;
    m_buttonHeld = true;
    if (m_minimized == 0) return;
    if (m_clickState == 1) {
        m_clickState = 2;
    } else {
        m_clickState = 1;
        m_clickTime = plat::tickMs();
    }
}

// The only place where a first press runs out, since HandleLButtonDown does not look at the time.
// With a press at 1000 and a limit of 500, 1500 still waits and the first tick after it sets the
// state back to 0.
void ChatGump::HandleMouseTick() {
    if (m_clickState != 1 || plat::tickMs() - m_clickTime <= MouseManager::GetDoubleClickTime()) return;
    // No second press in time: a press still held on the picture becomes a drag.
    m_clickState = 0;
    if (m_buttonHeld) m_dragging = true;
}

void ChatGump::HandleMouseDrag(std::int32_t x, std::int32_t y) {
    if (m_buttonHeld) Move(x - m_anchorX, y - m_anchorY, true);
}

void ChatGump::HandleLButtonUp(std::int32_t x, std::int32_t y) {
    m_buttonHeld = false;
    if (m_dragging) {
        m_dragging = false;
        m_clickState = 0;
    } else if (m_clickState == 2) {
        m_clickState = 0;
        if (m_minimized != 0) {
            Restore();
            m_newMessageMark = false;
            if (m_frames[1]) TileGumpArt(kMinimisedArt, *m_frames[1]);
        }
    }
    // Tested again because Restore may just have opened the window; a still minimised one has no
    // headers or text to click.
    if (m_minimized != 0) {
        MouseManager::ReleaseCaptureOf(this);
        return;
    }
    auto inside = [x, y](const CGump& box) {
        return x >= box.m_x && x < box.m_x + box.m_width && y >= box.m_y && y < box.m_y + box.m_height;
    };
    if (inside(*m_conferenceHeader)) {
        HandleButtonPress(0);
    } else if (inside(*m_commandHeader)) {
        HandleButtonPress(1);
    } else {
        FocusInput();
    }
    if (!Config().translationServerAutomatic) TranslateLineAt(x, y);
    MouseManager::ReleaseCaptureOf(this);
}

void ChatGump::TranslateLineAt(std::int32_t x, std::int32_t y) {
    const ChatTextBox& box = *m_mainText;
    if (x < box.m_x || x >= box.m_x + box.m_width) return;
    const std::int32_t at = box.GetLineAtMouse(y - box.m_y);
    if (at < 0) return;
    const ChatTextBox::Line& line = box.m_lines[static_cast<std::size_t>(at)];
    const ChatTranslationHooks& link = ChatTranslation();
    // The order counts: the line's language must be set before the request is made. A line without
    // a tag, such as one from AddMainLine, is left alone.
    if (line.tag.empty() || !link.setSourceLanguage || !link.setSourceLanguage(line.tag) || !link.request)
        return;
    // The name range is the speaker; the rest, after its ": ", what was said.
    const std::u16string_view text = line.text;
    const auto size = static_cast<std::int32_t>(text.size());
    std::u16string speaker, said(text);
    if (line.nameStart >= 0 && line.nameStart < size && line.nameEnd >= line.nameStart) {
        // nameEnd is the last character of the name, not one past it. For "Ann: hello" with the
        // range 0 to 2, end is 3, the speaker is Ann and the rest loses its colon and space to
        // become hello. A range outside the line leaves the whole text as what was said.
        const std::int32_t end = std::min(line.nameEnd + 1, size);
        speaker = text.substr(static_cast<std::size_t>(line.nameStart),
                              static_cast<std::size_t>(end - line.nameStart));
        std::u16string_view rest = text.substr(static_cast<std::size_t>(end));
        if (rest.starts_with(u": ")) rest.remove_prefix(2);
        said = rest;
    }
    link.request(speaker.empty() ? nullptr : speaker.c_str(), said.c_str(), OnTranslated, this);
}

void ChatGump::AddMainLine(std::u16string_view text, std::uint16_t colour) {
    m_mainText->AddLine(text, colour, colour, -1, -1, {});
}

void ChatGump::AddChatLine(std::u16string_view text, std::int32_t type, std::int32_t nameStart,
                           std::int32_t nameEnd, std::string_view tag) {
    const ChatLineColours colours = ColoursOfLineType(type);
    m_mainText->AddLine(text, colours.text, colours.name, nameStart, nameEnd, tag);
}

// True means that the request was taken, not that the line is translated; the answer comes through
// OnTranslated. It is false too when no request hook is set.
bool ChatGump::TranslateLine(std::u16string_view name, std::u16string_view text) {
    const std::u16string speaker(name), line(text);
    const ChatTranslationHooks& link = ChatTranslation();
    return link.request && link.request(speaker.c_str(), line.c_str(), OnTranslated, this) != -1;
}

void ChatGump::UpdateUser(std::u16string_view name, std::uint16_t colour) {
    m_userList->UpdateLine(name, colour, 0, -1, -1);
}

void ChatGump::RemoveUser(std::u16string_view name) {
    m_userList->RemoveLine(name);
}

void ChatGump::ClearUsers() {
    m_userList->Clear();
}

void ChatGump::SetConferenceHeader(std::u16string_view text, std::uint16_t colour) {
    m_conferenceHeader->AddLine(text, colour, colour, -1, -1, {});
}

// A name that is already listed is not added twice; only the closing mark of its join line
// changes, so a conference that loses its password goes from a space to $. The empty test guards
// back(), which needs at least one character.
void ChatGump::AddConference(std::u16string_view name, bool password) {
    for (std::size_t i = 1; i < m_conferences.size(); ++i) {
        if (m_conferences[i].first != name) continue;
        std::u16string& join = m_conferences[i].second;
        if (!join.empty()) join.back() = password ? u' ' : u'$';
        return;
    }
    m_conferences.emplace_back(std::u16string(name), JoinLine(name, password));
}

void ChatGump::RemoveConference(std::u16string_view name) {
    for (std::size_t i = 1; i < m_conferences.size(); ++i) {
        if (m_conferences[i].first != name) continue;
        m_conferences.erase(m_conferences.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

// The message art goes into the same block that MinimisedPictureHit reads, so the part that can be
// clicked follows the new picture. HandleLButtonUp puts both the mark and the art back when a
// double click restores the window.
void ChatGump::MarkNewMessage() {
    m_newMessageMark = true;
    if (m_frames[1]) TileGumpArt(kMessageArt, *m_frames[1]);
}

void ChatGump::Close() {
    DeleteGump(this);
}

// KillFocus comes first and ShowCaret last, since OnLoseFocus passes the loss of focus on to the
// input and could undo the caret.
void ChatGump::FocusInput() {
    CGumpManager::KillFocus();
    CGumpManager::SetFocus(this);
    m_input->ShowCaret();
}

void ChatGump::ChooseConference(std::u16string_view name) {
    const auto found = std::find_if(m_conferences.begin(), m_conferences.end(),
                                    [&](const auto& entry) { return entry.first == name; });
    if (found == m_conferences.end()) return;
    if (found == m_conferences.begin()) {
        if (GetChatDialogHooks().open)
            GetChatDialogHooks().open(this, -1, GetChatText(ChatTexts::kConferenceDialog),
                                      GetChatText(ChatTexts::kConferenceDialogSecond),
                                      GetChatText(ChatTexts::kConferenceDialogThird));
        return;
    }
    const std::u16string join = found->second;
    m_input->SetText(join);
    FocusInput();
}

// A word ending in $ goes straight into the input; any other opens a dialog. k counts the dialog
// commands before this one, since their prompt texts are numbered without gaps: if entries 0 and 1
// ask and 2 does not, entry 3 uses kFirstPrompt + 2.
void ChatGump::ChooseCommand(std::size_t entry) {
    if (entry >= m_commands.size()) return;
    std::int32_t k = 0;
    for (std::size_t i = 0; i < entry; ++i)
        if (m_commands[i].second.empty() || m_commands[i].second.back() != u'$') ++k;
    const std::u16string& word = m_commands[entry].second;
    if (!word.empty() && word.back() == u'$') {
        const std::u16string command = word;
        m_input->SetText(command);
        FocusInput();
        return;
    }
    // Ids are odd so that AnswerDialog can find the entry again: entry 3 gives 7, and (7 - 1) / 2
    // is 3. None of them is -1, the id of the new-conference dialog.
    if (GetChatDialogHooks().open)
        GetChatDialogHooks().open(this, static_cast<std::int32_t>(2 * entry + 1),
                                  GetChatText(ChatTexts::kFirstPrompt + k), u"", u"");
}

void ChatGump::ClickUser(std::u16string_view name) {
    if (m_input->GetText().empty()) {
        std::u16string text = GetChatText(ChatTexts::kPrivateWord);
        text += name;
        text += u' ';
        m_input->AppendPlainText(text);
    } else {
        m_input->AppendPlainText(name);
    }
    FocusInput();
}

// Called from the dialog's destructor, for accepted answers only. For -1 the name Inn and the
// second field key give cInn{key}, or cInn when the second is empty, sent at once. A command's
// answer is put in the input behind its command word instead.
void ChatGump::AnswerDialog(std::int32_t id, std::u16string_view first, std::u16string_view second) {
    if (id == -1) {
        std::u16string text = u"c";
        text += first;
        if (!second.empty()) {
            text += u'{';
            text += second;
            text += u'}';
        }
        SendChatText(text);
    } else if (id > 0 && (id - 1) / 2 < static_cast<std::int32_t>(m_commands.size())) {
        m_input->SetText(m_commands[static_cast<std::size_t>((id - 1) / 2)].second);
        m_input->AppendText(first);
        m_input->AppendText(id == 1 ? u" " : u"$");
    }
    FocusInput();
}

// The code is one character put before the argument. Only text from the input is matched against
// the commands; text from another source goes out under the default code. Null counts as an empty
// line, which is sent too.
bool ChatGump::HandleTextEntered(const char16_t* text, CGump* source) {
    const std::u16string_view line = text != nullptr ? std::u16string_view(text) : std::u16string_view();
    ChatCommand command{kChatDefaultCode, std::u16string(line)};
    if (source == m_input) command = MatchChatCommand(line);
    std::u16string request(1, command.code);
    request += command.argument;
    SendChatText(request);
    return true;
}

void ChatGump::HandleKey(std::int32_t key) {
    m_input->HandleKey(key);
}

void ChatGump::OnLoseFocus() {
    m_input->OnLoseFocus();
}

void InstallChatWindow() {
    GetChatWindowHooks().openWindow = [](std::u16string_view chatName) {
        const DesktopRecord& saved = SavedChatPlace();
        if (saved.x == -1) {
            CreateGump<ChatGump>(nullptr, 0, 0, 640, 480, chatName);
            return;
        }
        // saved refers to the live record, so the flag is read before the new window exists and
        // can change it.
        const bool minimised = saved.minimised != 0;
        ChatGump* window =
            CreateGump<ChatGump>(nullptr, saved.x, saved.y, saved.width, saved.height, chatName);
        if (window != nullptr && minimised) window->Minimize();
    };
}
