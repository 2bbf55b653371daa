// What the chat packets drive: the one open conference chat window, seen through the operations
// the server's messages need, and the ways a window and the chat-name prompt are opened.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class ChatWindow {
public:
    virtual ~ChatWindow() = default;

    // A line of the conversation in one colour and without a name range.
    virtual void AddMainLine(std::u16string_view text, std::uint16_t colour) = 0;
    // A line of the conversation in the colours of its line type; `tag` is the language code
    // of its source.
    virtual void AddChatLine(std::u16string_view text, std::int32_t type, std::int32_t nameStart,
                             std::int32_t nameEnd, std::string_view tag) = 0;
    // Asks for the translation of a speaker's line; false when no request was made, so the
    // line is to be shown at once.
    virtual bool TranslateLine(std::u16string_view name, std::u16string_view text) = 0;
    virtual void UpdateUser(std::u16string_view name, std::uint16_t colour) = 0;
    virtual void RemoveUser(std::u16string_view name) = 0;
    virtual void ClearUsers() = 0;
    virtual void SetConferenceHeader(std::u16string_view text, std::uint16_t colour) = 0;
    virtual void AddConference(std::u16string_view name, bool password) = 0;
    virtual void RemoveConference(std::u16string_view name) = 0;
    virtual const std::u16string& ChatName() const = 0;
    virtual void SetChatName(std::u16string_view name) = 0;
    virtual bool IsMinimised() const = 0;
    virtual bool NewMessageMark() const = 0;
    // Sets the mark and shows the private-message picture.
    virtual void MarkNewMessage() = 0;
    // Deletes the window (which tells the server the user left).
    virtual void Close() = 0;
};

// The registered window, or null. A window registers itself while it lives.
ChatWindow* CurrentChatWindow();
void SetCurrentChatWindow(ChatWindow* window);

// Installed by the window's owner at start-up; empty ones open nothing.
struct ChatWindowHooks {
    std::function<void(std::u16string_view chatName)> openWindow;
    std::function<void()> openNamePrompt;
};
ChatWindowHooks& GetChatWindowHooks();

// Opens the window under `chatName`; an open window is kept and takes the new name.
void OpenChatWindow(std::u16string_view chatName);
void OpenChatNamePrompt();

// The 15-bit text and name colours of a received line's type.
struct ChatLineColours {
    std::uint16_t text = 0;
    std::uint16_t name = 0;
};
ChatLineColours ColoursOfLineType(std::int32_t type);
// A colour setting as a 15-bit colour.
std::uint16_t ChatColour(std::int32_t setting);

// Sends chat text 0xB3 (the first unit the code letter) while the client connection exists.
void SendChatText(std::u16string_view text);
// Sends 0xB5 with the chat name while the client connection exists.
void SendOpenChat(std::u16string_view name);
