// ChatGump: the conference chat window. The conversation, the user list, the two one-line
// headers and the input line are chat text boxes inside a tiled border; the server's chat
// messages drive it through ChatWindow, and what the user types or picks goes back as chat
// text requests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shared/base/chat/ChatWindow.h"
#include "shared/base/ui/CGump.h"

class ChatTextBox;
class ChatBorder;

// The dialogs the window opens: the new-conference dialog (id -1, texts 18, 19, 20) and the
// argument dialogs of the command menu (id 2i + 1, the prompt 96 + k). Filled by the dialog's
// owner at start-up; empty ones open nothing.
struct ChatDialogHooks {
    std::function<void(CGump* owner, std::int32_t id, std::u16string_view first, std::u16string_view second,
                       std::u16string_view third)>
        open;
};
ChatDialogHooks& GetChatDialogHooks();

class ChatGump final : public CControlGump, public ChatWindow {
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

private:
    void Layout();
    void FocusInput();

    std::u16string m_chatName;
    std::int32_t m_rightWidth = 200;
    std::int32_t m_lowerHeight = 120;
    bool m_newMessageMark = false;
    std::vector<std::pair<std::u16string, std::u16string>> m_conferences;
    std::vector<std::pair<std::u16string, std::u16string>> m_commands;
    std::vector<ChatBorder*> m_borders;  // children, owned by the gump tree
    ChatTextBox* m_conferenceHeader = nullptr;
    ChatTextBox* m_commandHeader = nullptr;
    ChatTextBox* m_input = nullptr;
    ChatTextBox* m_userList = nullptr;
    ChatTextBox* m_mainText = nullptr;
};

// Opens the window at 0, 0 with 640 x 480 for chat message 1005.
void InstallChatWindow();
