// The send service with the real builders.
#include "shared/base/net/ClientSendService.h"

#include <memory>

#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/TargetState.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/net/socklib.h"

namespace {
void SendOnMain(const velmor::Result<Packet>& packet) {
    // The main connection is looked up anew for each packet, so nothing here holds on to one that
    // has been replaced.
    if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection()) main->Send(packet);
}
}  // namespace

void ClientSendService::SendKeepAlive() {
    SendOnMain(BuildPingPacket(0));
}

void ClientSendService::SendTextCommand(std::uint8_t type, const char* text) {
    // A null text is sent as an empty one, so the builder never receives a null pointer.
    SendOnMain(BuildTextCommandPacket(type, text != nullptr ? text : ""));
}

void ClientSendService::SendWarMode(std::uint8_t mode, const std::array<std::uint8_t, 3>& bytes) {
    SendOnMain(BuildWarModePacket(mode, bytes[0], bytes[1], bytes[2]));
}

void ClientSendService::SendTargetCancelPacket() {
    SendOnMain(BuildTargetResponsePacket(0, 0, 0xFFFF, 0xFFFF, 0, 0));
    // The reply carries the request's flags although they are not among the arguments above, so
    // they may be cleared only after the packet is built. They are cleared even when there was no
    // connection to send on.
    PendingTarget().cursorFlags = 0;
}

void ClientSendService::SendDeathStatus() {
    SendOnMain(BuildDeathStatusPacket(0));
}

void ClientSendService::RequestHelp() {
    SendOnMain(BuildHelpRequestPacket(0, ""));
}
