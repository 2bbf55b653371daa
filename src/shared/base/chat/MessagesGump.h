// The messenger's messages window (the account's messages grouped by recipient), its address
// book and the recipient picker of the compose windows. Each is a singleton; closing the
// messages window closes the compose, read, address book and picker windows with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/chat/HTMLGump.h"

class MessageListGump;
class AddressListGump;

// The message body the messenger waits for: 7 reply, 10 forward, 49 read, -1 none.
struct MessengerPendingRequestData {
    std::int32_t action = -1;
    bool messagesWindowWaits = false;
    bool readWindowWaits = false;
};
MessengerPendingRequestData& MessengerPendingRequest();

// The button ids of the messenger windows.
namespace MessengerButton {
inline constexpr std::int32_t kSelect = 3, kCancel = 4, kSendTo = 6, kReply = 7, kDelete = 8, kDeleteCard = 9,
                              kForward = 10, kEditNote = 11, kNew = 12, kAddressBook = 13, kToggle = 14,
                              kOpen = 49;
}

// A number as the commands write it.
std::u16string MessengerDecimal(std::int64_t value);
// An address entry as the commands name it: <address> "name" (note).
std::u16string MessengerAddressNotation(std::u16string_view address, std::u16string_view name,
                                        std::u16string_view note);
// The greeting card of the message at `index`: the sender's address entry goes ("/v") when
// there is one, then the message, and the windows show the stores again.
void DeleteMessengerGreetingCard(std::int32_t index);
// The user's own messenger address: the messenger id, "@" and the mail domain setting.
std::u16string MessengerOwnAddress();

class MessagesGump final : public HTMLGump {
public:
    static constexpr std::int32_t kMinWidth = 400, kMinHeight = 300;

    MessagesGump(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    ~MessagesGump() override;
    void HandleButtonPress(std::int32_t id) override;
    bool HandleChildAnswer(std::int32_t answer, std::u16string_view text, std::int32_t value) override;
    void UpdateButtonStates() override;
    MessageListGump* List() const;

    // The ids of the messages a question was asked about, in list order.
    std::vector<std::int32_t> m_askedIds;
};
MessagesGump* CurrentMessagesWindow();

class AddressBookGump final : public HTMLGump {
public:
    AddressBookGump(CGump* owner, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    ~AddressBookGump() override;
    void HandleButtonPress(std::int32_t id) override;
    bool HandleChildAnswer(std::int32_t answer, std::u16string_view text, std::int32_t value) override;
    void UpdateButtonStates() override;
    AddressListGump* List() const;

private:
    // The entry a question or the editor was opened for.
    std::u16string m_askedAddress, m_askedName, m_askedNote;
    bool m_asked = false;
};
AddressBookGump* CurrentAddressBook();

class AddressPickerGump final : public HTMLGump {
public:
    AddressPickerGump(HTMLGump* owner, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height);
    ~AddressPickerGump() override;
    void HandleButtonPress(std::int32_t id) override;
    AddressListGump* List() const;

private:
    HTMLGump* m_owner;
};
AddressPickerGump* CurrentAddressPicker();
void CloseAddressPicker();

// Sends "/s " and raises the open messages window (restored when minimised), or makes it at its saved desktop place
// (minimised when saved so), else at 120, 90 with 400 x 400.
MessagesGump* OpenMessageList();

// The store's hooks for the windows, the bodies asked for ("/r") and the messages window's
// desktop record; made at start-up.
void InstallMessengerWindows();
