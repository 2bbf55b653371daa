// Steps of a test over the test shard. The shard's script waits on the client: the next packet
// of one id checked byte for byte, and a stage the client's side reaches. The client's side
// polls its connections until a condition holds, and tells why the shard stopped.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/Result.h"
#include "shared/base/net/socklib.h"
#include "support/PacketRecorder.h"
#include "support/testshard/TestShard.h"
#include "support/testshard/WorldPackets.h"

namespace testsupport {

// The client's next packet with the id of `hex` (others before it skipped, at most 16) must be
// exactly `hex`.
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

// Logs the client in and enters the world: the character pick awaited, the player confirmed at
// the shard's place and the login completed (0x55), with `then` in the same write.
inline velmor::Result<std::unique_ptr<testshard::ShardPeer>> EnterWorld(testshard::TestShard& shard,
                                                                       const testshard::Bytes& then,
                                                                       int timeoutMs) {
    testshard::LoginScript script;
    script.timeoutMs = timeoutMs;
    auto game = TRY(testshard::RunLoginScript(shard, script));
    TRY(game->Expect(0x5D, timeoutMs));
    testshard::LoginConfirm confirm;
    confirm.serial = testshard::kWorldPlayer;
    confirm.place = {testshard::kWorldX, testshard::kWorldY, 0, 2};
    testshard::Bytes world = testshard::LoginConfirmPacket(confirm);
    world.push_back(0x55);
    world.insert(world.end(), then.begin(), then.end());
    TRY(game->Send(world));
    return game;
}

// Waits, bounded, until the client's side sets `stage` to `wanted` or more.
inline velmor::Status WaitFor(const std::atomic<int>& stage, int wanted, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (stage < wanted) {
        if (std::chrono::steady_clock::now() > deadline)
            return velmor::MakeError("the client never reached stage " + std::to_string(wanted));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

// Polls the client's connections until `done` holds (true), the shard finishes or the time
// runs out (false).
inline bool PollUntil(testshard::TestShard& shard, const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool finished = false;
    while (std::chrono::steady_clock::now() < deadline) {
        PollConnectionList();
        if (done()) return true;
        // What a finished shard sent last may still wait in the socket: a short grace to read it.
        if (!finished && shard.Finished()) {
            finished = true;
            deadline = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

inline std::string ShardError(testshard::TestShard& shard) {
    if (!shard.Finished()) return "the shard still waits";
    const velmor::Status result = shard.Join();
    return result.ok() ? std::string("the shard finished") : result.error().message;
}

}  // namespace testsupport
