// The round trips to every game server of the server list over UDP: 20 numbered datagrams
// each, the echoes collected for a bounded time, per server the sum of the 20 round trips
// with a lost reply counting 200 ms.
#pragma once

#include <cstdint>
#include <vector>

struct PingSettings {
    // The local port the echoes come back to, and the servers' echo port.
    std::uint16_t localPort = 12000;
    std::uint16_t serverPort = 12000;
    std::uint32_t receiveWindowMs = 8000;
    std::uint32_t sendStallMs = 4000;
};
PingSettings& GetPingSettings();

// Fills each server's `pingSum`. Blocks the main thread (busy cursor) until every echo is
// in or the receive window has passed.
void PingServerList();

// The round trip of (server, pass) in ms, 0 for no reply; kept from one call to the next.
std::uint32_t PingSlot(std::size_t server, std::size_t pass);
// Back to no measurements (tests).
void ResetPingSlots();
