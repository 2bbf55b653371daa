// The packet table (id to total length) and the packet layer's start-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One record of the table: the id and the whole packet's length in bytes, id included.
// Bit 15 of the length marks an id whose packets carry their own length in bytes 1-2.
struct PacketRecord {
    std::uint8_t id;
    std::uint16_t length;
};

constexpr std::uint16_t kPacketVariable = 0x8000;
constexpr std::size_t kPacketIdCount = 0xCD;  // ids 0x00..0xCC
constexpr std::uint8_t kLastPacketId = 0xCC;

extern const std::array<PacketRecord, kPacketIdCount> PacketTable;

// True for ids the table lists (0x00..0xCC); no other id can be framed.
inline bool IsKnownPacketId(unsigned id) {
    return id <= kLastPacketId;
}
// True when the id's packets carry their own length; false for unknown ids.
bool IsVariablePacket(unsigned id);
// The fixed length of a known fixed id, 0 for variable and unknown ids.
std::uint16_t FixedPacketLength(unsigned id);
// Bytes in front of the first field: 3 for variable ids (id and length), else 1.
inline std::size_t PacketHeaderSize(unsigned id) {
    return IsVariablePacket(id) ? 3 : 1;
}

namespace PacketManager {
void startup();
void shutdown();
}  // namespace PacketManager
