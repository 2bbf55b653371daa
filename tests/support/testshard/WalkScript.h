// The walk script of the test shard: it takes the client's walk requests one by one, checks
// each byte for byte (direction with the running bit, sequence, fast-walk key) and answers it
// from a table: a confirm, a deny to a cell, nothing, a confirm of another sequence, an ordered
// step or a full position update.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/testshard/TestShard.h"
#include "support/testshard/WorldPackets.h"

namespace testshard {

// 0x02 as the client must send it: direction (bit 7 running) | sequence | key u32.
ExpectedPacket WalkRequest(std::uint8_t direction, std::uint8_t sequence, std::uint32_t key = 0);
// 0x97  direction u8: the server moves the player one step.
Bytes MovePlayerPacket(std::uint8_t direction);
// 0x22 as the client sends it to ask for a resync: two zero bytes.
ExpectedPacket MoveResyncRequest();
// 0xBF 1: the five fast-walk keys; 0xBF 2: one more key.
Bytes WalkKeysPacket(const std::array<std::uint32_t, 5>& keys);
Bytes AddWalkKeyPacket(std::uint32_t key);

struct WalkTurn {
    ExpectedPacket request;
    Bytes answer;  // sent in one chunk once the request matched; empty: the request is skipped
};

// Plays the turns on the game connection. The client's other packets in between are passed
// over; a resync 0x22 fails the script unless the turn expects it (`MoveResyncRequest`), and
// a walk request then fails it too. `answered` is called after each turn's answer went out.
velmor::Status PlayWalk(ShardPeer& game, const std::vector<WalkTurn>& turns, int timeoutMs,
                        const std::function<void(std::size_t turn)>& answered = {});

}  // namespace testshard
