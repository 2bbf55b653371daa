// The target request and its replies.
#include "shared/base/handlers/TargetHandlers.h"

#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/handlers/AppService.h"
#include "shared/base/net/SendService.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/world/CDrawItem.h"
#include "shared/base/world/objects.h"

namespace {
LastTargetRecord g_lastTarget;
TargetResponse g_response = nullptr;

constexpr std::uint8_t kObjectReply = 0;
constexpr std::uint8_t kLocationReply = 1;

void SendReply(std::uint8_t type, std::uint32_t serial, std::uint16_t x, std::uint16_t y, std::int16_t z,
               std::uint16_t graphic) {
    if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection())
        main->Send(BuildTargetResponsePacket(type, serial, x, y, z, graphic));
}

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
    AppSide().EnterTargetingMode();
    TargetRequestState& pending = PendingTarget();
    pending.type = type;
    pending.cursorId = cursorId;
    pending.cursorFlags = flags;
    g_response = SendTargetResponsePacket;
    return {};
}

void SendTargetResponsePacket(CDrawItem* item) {
    if (item == nullptr) return;
    const auto x = static_cast<std::uint16_t>(item->m_x);
    const auto y = static_cast<std::uint16_t>(item->m_y);
    const std::int16_t z = item->m_z;
    if (item->IsLand()) {
        g_lastTarget = {LastTargetKind::Land, 0, x, y, z, 0};
        SendReply(kLocationReply, 0, x, y, z, 0);
    } else if (CObj* object = AsObject(item); object != nullptr && item->IsDynamic()) {
        if (!item->IsPlayer()) {
            const bool wasLast =
                g_lastTarget.kind == LastTargetKind::Object && g_lastTarget.serial == object->Serial();
            g_lastTarget = {LastTargetKind::Object, object->Serial(), x, y, z, object->m_graphic};
            if (item->IsMobile() && !wasLast) GameWindows().OpenLastTargetGump(object->Serial());
        }
        SendReply(kObjectReply, object->Serial(), x, y, z, object->m_graphic);
    } else {
        const auto graphic = static_cast<std::uint16_t>(object != nullptr ? object->m_graphic : 0);
        g_lastTarget = {LastTargetKind::Static, 0, x, y, z, graphic};
        SendReply(kLocationReply, 0, x, y, z, graphic);
    }
    EndTargeting();
}

void SendTargetCancelPacket() {
    // The send service builds the cancel form from the kept request and clears its flags.
    Sends().SendTargetCancelPacket();
    EndTargeting();
    g_response = nullptr;
}
