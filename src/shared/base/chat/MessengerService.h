// MessengerService: what the packet handlers ask of the messenger, with a null implementation
// until the messenger exists.
#pragma once

#include <array>
#include <string>

// The fields of `SendMessengerMail`. With no window flag set the mail is composed and sent on
// the staff-chat connection without a window; with one set the compose window opens instead.
struct MessengerMail {
    std::array<bool, 4> windowFlags{};
    std::u16string address;
    std::u16string name;
    std::u16string third;
    std::u16string fourth;
    std::u16string title;
    std::u16string senderId;
};

class MessengerService {
public:
    virtual ~MessengerService() = default;
    virtual void SendMessengerMail(const MessengerMail& mail) = 0;
};

// Without the messenger no mail goes anywhere.
class NullMessengerService final : public MessengerService {
public:
    void SendMessengerMail(const MessengerMail&) override {}
};

// The messenger service in the hub, else the null one.
MessengerService& Messenger();
