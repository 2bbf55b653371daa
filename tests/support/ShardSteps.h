// Steps the scripted shard's side of a scenario shares: reading the client's packets up to one
// of an expected id and comparing it byte for byte, and waiting for the client's side to reach
// a stage. Both end with an error after `timeoutMs`.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/Result.h"
#include "support/PacketRecorder.h"
#include "support/testshard/TestShard.h"

namespace testsupport {

// What entering the world sends comes first: up to 16 packets of other ids are passed over.
inline velmor::Status ExpectExactly(testshard::ShardPeer& game, const std::string& hex, int timeoutMs) {
    const auto id = static_cast<std::uint8_t>(std::stoi(hex.substr(0, 2), nullptr, 16));
    std::vector<std::uint8_t> got;
    for (int skipped = 0; got.empty() || got[0] != id; ++skipped) {
        if (skipped == 16) return velmor::MakeError("no packet " + hex.substr(0, 2) + " among the client's");
        got = TRY(game.ExpectPacket(timeoutMs));
    }
    if (HexBytes(got) != hex) return velmor::MakeError("got " + HexBytes(got) + ", expected " + hex);
    return {};
}

inline velmor::Status WaitForStage(const std::atomic<int>& stage, int wanted, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (stage < wanted) {
        if (std::chrono::steady_clock::now() > deadline)
            return velmor::MakeError("the client never reached stage " + std::to_string(wanted));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

}  // namespace testsupport
