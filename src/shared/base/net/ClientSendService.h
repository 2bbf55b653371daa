// The send service with the real builders: what the frame tick, the window procedure, war
// mode and targeting send on the main connection.
#pragma once

#include "shared/base/net/SendService.h"

// Each call builds its packet and queues it on the main connection; without one nothing goes.
class ClientSendService final : public SendService {
public:
    // 0x73 with 0.
    void SendKeepAlive() override;
    // 0x12 with the type and the text.
    void SendTextCommand(std::uint8_t type, const char* text) override;
    // 0x72 with the flag and the three kept bytes.
    void SendWarMode(std::uint8_t mode, const std::array<std::uint8_t, 3>& bytes) override;
    // 0x6C that picks nothing: the request's cursor id and flags, serial 0, x and y 0xFFFF;
    // the kept flags byte then returns to 0.
    void SendTargetCancelPacket() override;
    // 0x2C with 0.
    void SendDeathStatus() override;
    // 0x9B with 0 and an empty text.
    void RequestHelp() override;
};
