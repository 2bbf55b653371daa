// The packet table (id to total length) and the packet layer's start-up.
#include "shared/base/net/PacketTable.h"

#include "shared/base/foundation/QZReport.h"

namespace {
constexpr std::uint16_t V = kPacketVariable;

// Lengths by id, sixteen to a row; the last row stops at 0xCC.
constexpr std::uint16_t kLengths[kPacketIdCount] = {
    104, 5,  7,  V,   2,   5,   5,  7,   14,  5,  11, 266, V,   3,  V,  61,  // 0x00
    215, V,  V,  10,  6,   9,   1,  V,   V,   V,  V,  37,  V,   5,  4,  8,   // 0x10
    19,  8,  3,  26,  7,   20,  5,  2,   5,   1,  5,  2,   2,   17, 15, 10,  // 0x20
    5,   1,  2,  2,   10,  653, V,  8,   7,   9,  V,  V,   V,   2,  37, V,   // 0x30
    201, V,  V,  553, 713, 5,   V,  11,  73,  93, 5,  9,   V,   V,  6,  2,   // 0x40
    V,   V,  V,  2,   12,  1,   11, 110, 106, V,  V,  4,   2,   73, V,  49,  // 0x50
    5,   9,  15, 13,  1,   4,   V,  21,  V,   V,  3,  9,   19,  3,  14, V,   // 0x60
    28,  V,  5,  2,   V,   35,  16, 17,  V,   9,  V,  2,   V,   13, 2,  V,   // 0x70
    62,  V,  2,  39,  69,  2,   V,  V,   66,  V,  V,  V,   11,  V,  V,  V,   // 0x80
    19,  65, V,  99,  V,   9,   V,  2,   V,   26, V,  258, 309, 51, V,  V,   // 0x90
    3,   9,  9,  9,   149, V,   V,  4,   V,   V,  5,  V,   V,   V,  V,  13,  // 0xA0
    V,   V,  V,  V,   V,   64,  9,  V,   V,   3,  6,  9,   3,   V,  V,  V,   // 0xB0
    36,  V,  V,  V,   6,   203, 1,  49,  2,   6,  6,  7,   V,                // 0xC0
};

constexpr std::array<PacketRecord, kPacketIdCount> BuildTable() {
    std::array<PacketRecord, kPacketIdCount> table{};
    for (std::size_t id = 0; id < kPacketIdCount; ++id)
        table[id] = PacketRecord{static_cast<std::uint8_t>(id), kLengths[id]};
    return table;
}
}  // namespace

const std::array<PacketRecord, kPacketIdCount> PacketTable = BuildTable();

bool IsVariablePacket(unsigned id) {
    return IsKnownPacketId(id) && (PacketTable[id].length & kPacketVariable) != 0;
}

std::uint16_t FixedPacketLength(unsigned id) {
    if (!IsKnownPacketId(id) || IsVariablePacket(id)) return 0;
    return PacketTable[id].length;
}

namespace PacketManager {
void startup() {
    QZReport::print("PacketManager::startup: begin.\n");
}

// The main window holds no menu here (it asks for a menu resource the program does not
// carry), so there is no menu handle to destroy.
void shutdown() {}
}  // namespace PacketManager
