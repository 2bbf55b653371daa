// The older field writers, kept only for the display's death-status send until that code
// moves to PacketWriter; nothing new uses them, and handlers read with ByteReader.
#pragma once

#include <cstdint>
#include <span>

// The packet under construction is the caller's buffer; its id goes in byte 0 first
// (PacketBegin) and decides where the write position lives: in bytes 1-2 (host order) for
// a variable id, else in one shared position, so only one fixed-length packet can be under
// construction at a time. A field that does not fit is not written, a warning is logged and
// the writer returns false. CClientSock::Send(std::span<std::uint8_t>) sends such a buffer.
void PacketBegin(std::span<std::uint8_t> buffer, std::uint8_t id);
bool PacketWriteByte(std::span<std::uint8_t> buffer, std::uint8_t value);
std::uint16_t PacketGetWritePos(std::span<const std::uint8_t> buffer);
