// The older field writers, kept only for the display's death-status send.
#include "shared/base/net/PacketFields.h"

#include <cstring>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/PacketTable.h"

namespace {
// The write position of the fixed-length packet under construction.
std::uint16_t g_sharedWritePos = 0;

bool HasPositionField(std::span<const std::uint8_t> buffer) {
    // The size test comes first, so an empty buffer is never indexed. A variable id in a buffer
    // under 3 bytes has no room for the position and uses the shared one.
    return buffer.size() >= 3 && IsVariablePacket(buffer[0]);
}

void SetWritePos(std::span<std::uint8_t> buffer, std::uint16_t position) {
    if (HasPositionField(buffer))
        std::memcpy(buffer.data() + 1, &position, sizeof position);
    else
        g_sharedWritePos = position;
}
}  // namespace

void PacketBegin(std::span<std::uint8_t> buffer, std::uint8_t id) {
    if (buffer.empty()) return;
    buffer[0] = id;
    // Writing starts after the id, or after the id and the two position bytes. The id must already
    // be in place, as HasPositionField reads it.
    SetWritePos(buffer, HasPositionField(buffer) ? 3 : 1);
}

std::uint16_t PacketGetWritePos(std::span<const std::uint8_t> buffer) {
    if (!HasPositionField(buffer)) return g_sharedWritePos;
    std::uint16_t position;
    // Copied with memcpy because byte 1 may not be aligned for a 16-bit read.
    std::memcpy(&position, buffer.data() + 1, sizeof position);
    return position;
}

bool PacketWriteByte(std::span<std::uint8_t> buffer, std::uint8_t value) {
    if (buffer.empty()) return false;
    const std::size_t position = PacketGetWritePos(buffer);
    // In a 5-byte buffer position 4 still fits; position 5 is refused and stays unchanged.
    if (position + 1 > buffer.size()) {
        QZReport::warning("PacketWriteByte: packet 0x%02X is full (%zu bytes); field dropped.\n", buffer[0],
                          buffer.size());
        return false;
    }
    buffer[position] = value;
    SetWritePos(buffer, static_cast<std::uint16_t>(position + 1));
    return true;
}
