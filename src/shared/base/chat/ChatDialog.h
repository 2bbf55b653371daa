// ChatDialog: the chat's small prompt, a message over one or two labelled entry fields. With
// an owner (the chat window) the answer goes to the owner; without one (the chat-name prompt)
// an accepted answer is sent as the open-chat request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/ui/CGump.h"

class CButtonGump;
class ChatBorder;
class ChatTextBox;

class ChatDialog final : public CControlGump {
public:
    static constexpr std::int32_t kWidth = 200;
    static constexpr std::int32_t kFieldHeight = 18;

    ChatDialog(CGump* owner, std::int32_t id, std::u16string_view message, std::u16string_view label1,
               std::optional<std::u16string_view> label2);
    ~ChatDialog() override;

    // 1 accepts; both buttons end the dialog.
    void HandleButtonPress(std::int32_t id) override;
    // Enter in an entry accepts and ends the dialog.
    bool HandleTextEntered(const char16_t* text, CGump* source) override;
    void HandleKey(std::int32_t key) override;
    void OnLoseFocus() override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    bool IsClosable() const override { return true; }

    std::int32_t Id() const { return m_id; }
    ChatTextBox& Entry(std::size_t index) {
        return index == 0 || m_entry2 == nullptr ? *m_entry1 : *m_entry2;
    }
    ChatTextBox* ActiveEntry() const { return m_active; }
    std::int32_t MessageHeight() const { return m_messageHeight; }
    CButtonGump& CancelButton() { return *m_cancelButton; }
    CButtonGump& OkButton() { return *m_okButton; }

private:
    CGump* m_owner = nullptr;  // not owned: the dialog is its child
    std::int32_t m_id = 0;
    bool m_cancelled = true;
    std::int32_t m_messageHeight = 0;
    ChatTextBox* m_message = nullptr;
    ChatTextBox* m_label1 = nullptr;
    ChatTextBox* m_entry1 = nullptr;
    ChatTextBox* m_label2 = nullptr;
    ChatTextBox* m_entry2 = nullptr;
    ChatTextBox* m_active = nullptr;
    CButtonGump* m_cancelButton = nullptr;
    CButtonGump* m_okButton = nullptr;
};

// Opens the chat-name prompt of message 1003 and the chat window's dialogs.
void InstallChatDialogs();
