// The handler table: one entry per packet id, filled by the subsystems that handle them.
#pragma once

#include <cstdint>
#include <span>

// A handler gets the framed packet (id first; a variable packet's bytes 1-2 in host
// order). The connection it came from is the connection list's dispatch record.
using PacketHandler = void (*)(std::span<std::uint8_t> packet);

// The handler of an id, or null for ids without one (those raise the "Oops" box).
PacketHandler GetPacketHandler(std::uint8_t id);
// Installs a handler for an id the table has a name for; false (and nothing changes) for
// an id that has none.
bool SetPacketHandler(std::uint8_t id, PacketHandler handler);
// The handler's name for an id that has one, else null.
const char* PacketHandlerName(std::uint8_t id);
// Puts every entry back to its first state: the handlers that exist, empty entries for
// the ones still to come.
void ResetPacketHandlers();

// The id of the last packet a handler was called for; -1 at start.
std::int32_t& LastPacketId();
