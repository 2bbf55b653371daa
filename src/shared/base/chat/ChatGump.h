// ChatGump: the conference chat window. The conversation, the user list, the two one-line
// headers and the input line are chat text boxes inside a tiled border; the server's chat
// messages drive it through ChatWindow, and what the user types or picks goes back as chat
// text requests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/base/chat/ChatWindow.h"
#include "shared/base/resources/LanguageTranslationServer.h"
#include "shared/base/ui/CGump.h"
#include "shared/base/ui/OptScrollBar.h"

class CButtonGump;
class ChatTextBox;
class ChatBorder;
class ChatListPanel;
class ChatScrollBar;

// What a grip asks of the resize frame: the frame starts at the window's place with the given
// size, is held between the two limits, and on release calls `release` with the size reached.
struct ResizeFrameRequest {
    CGump* window = nullptr;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::int32_t minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    std::int32_t splitter = 0;
    std::function<void(std::int32_t width, std::int32_t height)> release;
};
// Filled by the owner of the resize frame at start-up; empty, a grip opens nothing.
struct ResizeFrameHooks {
    std::function<void(ResizeFrameRequest)> open;
};
ResizeFrameHooks& GetResizeFrameHooks();
// The frame over `window` from its place and size, between `minWidth` x `minHeight` and the
// screen's right and bottom edges; its release resizes the window (flag 0) while `alive` holds.
void OpenWindowResizeFrame(CGump& window, std::int32_t minWidth, std::int32_t minHeight,
                           std::weak_ptr<bool> alive);
// A minimised chat-style window: its picture (frame 1) blitted at the picture's own size, the
// open size kept for the restore; and whether (x, y) lies on an opaque pixel of it.
void DrawMinimisedPicture(CGump& window, const ClipRect& clip);
bool MinimisedPictureHit(const CGump& window, std::int32_t x, std::int32_t y);
// A chat-style window is its minimised picture, or while open only its visible parts: the
// gump under a point, the hit test and the drawing.
CGump* ChatStyleGumpAt(CControlGump& window, std::int32_t x, std::int32_t y, CGump* excluded);
bool ChatStyleHitTest(CGump& window, std::int32_t x, std::int32_t y);
void ChatStyleDraw(CControlGump& window, const ClipRect& clip);

// The dialogs the window opens: the new-conference dialog (id -1, texts 18, 19, 20) and the
// argument dialogs of the command menu (id 2i + 1, the prompt 96 + k). Filled by the dialog's
// owner at start-up; empty ones open nothing.
struct ChatDialogHooks {
    std::function<void(CGump* owner, std::int32_t id, std::u16string_view first, std::u16string_view second,
                       std::u16string_view third)>
        open;
};
ChatDialogHooks& GetChatDialogHooks();

// The translation link as the window uses it: whether a line's language is another than the
// user's (and becomes the source), and the request of a line; tests put in their own.
struct ChatTranslationHooks {
    std::function<bool(const std::string& language)> setSourceLanguage;
    std::function<std::int32_t(const char16_t* speaker, const char16_t* text, TranslationCallback callback,
                               void* userData)>
        request;
};
ChatTranslationHooks& ChatTranslation();

class ChatGump final : public CControlGump, public ChatWindow, public OptScrollBarOwner {
public:
    // The number of entries of the command menu.
    static constexpr std::size_t kCommandCount = 10;

    ChatGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             std::u16string_view chatName);
    ~ChatGump() override;

    // ChatWindow.
    void AddMainLine(std::u16string_view text, std::uint16_t colour) override;
    void AddChatLine(std::u16string_view text, std::int32_t type, std::int32_t nameStart,
                     std::int32_t nameEnd, std::string_view tag) override;
    bool TranslateLine(std::u16string_view name, std::u16string_view text) override;
    void UpdateUser(std::u16string_view name, std::uint16_t colour) override;
    void RemoveUser(std::u16string_view name) override;
    void ClearUsers() override;
    void SetConferenceHeader(std::u16string_view text, std::uint16_t colour) override;
    void AddConference(std::u16string_view name, bool password) override;
    void RemoveConference(std::u16string_view name) override;
    const std::u16string& ChatName() const override { return m_chatName; }
    void SetChatName(std::u16string_view name) override { m_chatName = name; }
    bool IsMinimised() const override { return m_minimized != 0; }
    bool NewMessageMark() const override { return m_newMessageMark; }
    void MarkNewMessage() override;
    void Close() override;

    // The choices of the two menus and of the user list.
    void ChooseConference(std::u16string_view name);
    void ChooseCommand(std::size_t entry);
    void ClickUser(std::u16string_view name);
    // A dialog of this window was accepted.
    void AnswerDialog(std::int32_t id, std::u16string_view first, std::u16string_view second);

    // The left and top edges of the splitter.
    std::int32_t GetSplitWidth() const;
    std::int32_t GetSplitHeight() const;
    // Flag 0: a new size; flag 1: a new splitter position.
    void Resize(std::int32_t a, std::int32_t b, std::int32_t splitter) override;

    // 0 opens or closes the conference menu, 1 the command menu.
    void HandleButtonPress(std::int32_t id) override;
    ChatListPanel* ConferencePopup() const { return m_conferencePopup; }
    ChatListPanel* CommandPopup() const { return m_commandPopup; }

    // The grips: the window's size, or the splitter's place, through the resize frame.
    void OnResizeGrip();
    void OnSplitGrip();

    // Scroll bars: a box reports its scroll, a bar asks its box to move.
    void UpdateScrollBar(std::int32_t position, std::int32_t range, std::int32_t id) override;
    void HandleScrollPos(std::int32_t position, std::int32_t range, CGump* bar) override;
    void HandleScrollStep(std::int32_t down, CGump* bar) override;
    void ScrollStep(std::int32_t direction, OptScrollBar& bar) override;
    void ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar& bar) override;

    // The mouse on the window itself (its borders and headers pass their events here) and on
    // its minimised picture: drags, the double click that restores, the menus' headers.
    CGump* GetGumpAt(std::int32_t x, std::int32_t y, CGump* excluded) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void Draw(const ClipRect& clip) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;
    std::int32_t ClickState() const { return m_clickState; }

    bool HandleTextEntered(const char16_t* text, CGump* source) override;
    void HandleKey(std::int32_t key) override;
    void OnLoseFocus() override;
    bool IsChatGump() const override { return true; }
    bool IsClosable() const override { return true; }

    const std::vector<std::pair<std::u16string, std::u16string>>& Conferences() const {
        return m_conferences;
    }
    const std::vector<std::pair<std::u16string, std::u16string>>& Commands() const { return m_commands; }
    ChatTextBox& MainText() { return *m_mainText; }
    ChatTextBox& UserList() { return *m_userList; }
    ChatTextBox& Input() { return *m_input; }
    ChatTextBox& ConferenceHeader() { return *m_conferenceHeader; }
    ChatTextBox& CommandHeader() { return *m_commandHeader; }
    CButtonGump& MinimiseButton() { return *m_minimiseButton; }
    CButtonGump& CloseButton() { return *m_closeButton; }
    CButtonGump& ResizeGrip() { return *m_resizeGrip; }
    CButtonGump& SplitGrip() { return *m_splitGrip; }
    CButtonGump& ConferenceArrow() { return *m_conferenceArrow; }
    CButtonGump& CommandArrow() { return *m_commandArrow; }
    ChatScrollBar& MainScrollBar() { return *m_mainScrollBar; }
    ChatScrollBar& UserScrollBar() { return *m_userScrollBar; }

private:
    void Layout();
    void FocusInput();
    // A release over a conversation line of another language asks for its translation.
    void TranslateLineAt(std::int32_t x, std::int32_t y);
    ChatTextBox* BoxOf(const CGump* bar) const;

    std::u16string m_chatName;
    std::int32_t m_rightWidth = 200;
    std::int32_t m_lowerHeight = 120;
    bool m_newMessageMark = false;
    bool m_buttonHeld = false;
    bool m_dragging = false;
    std::int32_t m_clickState = 0;  // 1 after a press on the picture, 2 after a second one
    std::uint32_t m_clickTime = 0;
    std::int32_t m_anchorX = 0, m_anchorY = 0;
    std::vector<std::pair<std::u16string, std::u16string>> m_conferences;
    std::vector<std::pair<std::u16string, std::u16string>> m_commands;
    std::vector<ChatBorder*> m_borders;  // children, owned by the gump tree
    ChatTextBox* m_conferenceHeader = nullptr;
    ChatTextBox* m_commandHeader = nullptr;
    ChatTextBox* m_input = nullptr;
    ChatTextBox* m_userList = nullptr;
    ChatTextBox* m_mainText = nullptr;
    CButtonGump* m_minimiseButton = nullptr;
    CButtonGump* m_resizeGrip = nullptr;
    CButtonGump* m_splitGrip = nullptr;
    CButtonGump* m_closeButton = nullptr;
    CButtonGump* m_conferenceArrow = nullptr;
    CButtonGump* m_commandArrow = nullptr;
    ChatScrollBar* m_mainScrollBar = nullptr;
    ChatScrollBar* m_userScrollBar = nullptr;
    ChatListPanel* m_conferencePopup = nullptr;
    ChatListPanel* m_commandPopup = nullptr;
    // Expires with the window: what outlives it (the resize frame) checks it first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Opens the window at 0, 0 with 640 x 480 for chat message 1005.
void InstallChatWindow();
