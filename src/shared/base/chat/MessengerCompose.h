// The messenger's compose windows (a new message, a reply, a forward, and the preset one the
// service fills) and its read window. One compose window is open at a time. Sending hands the
// mail text to the staff chat as command 7; a send that the connection refuses keeps the
// window open with a notice, so no mail is lost unseen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/chat/HTMLGump.h"

struct MessengerAddress;
struct MessengerMessage;

inline constexpr std::u16string_view kRecipientPlaceholder = u"[Click here to select recipient.]";
inline constexpr std::u16string_view kSubjectPlaceholder = u"[Enter message subject here.]";
inline constexpr std::u16string_view kBodyPlaceholder = u"[Enter message body here.]";
inline constexpr std::u16string_view kSendFailedNotice =
    u"The message could not be sent: the messenger is not connected. It is kept in its window.";

// The recipient of a mail: the entry's fields as they were when it was chosen.
struct MessengerRecipient {
    std::u16string address, name, note;
    bool marked = false;
};

// The text of command 7: the To, From and Subject lines, an empty line, the first paragraph
// and, with `quotes`, each further paragraph as "<BQ>" paragraph "\n</BQ>".
std::u16string MessengerMailText(const MessengerRecipient& to, std::u16string_view from,
                                 std::u16string_view subject, std::u16string_view first,
                                 const std::vector<std::u16string>& quotes);

// The compose windows' common part: the recipient, the boxes, the picker and the send.
class MessengerComposeBase : public HTMLGump {
public:
    MessengerComposeBase(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    ~MessengerComposeBase() override;
    bool HandleChildAnswer(std::int32_t answer, std::u16string_view text, std::int32_t value) override;
    void HandleTab();
    // The body's first paragraph, and whether it is still the placeholder.
    std::u16string BodyFirst() const;
    bool BodyUntouched() const;
    std::u16string SubjectText() const;

    std::optional<MessengerRecipient> m_recipient;

protected:
    void BringCompanionsToFront() override;
    // Sends the mail; closes on success, else keeps the window and shows the notice. False
    // when the window closed.
    bool Send(bool includeQuotes);
    void OpenPicker();
    void AskDiscard();
    void FillRecipientRow();
    bool m_toIsBox = true;
    bool m_dummyNote = false;
};

class ComposeMessageGump final : public MessengerComposeBase {
public:
    ComposeMessageGump(CGump* parent, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       std::int32_t addressIndex, std::int32_t replyIndex, std::int32_t forwardIndex);
    void HandleButtonPress(std::int32_t id) override;
    void UpdateButtonStates() override;
    bool m_includeOriginal = false;
    bool m_replying = false;
};

class PresetMessageGump final : public MessengerComposeBase {
public:
    PresetMessageGump(CGump* parent, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      bool pickRecipient, std::u16string_view address, std::u16string_view name,
                      bool fromAccount, bool editableSubject, std::u16string_view subject, bool editableBody,
                      std::u16string_view body, std::u16string_view title);
    void HandleButtonPress(std::int32_t id) override;
    void UpdateButtonStates() override;
};

class ReadMessageGump final : public HTMLGump {
public:
    ReadMessageGump(CGump* parent, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                    std::int32_t index);
    ~ReadMessageGump() override;
    void HandleButtonPress(std::int32_t id) override;
    bool HandleChildAnswer(std::int32_t answer, std::u16string_view text, std::int32_t value) override;
    void UpdateButtonStates() override;
    // The message shown, by id: an answer acts only while it still exists.
    std::int32_t m_messageId = 0;
};

MessengerComposeBase* CurrentComposeWindow();
ReadMessageGump* CurrentReadWindow();
void CloseComposeWindow();
void CloseReadWindow();
// Marks a message read in the store and on the server ("/j id 1") and refreshes the windows.
void MarkMessengerMessageRead(std::int32_t id);
// Reply (7) or forward (10) of the message with `id` from `owner`: a compose window when its
// body is here, else the body asked for ("/r id") with the owner's waiting flag.
void ReplyOrForward(HTMLGump& owner, std::int32_t action, std::int32_t id, bool fromReadWindow);
