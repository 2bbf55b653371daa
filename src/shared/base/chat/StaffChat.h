// The staff chat's line protocol: received lines acted on, outgoing command lines formed and
// queued on the staff-chat connection, and the mail the messenger sends without a window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/chat/MessengerService.h"

// The longest outgoing line, in units: prefix, text, CR LF and terminator together.
inline constexpr std::size_t kGMSCommandCapacity = 32000;
// The longest staff name kept and sent.
inline constexpr std::size_t kMaxGMNameUnits = 256;

// Received line: its units, terminator excluded.
void HandleGMSLine(std::span<const char16_t> line);
// Received line as bytes, low byte first, up to its first zero unit; a line of more than
// 30000 units is dropped.
void HandleGMSLineBytes(std::span<const std::uint8_t> bytes);

// Appends the line of command `number` to `buffer`; false, and nothing appended, when the
// buffer would then pass `capacity` units (its terminator counted).
bool FormatGMSCommand(std::u16string& buffer, std::int32_t number, std::u16string_view text,
                      std::size_t capacity = kGMSCommandCapacity);
// Formats and queues one command while the connection is up; the bytes queued, else 0.
std::size_t SendGMSCommand(std::int32_t number, std::u16string_view text);
std::size_t SendGMSCommandAscii(std::int32_t number, std::string_view text);

// The FROM text of a mail: the account name, or the character's name " of " the shard's.
std::u16string MessengerSenderLine(bool useAccountName);
// The mail of command 7, as the messenger sends it without a window.
std::u16string BuildMessengerMailText(const MessengerMail& mail);

// The GM chat a "/i" line asks for, kept until the question is answered.
struct PendingGMChatData {
    std::int32_t id = 0;
    std::u16string name;
};
PendingGMChatData& PendingGMChat();
// 0 the service is not available, 1 a list is on its way, 2 a list arrived, 3 the store was
// reset.
std::int32_t& MessengerListState();

// The open GM chat window as the protocol drives it.
class GMChatWindow {
public:
    virtual ~GMChatWindow() = default;
    virtual void AddChatLine(std::u16string_view text) = 0;
    // x, y, width, height.
    virtual std::array<std::int32_t, 4> Place() const = 0;
    virtual void Close() = 0;
};
GMChatWindow* CurrentGMChatWindow();
void SetCurrentGMChatWindow(GMChatWindow* window);

// What the protocol opens, installed at start-up. The messenger's entry points are kept in
// `MessengerCalls` until the messenger fills them.
struct StaffChatHooks {
    std::function<void(std::int32_t id, std::u16string_view name)> openGMChat;
    std::function<void(const char* text, std::int32_t x, std::int32_t y)> showNotice;
    // The question box; `answer` runs with true for Yes.
    std::function<void(const char* text, std::int32_t x, std::int32_t y, std::function<void(bool)> answer)>
        askQuestion;
    std::function<void(char16_t command, std::u16string_view argument)> messenger;
    std::function<void(const MessengerMail& mail)> openCompose;
    // The messenger's web page window: a page ("/h"), or a page that could not be loaded ("/f").
    std::function<void(bool failed, std::u16string_view page)> browserPage;
};
StaffChatHooks& GetStaffChatHooks();
// The messenger calls made while no messenger took them: the command letter and argument.
std::vector<std::u16string>& MessengerCalls();
void ResetStaffChat();

// The messenger service of the hub: mails without a window go out on the staff chat.
class StaffChatMessenger final : public MessengerService {
public:
    void SendMessengerMail(const MessengerMail& mail) override;
};
