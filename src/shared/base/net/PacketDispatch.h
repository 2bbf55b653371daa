// The handler table: one entry per packet id, filled by the subsystems that handle them,
// and the context a handler is called with.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/ByteReader.h"
#include "core/Result.h"
#include "shared/base/net/PacketTable.h"

class CClientSock;
struct LoginLink;
struct ShardConnection;

// What a handler works with, in place of reaching for the connection list's globals.
struct PacketContext {
    PacketId id;
    // The connection the packet came on, and its record in the connection list.
    CClientSock& connection;
    ShardConnection& record;
    // The main connection: every builder sends through it.
    std::shared_ptr<CClientSock>& mainConnection;
    // The connection a relay or a loss closed last: kept alive while its buffer is framed.
    std::shared_ptr<CClientSock>& retiredConnection;
    // The login flow's seed, credentials and flags.
    LoginLink& login;
};

// A handler reads its packet's fields from `body`: the bytes after the id (and after the
// length field of a variable id), bounded by the framed length. A read that fails is
// returned as the error; the dispatcher logs it with the id and drops the packet.
using PacketHandler = velmor::Status (*)(PacketContext& context, velmor::ByteReader body);

// The handler of an id, or null for ids without one (those raise the "Oops" box) and for
// the grouping id, which the dispatcher handles itself.
PacketHandler GetPacketHandler(std::uint8_t id);
// The whole table, indexed by id: framing reads it once for each packet.
const std::array<PacketHandler, 256>& PacketHandlerTable();
// Installs a handler for an id the dispatcher has a name for; false (and nothing changes)
// for an id that has none, and for the grouping id, which the dispatcher handles itself.
bool SetPacketHandler(PacketId id, PacketHandler handler);
// The handler's name for an id that has one, else null.
const char* PacketHandlerName(std::uint8_t id);
// Puts every entry back to its first state: an empty handler for each named id. The
// subsystems install theirs at start-up (RegisterHandlers).
void ResetPacketHandlers();

// The id of the last packet a handler was called for; -1 at start.
std::int32_t& LastPacketId();
