// Field writers and readers: the only way packets are built and read.
#include "shared/base/net/PacketFields.h"

#include <cstring>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/PacketTable.h"

namespace {
// The write position of the fixed-length packet under construction.
std::uint16_t g_sharedWritePos = 0;

std::uint16_t ReadHostU16(const std::uint8_t* at) {
    std::uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void WriteHostU16(std::uint8_t* at, std::uint16_t value) {
    std::memcpy(at, &value, sizeof value);
}

bool HasPositionField(std::span<const std::uint8_t> buffer) {
    return buffer.size() >= 3 && IsVariablePacket(buffer[0]);
}

// Reserves `count` bytes at the write position; null when they do not fit.
std::uint8_t* Reserve(std::span<std::uint8_t> buffer, std::size_t count, const char* writer) {
    if (buffer.empty()) return nullptr;
    const std::size_t position = PacketGetWritePos(buffer);
    if (position + count > buffer.size() || position + count > 0xFFFF) {
        QZReport::warning("%s: packet 0x%02X is full (%zu + %zu bytes of %zu); field dropped.\n", writer,
                          buffer[0], position, count, buffer.size());
        return nullptr;
    }
    PacketSetWritePos(buffer, static_cast<std::uint16_t>(position + count));
    return buffer.data() + position;
}

// Finds `count` payload bytes at `offset`; null past the packet's end.
const std::uint8_t* Locate(std::span<const std::uint8_t> packet, std::uint32_t offset, std::size_t count) {
    if (packet.empty()) return nullptr;
    const std::size_t start = PacketHeaderSize(packet[0]) + std::size_t{offset};
    if (start > packet.size() || count > packet.size() - start) return nullptr;
    return packet.data() + start;
}
}  // namespace

void PacketBegin(std::span<std::uint8_t> buffer, std::uint8_t id) {
    if (buffer.empty()) return;
    buffer[0] = id;
    if (HasPositionField(buffer))
        WriteHostU16(buffer.data() + 1, 3);
    else
        g_sharedWritePos = 1;
}

std::uint16_t PacketGetWritePos(std::span<const std::uint8_t> buffer) {
    if (HasPositionField(buffer)) return ReadHostU16(buffer.data() + 1);
    return g_sharedWritePos;
}

std::uint16_t PacketSetWritePos(std::span<std::uint8_t> buffer, std::uint16_t position) {
    if (HasPositionField(buffer))
        WriteHostU16(buffer.data() + 1, position);
    else
        g_sharedWritePos = position;
    return position;
}

bool PacketWriteByte(std::span<std::uint8_t> buffer, std::uint8_t value) {
    std::uint8_t* at = Reserve(buffer, 1, "PacketWriteByte");
    if (at == nullptr) return false;
    at[0] = value;
    return true;
}

bool PacketWriteShort(std::span<std::uint8_t> buffer, std::uint16_t value) {
    std::uint8_t* at = Reserve(buffer, 2, "PacketWriteShort");
    if (at == nullptr) return false;
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
    return true;
}

bool PacketWriteLong(std::span<std::uint8_t> buffer, std::uint32_t value) {
    std::uint8_t* at = Reserve(buffer, 4, "PacketWriteLong");
    if (at == nullptr) return false;
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    return true;
}

bool PacketWriteBytes(std::span<std::uint8_t> buffer, const void* source, std::size_t count) {
    std::uint8_t* at = Reserve(buffer, count, "PacketWriteBytes");
    if (at == nullptr) return false;
    if (count > 0) std::memcpy(at, source, count);
    return true;
}

bool PacketWriteUnicode(std::span<std::uint8_t> buffer, const char16_t* source, std::size_t count) {
    std::uint8_t* at = Reserve(buffer, count * 2, "PacketWriteUnicode");
    if (at == nullptr) return false;
    if (count > 0) std::memcpy(at, source, count * 2);
    return true;
}

bool PacketReadByte(std::span<const std::uint8_t> packet, std::uint32_t& offset, std::uint8_t& value) {
    const std::uint8_t* at = Locate(packet, offset, 1);
    value = at ? at[0] : 0;
    if (at == nullptr) return false;
    offset += 1;
    return true;
}

bool PacketReadShort(std::span<const std::uint8_t> packet, std::uint32_t& offset, std::uint16_t& value) {
    const std::uint8_t* at = Locate(packet, offset, 2);
    value = at ? static_cast<std::uint16_t>(at[0] << 8 | at[1]) : 0;
    if (at == nullptr) return false;
    offset += 2;
    return true;
}

bool PacketReadLong(std::span<const std::uint8_t> packet, std::uint32_t& offset, std::uint32_t& value) {
    const std::uint8_t* at = Locate(packet, offset, 4);
    value = 0;
    if (at == nullptr) return false;
    for (int i = 0; i < 4; ++i) value = value << 8 | at[i];
    offset += 4;
    return true;
}

bool PacketReadBytes(std::span<const std::uint8_t> packet, std::uint32_t& offset, const std::uint8_t*& bytes,
                     std::size_t count) {
    bytes = Locate(packet, offset, count);
    if (bytes == nullptr) return false;
    offset += static_cast<std::uint32_t>(count);
    return true;
}

std::span<const std::uint8_t> PacketPayload(std::span<const std::uint8_t> packet) {
    if (packet.empty()) return {};
    const std::size_t header = PacketHeaderSize(packet[0]);
    if (header > packet.size()) return {};
    return packet.subspan(header);
}
