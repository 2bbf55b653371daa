// The staff help queue as the test shard plays it: the count 0xCB and the call 0xC3, with the
// lengths of the names and the text given apart so that a script can lie about them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/testshard/WorldPackets.h"

namespace testshard {

struct QueueEntry {
    std::uint32_t callId = 7;
    std::uint32_t callerNumber = 3;
    std::uint32_t customerNumber = 5;
    std::uint32_t customerSerial = 0x00000077;
    std::string name = "Alice";
    std::uint16_t extra = 0;
    std::string shard = "Velmor Test Shard";
    std::uint32_t seconds = 75;
    std::uint16_t map = 1;
    std::uint32_t x = 1000, y = 2000;
    std::int32_t z = 0;
    std::uint32_t volume = 2, rank = 4, spare = 0, type = 0;
    std::int8_t anyShard = 0;
    std::string tag = "GQ1";
    std::u16string text = u"I am stuck";
    // Lengths written in place of the true ones (the bytes stay as they are).
    std::optional<std::uint8_t> nameLength, shardLength;
    std::optional<std::uint16_t> textUnits;
};

// 0xC3, the text's units low byte first.
Bytes QueueEntryPacket(const QueueEntry& entry);
// 0xC3 saying there is no call.
Bytes NoQueueEntryPacket();
// 0xCB
Bytes QueueCountPacket(std::uint32_t count);

// Where each field of the entry starts in its packet, by name, in wire order.
struct QueueField {
    const char* name;
    std::size_t offset;
};
std::vector<QueueField> QueueEntryFields(const QueueEntry& entry);

}  // namespace testshard
