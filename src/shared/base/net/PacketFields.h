// Field writers and readers: the only way packets are built and read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Writers. The packet under construction is the caller's buffer; its id goes in byte 0
// first (PacketBegin) and decides where the write position lives: in bytes 1-2 (host
// order) for a variable id, else in one shared position, so only one fixed-length packet
// can be under construction at a time. Numbers go out big-endian.
//
// Every writer checks the buffer's size and the 16-bit position: a field that does not
// fit is not written, the position stays, a warning is logged and the writer returns false.
void PacketBegin(std::span<std::uint8_t> buffer, std::uint8_t id);
bool PacketWriteByte(std::span<std::uint8_t> buffer, std::uint8_t value);
bool PacketWriteShort(std::span<std::uint8_t> buffer, std::uint16_t value);
bool PacketWriteLong(std::span<std::uint8_t> buffer, std::uint32_t value);
bool PacketWriteBytes(std::span<std::uint8_t> buffer, const void* source, std::size_t count);
// Copies the characters' bytes as they lie in memory; callers that need big-endian text
// swap first.
bool PacketWriteUnicode(std::span<std::uint8_t> buffer, const char16_t* source, std::size_t count);
std::uint16_t PacketGetWritePos(std::span<const std::uint8_t> buffer);
std::uint16_t PacketSetWritePos(std::span<std::uint8_t> buffer, std::uint16_t position);

// Readers of a received packet. `packet` spans exactly the framed packet (id first; for a
// variable id bytes 1-2 already hold the length in host order). Offsets count from the end
// of the header. A read past the packet's end reads nothing, leaves the offset, sets the
// value to 0 and returns false: the handler stops there.
[[nodiscard]] bool PacketReadByte(std::span<const std::uint8_t> packet, std::uint32_t& offset,
                                  std::uint8_t& value);
[[nodiscard]] bool PacketReadShort(std::span<const std::uint8_t> packet, std::uint32_t& offset,
                                   std::uint16_t& value);
[[nodiscard]] bool PacketReadLong(std::span<const std::uint8_t> packet, std::uint32_t& offset,
                                  std::uint32_t& value);
// Points at the bytes without copying; count 0 points at the current position.
[[nodiscard]] bool PacketReadBytes(std::span<const std::uint8_t> packet, std::uint32_t& offset,
                                   const std::uint8_t*& bytes, std::size_t count);

// The packet's payload bytes behind the header, for bounded sub-readers.
std::span<const std::uint8_t> PacketPayload(std::span<const std::uint8_t> packet);
