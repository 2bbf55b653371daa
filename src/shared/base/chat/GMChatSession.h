// The GM chat as the staff chat sees it: one conversation with a staff member, opened with
// command 10, carrying typed lines as command 12 and closed with command 11. The window that
// shows it draws this conversation.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/chat/StaffChat.h"

class GMChatSession final : public GMChatWindow {
public:
    // Announces the chat (command 10) and registers as the open GM chat.
    GMChatSession(std::int32_t id, std::u16string_view name, std::array<std::int32_t, 4> place);
    // Sends command 11 and clears the registration.
    ~GMChatSession() override;
    GMChatSession(const GMChatSession&) = delete;
    GMChatSession& operator=(const GMChatSession&) = delete;

    // A line typed in the chat goes out as command 12 with the id and the name.
    void TypeLine(std::u16string_view text);

    void AddChatLine(std::u16string_view text) override { m_lines.emplace_back(text); }
    std::array<std::int32_t, 4> Place() const override { return m_place; }
    void Close() override;

    std::int32_t id() const { return m_id; }
    const std::u16string& name() const { return m_name; }
    const std::vector<std::u16string>& lines() const { return m_lines; }

private:
    std::u16string IdAndName() const;

    std::int32_t m_id;
    std::u16string m_name;
    std::array<std::int32_t, 4> m_place;
    std::vector<std::u16string> m_lines;
};

// The open session, created by `OpenGMChatSession` (the default opener of a GM chat) and
// ended by its `Close`.
GMChatSession* OpenGMChat();
void OpenGMChatSession(std::int32_t id, std::u16string_view name);
void CloseGMChatSession();
// Ends the session and forgets the protocol's state (shutdown, tests).
void ResetStaffChatState();

// The default openers of the staff chat: the GM chat session, the question and the notice as
// the messenger's dialogs.
void InstallStaffChatWindows();
