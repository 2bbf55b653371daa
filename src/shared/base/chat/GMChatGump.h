// GMChatGump: the window of a GM chat, a smaller chat window with a title, the conversation
// and an input line; no user list, menus or splitter. Its session carries the talk (commands
// 10, 11 and 12); the staff chat's lines reach the window.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "shared/base/chat/GMChatSession.h"
#include "shared/base/ui/CGump.h"
#include "shared/base/ui/ChatControls.h"
#include "shared/base/ui/ChatScrollBar.h"
#include "shared/base/ui/OptScrollBar.h"

class CButtonGump;

// The chat controls as parts of the GM chat window.
class GMChatBorder final : public ChatBorder {
public:
    using ChatBorder::ChatBorder;
    bool IsGMChatPart() const override { return true; }
};
class GMChatTextBox final : public ChatTextBox {
public:
    using ChatTextBox::ChatTextBox;
    bool IsGMChatPart() const override { return true; }
};
class GMChatScrollBar final : public ChatScrollBar {
public:
    using ChatScrollBar::ChatScrollBar;
    bool IsGMChatPart() const override { return true; }
};

class GMChatGump final : public CControlGump, public GMChatWindow, public OptScrollBarOwner {
public:
    // Announces the chat (command 10) and becomes the open GM chat window.
    GMChatGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t id,
               std::u16string_view name);
    // Sends command 11.
    ~GMChatGump() override;

    // GMChatWindow.
    void AddChatLine(std::u16string_view text) override;
    std::array<std::int32_t, 4> Place() const override { return {m_x, m_y, m_width, m_height}; }
    void Close() override;

    void Resize(std::int32_t width, std::int32_t height, std::int32_t) override;
    bool HandleTextEntered(const char16_t* text, CGump* source) override;
    void HandleKey(std::int32_t key) override;
    void OnLoseFocus() override;
    void UpdateScrollBar(std::int32_t position, std::int32_t range, std::int32_t id) override;
    void ScrollStep(std::int32_t direction, OptScrollBar& bar) override;
    void ScrollTo(std::int32_t position, std::int32_t range, OptScrollBar& bar) override;

    CGump* GetGumpAt(std::int32_t x, std::int32_t y, CGump* excluded) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void Draw(const ClipRect& clip) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    bool IsGMChatGump() const override { return true; }
    bool IsGMChatPart() const override { return true; }
    bool IsClosable() const override { return true; }

    const GMChatSession& Session() const { return m_session; }
    ChatTextBox& Title() { return *m_title; }
    ChatTextBox& MainText() { return *m_mainText; }
    ChatTextBox& Input() { return *m_input; }
    ChatScrollBar& ScrollBar() { return *m_scrollBar; }
    CButtonGump& CloseButton() { return *m_closeButton; }

private:
    void Layout();
    void FocusInput();

    GMChatSession m_session;
    std::int32_t m_lowerHeight = 120;
    bool m_buttonHeld = false;
    std::uint32_t m_pressTime = 0;  // the last press on the minimised picture, for the double click
    std::int32_t m_anchorX = 0, m_anchorY = 0;
    std::vector<ChatBorder*> m_borders;  // children, owned by the gump tree
    CButtonGump* m_minimiseButton = nullptr;
    CButtonGump* m_resizeGrip = nullptr;
    CButtonGump* m_closeButton = nullptr;
    ChatTextBox* m_title = nullptr;
    ChatTextBox* m_input = nullptr;
    ChatTextBox* m_mainText = nullptr;
    ChatScrollBar* m_scrollBar = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The GM chat the staff chat opens is this window, at the saved GM chat place (0, 0, 640 x 480
// when never saved), minimised again when saved so.
void InstallGMChatWindow();
