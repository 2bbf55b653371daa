// The relay to the game server (0x8C) and the game login (0x91) it answers with.
#pragma once

#include <cstdint>
#include <span>

// 0x8C, 11 bytes: id, IPv4 address (4), port (2), key (4).
void HandleServerRelayPacket(std::span<std::uint8_t> packet);
// 0x91, 65 bytes: id, key (4), account name (30), password (30).
void SendGameLoginPacket(std::uint32_t key);
