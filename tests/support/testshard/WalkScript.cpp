// The walk script of the test shard.
#include "support/testshard/WalkScript.h"

#include <chrono>

namespace testshard {
namespace {
using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    // The cast drops fractions, so 0.9 ms left counts as 0; a deadline already past gives 0 too,
    // not a negative timeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(left > 0 ? left : 0);
}

// The client's next walk request or resync, past whatever else it sends; the one the turn
// does not expect is an error.
velmor::Result<Bytes> NextWalkRequest(ShardPeer& game, Clock::time_point deadline, bool resyncExpected) {
    for (;;) {
        // Packets passed over spend the same deadline: after 1200 ms of other traffic in a 5000 ms
        // turn, the next read gets about 3800 ms.
        Bytes packet = TRY(game.ExpectPacket(MsLeft(deadline)));
        if (packet[0] == 0x02) {
            if (resyncExpected) return velmor::MakeError("the client walked before its resync");
            return packet;
        }
        if (packet[0] == 0x22) {
            if (!resyncExpected) return velmor::MakeError("the client asked for a resync");
            return packet;
        }
    }
}
}  // namespace

// Field offsets count the id as byte 0. Direction 0x82, sequence 5 and key 0 give 02 82 05 00 00
// 00 00.
ExpectedPacket WalkRequest(std::uint8_t direction, std::uint8_t sequence, std::uint32_t key) {
    return {"0x02 walk request",
            Wire(0x02, false).u8(direction).u8(sequence).u32(key).done(),
            {{1, 1, "direction"}, {2, 1, "sequence"}, {3, 4, "key"}}};
}

Bytes MovePlayerPacket(std::uint8_t direction) {
    return Wire(0x97, false).u8(direction).done();
}

ExpectedPacket MoveResyncRequest() {
    return {"0x22 resync request", Wire(0x22, false).zeros(2).done(), {{1, 2, "resync bytes"}}};
}

Bytes WalkKeysPacket(const std::array<std::uint32_t, 5>& keys) {
    Wire wire(0xBF, true);
    wire.u16(1);
    for (const std::uint32_t key : keys) wire.u32(key);
    return wire.done();
}

Bytes AddWalkKeyPacket(std::uint32_t key) {
    return Wire(0xBF, true).u16(2).u32(key).done();
}

velmor::Status PlayWalk(ShardPeer& game, const std::vector<WalkTurn>& turns, int timeoutMs,
                        const std::function<void(std::size_t turn)>& answered) {
    for (std::size_t i = 0; i < turns.size(); ++i) {
        // Each turn gets the whole timeout afresh, so three turns of 5000 ms may wait 15 s for
        // their requests.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // The first byte of the turn's request picks which of the two ids is accepted; an empty
        // request makes `at(0)` throw.
        auto request = NextWalkRequest(game, deadline, turns[i].request.bytes.at(0) == 0x22);
        if (!request) return velmor::MakeError("turn " + std::to_string(i) + ": " + request.error().message);
        if (auto difference = DescribeDifference(i, turns[i].request, *request))
            return velmor::MakeError(*difference);
        if (!turns[i].answer.empty()) TRY(game.Send(turns[i].answer));
        // Runs on the calling thread, also for a turn without an answer, and before the next
        // turn's deadline is set.
        if (answered) answered(i);
    }
    return {};
}

}  // namespace testshard
