/*
 * Builds the help queue packets field by field and reports where the fields of a call entry start.
 * The offsets mirror the order and widths of the writes, so a change to one must be made in the
 * other.
 */
#include "support/testshard/HelpQueuePackets.h"

namespace testshard {

Bytes QueueEntryPacket(const QueueEntry& e) {
    Wire w(0xC3, true);
    w.u32(0).u32(e.callId).u32(e.callerNumber).u32(e.customerNumber).u32(e.customerSerial);
    // The override changes only the length byte; the name still goes out whole.
    w.u8(e.nameLength.value_or(static_cast<std::uint8_t>(e.name.size()))).text(e.name, e.name.size());
    w.u16(e.extra);
    w.u8(e.shardLength.value_or(static_cast<std::uint8_t>(e.shard.size()))).text(e.shard, e.shard.size());
    w.u32(e.seconds).u16(e.map).u32(e.x).u32(e.y).u32(static_cast<std::uint32_t>(e.z));
    w.u32(e.volume).u32(e.rank).u32(e.spare).u32(e.type);
    w.u8(static_cast<std::uint8_t>(e.anyShard)).text(e.tag, 3);
    w.u16(e.textUnits.value_or(static_cast<std::uint16_t>(e.text.size())));
    for (char16_t c : e.text) w.u8(static_cast<std::uint8_t>(c)).u8(static_cast<std::uint8_t>(c >> 8));
    return w.done();
}

Bytes NoQueueEntryPacket() {
    // 0xFFFFFFFF stands where an entry carries its call id.
    return Wire(0xC3, true).u32(0).u32(0xFFFFFFFF).done();
}

Bytes QueueCountPacket(std::uint32_t count) {
    return Wire(0xCB, false).u16(0).u32(count).done();
}

std::vector<QueueField> QueueEntryFields(const QueueEntry& e) {
    // Offsets follow the real string sizes, never the overridden lengths. With the default name
    // (5) and shard (17), m is 22 and the text starts at 89.
    const std::size_t m = e.name.size() + e.shard.size();
    return {{"unread", 3},
            {"call id", 7},
            {"caller number", 11},
            {"customer number", 15},
            {"customer serial", 19},
            {"name length", 23},
            {"name", 24},
            {"extra", 24 + e.name.size()},
            {"shard length", 26 + e.name.size()},
            {"shard", 27 + e.name.size()},
            {"seconds", 27 + m},
            {"map", 31 + m},
            {"x", 33 + m},
            {"y", 37 + m},
            {"z", 41 + m},
            {"volume", 45 + m},
            {"rank", 49 + m},
            {"spare", 53 + m},
            {"type", 57 + m},
            {"any shard", 61 + m},
            {"tag", 62 + m},
            {"text units", 65 + m},
            {"text", 67 + m}};
}

}  // namespace testshard
