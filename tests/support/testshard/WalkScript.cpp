// The walk script of the test shard.
#include "support/testshard/WalkScript.h"

#include <chrono>

namespace testshard {
namespace {
using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(left > 0 ? left : 0);
}

// The client's next walk request, past whatever else it sends.
velmor::Result<Bytes> NextWalkRequest(ShardPeer& game, Clock::time_point deadline) {
    for (;;) {
        Bytes packet = TRY(game.ExpectPacket(MsLeft(deadline)));
        if (packet[0] == 0x02) return packet;
        if (packet[0] == 0x22) return velmor::MakeError("the client asked for a resync");
    }
}
}  // namespace

ExpectedPacket WalkRequest(std::uint8_t direction, std::uint8_t sequence, std::uint32_t key) {
    return {"0x02 walk request",
            Wire(0x02, false).u8(direction).u8(sequence).u32(key).done(),
            {{1, 1, "direction"}, {2, 1, "sequence"}, {3, 4, "key"}}};
}

Bytes MovePlayerPacket(std::uint8_t direction) {
    return Wire(0x97, false).u8(direction).done();
}

velmor::Status PlayWalk(ShardPeer& game, const std::vector<WalkTurn>& turns, int timeoutMs,
                        const std::function<void(std::size_t turn)>& answered) {
    for (std::size_t i = 0; i < turns.size(); ++i) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        auto request = NextWalkRequest(game, deadline);
        if (!request) return velmor::MakeError("turn " + std::to_string(i) + ": " + request.error().message);
        if (auto difference = DescribeDifference(i, turns[i].request, *request))
            return velmor::MakeError(*difference);
        if (!turns[i].answer.empty()) TRY(game.Send(turns[i].answer));
        if (answered) answered(i);
    }
    return {};
}

}  // namespace testshard
