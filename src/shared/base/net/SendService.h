// SendService: the packets that the frame tick, the window procedure, targeting and war
// mode send on the client connection, with a null implementation until their builders exist.
#pragma once

#include <array>
#include <cstdint>

class SendService {
public:
    virtual ~SendService() = default;

    // The ping packet that keeps the connection alive.
    virtual void SendKeepAlive() = 0;
    // The text-command packet with its type byte.
    virtual void SendTextCommand(std::uint8_t type, const char* text) = 0;
    // The war-mode packet: 1 war, 0 peace, then the three bytes the server gave.
    virtual void SendWarMode(std::uint8_t mode, const std::array<std::uint8_t, 3>& bytes) = 0;
    virtual void SendTargetCancelPacket() = 0;
    // The death-status packet with 0.
    virtual void SendDeathStatus() = 0;
    // The help request with 0 and an empty text (`RequestHelp`).
    virtual void RequestHelp() = 0;
};

// Without the builders nothing is sent.
class NullSendService final : public SendService {
public:
    void SendKeepAlive() override {}
    void SendTextCommand(std::uint8_t, const char*) override {}
    void SendWarMode(std::uint8_t, const std::array<std::uint8_t, 3>&) override {}
    void SendTargetCancelPacket() override {}
    void SendDeathStatus() override {}
    void RequestHelp() override {}
};

// The send service in the hub, else the null one.
SendService& Sends();
