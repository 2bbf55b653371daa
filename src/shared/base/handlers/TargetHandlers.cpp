// The target request and its replies.
#include "shared/base/handlers/TargetHandlers.h"

#include <vector>

#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/handlers/AppService.h"
#include "shared/base/net/SendService.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/world/CDrawItem.h"
#include "shared/base/world/MultiPreview.h"
#include "shared/base/world/objects.h"

namespace {
// Runs the exchange in which the server asks for a target and the client answers with the player's
// pick. The three request handlers enter targeting mode, note the request in PendingTarget() and
// install SendTargetResponsePacket as the routine for the pick. That routine sends the answer,
// notes the pick as the last target unless it is the player, and leaves targeting mode; the cancel
// path sends its own form and removes the routine. The last target outlives the request, until
// another pick or a reset.
LastTargetRecord g_lastTarget;
TargetResponse g_response = nullptr;

constexpr std::uint8_t kObjectReply = 0;
constexpr std::uint8_t kLocationReply = 1;

void SendReply(std::uint8_t type, std::uint32_t serial, std::uint16_t x, std::uint16_t y, std::int16_t z,
               std::uint16_t graphic) {
    // Without a connection the reply is dropped silently; the caller still notes the target and
    // ends targeting.
    if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection())
        main->Send(BuildTargetResponsePacket(type, serial, x, y, z, graphic));
}

constexpr std::size_t kObjectListEntrySize = 10;

// A placement request arms the cursor like a plain one; its cursor flags stay as they were.
void ArmTargeting(std::uint8_t type, std::uint32_t cursorId) {
    AppSide().EnterTargetingMode();
    TargetRequestState& pending = PendingTarget();
    pending.type = type;
    pending.cursorId = cursorId;
    g_response = SendTargetResponsePacket;
}

// Clears only the cursor flags. The type and cursor id stay in the pending request until another
// one overwrites them.
void EndTargeting() {
    AppSide().LeaveTargetingMode();
    PendingTarget().cursorFlags = 0;
}
}  // namespace

LastTargetRecord& LastTarget() {
    return g_lastTarget;
}

TargetResponse InstalledTargetResponse() {
    return g_response;
}

// There is a single slot, so the new routine displaces the one a running request has installed.
void InstallTargetResponse(TargetResponse routine) {
    g_response = routine;
}

void ResetTargetHandlerData() {
    g_lastTarget = {};
    g_response = nullptr;
    ResetPendingTarget();
}

velmor::Status HandleTargetRequestPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t type = TRY(body.readU8());
    const std::uint32_t cursorId = TRY(body.readU32BE());
    const std::uint8_t flags = TRY(body.readU8());
    // Nothing changes until the fields are read, so a short packet cannot leave the cursor armed.
    // Unlike ArmTargeting, this path also stores the cursor flags.
    AppSide().EnterTargetingMode();
    TargetRequestState& pending = PendingTarget();
    pending.type = type;
    pending.cursorId = cursorId;
    pending.cursorFlags = flags;
    g_response = SendTargetResponsePacket;
    return {};
}

velmor::Status HandleMultiTargetPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t type = TRY(body.readU8());
    const std::uint32_t cursorId = TRY(body.readU32BE());
    TRY(body.skip(12));
    const std::uint16_t multi = TRY(body.readU16BE());
    // The offsets are sent as unsigned words but are signed: 0xFFFF means -1.
    const auto x = static_cast<std::int16_t>(TRY(body.readU16BE()));
    const auto y = static_cast<std::int16_t>(TRY(body.readU16BE()));
    const auto z = static_cast<std::int16_t>(TRY(body.readU16BE()));
    ArmTargeting(type, cursorId);
    // The preview is optional; without it the request is armed all the same and can be answered.
    if (CMultiPreview* preview = TheMultiPreview()) preview->LoadMulti(multi, x, y, z);
    return {};
}

velmor::Status HandleObjectListTargetPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t type = TRY(body.readU8());
    const std::uint32_t cursorId = TRY(body.readU32BE());
    const auto x = static_cast<std::int16_t>(TRY(body.readU16BE()));
    const auto y = static_cast<std::int16_t>(TRY(body.readU16BE()));
    const auto z = static_cast<std::int16_t>(TRY(body.readU16BE()));
    const std::uint16_t count = TRY(body.readU16BE());
    // Checked before memory is reserved, so the count cannot ask for more than the packet holds.
    // Three objects need 30 bytes; with 29 the packet is refused and targeting is not entered.
    if (body.remaining() < count * kObjectListEntrySize)
        return velmor::MakeError(std::to_string(count) + " objects do not fit in the packet");
    std::vector<ObjectListRecord> records;
    records.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        ObjectListRecord r;
        r.graphic = TRY(body.readU16BE());
        r.value = TRY(body.readU16BE());
        r.x = TRY(body.readU16BE());
        r.y = TRY(body.readU16BE());
        r.z = TRY(body.readU16BE());
        records.push_back(r);
    }
    // Armed only after every entry has been read, so that a refused list leaves an earlier request
    // untouched.
    ArmTargeting(type, cursorId);
    if (CMultiPreview* preview = TheMultiPreview()) preview->LoadObjectList(count, records, x, y, z);
    return {};
}

void SendTargetResponsePacket(CDrawItem* item) {
    // Returns without ending targeting, so a click on nothing leaves the request open for another
    // try.
    if (item == nullptr) return;
    const auto x = static_cast<std::uint16_t>(item->m_x);
    const auto y = static_cast<std::uint16_t>(item->m_y);
    const std::int16_t z = item->m_z;
    // Land and statics share the location reply and serial 0. Land sends graphic 0, while a static
    // sends the graphic of its object.
    if (item->IsLand()) {
        g_lastTarget = {LastTargetKind::Land, 0, x, y, z, 0};
        SendReply(kLocationReply, 0, x, y, z, 0);
    } else if (CObj* object = AsObject(item); object != nullptr && item->IsDynamic()) {
        if (!item->IsPlayer()) {
            // Has to be worked out before the record is overwritten on the next line. Picking the
            // same mobile twice in a row then opens its gump only the first time.
            const bool wasLast =
                g_lastTarget.kind == LastTargetKind::Object && g_lastTarget.serial == object->Serial();
            g_lastTarget = {LastTargetKind::Object, object->Serial(), x, y, z, object->m_graphic};
            if (item->IsMobile() && !wasLast) GameWindows().OpenLastTargetGump(object->Serial());
        }
        // Outside the test above, so the player's own pick is answered too, though the last target
        // stays what it was.
        SendReply(kObjectReply, object->Serial(), x, y, z, object->m_graphic);
    } else {
        // Anything that is neither land nor a dynamic object arrives here, including items that
        // are no object at all; those get graphic 0.
        const auto graphic = static_cast<std::uint16_t>(object != nullptr ? object->m_graphic : 0);
        g_lastTarget = {LastTargetKind::Static, 0, x, y, z, graphic};
        SendReply(kLocationReply, 0, x, y, z, graphic);
    }
    // Comes after the reply, so the reply is built while the request still has its cursor flags.
    EndTargeting();
}

void SendTargetCancelPacket() {
    // The send service builds the cancel form from the kept request and clears its flags.
    Sends().SendTargetCancelPacket();
    EndTargeting();
    g_response = nullptr;
}
