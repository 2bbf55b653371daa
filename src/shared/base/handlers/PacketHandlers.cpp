// The start-up step that installs every packet handler of this folder in the dispatcher.
#include "shared/base/handlers/PacketHandlers.h"

#include "shared/base/handlers/ExtendedHandlers.h"
#include "shared/base/handlers/ServerRelay.h"
#include "shared/base/net/PacketDispatch.h"

void RegisterHandlers() {
    SetPacketHandler(PacketId::ServerRelay, HandleServerRelayPacket);
    SetPacketHandler(PacketId::Extended, HandleExtendedPacket);
}

void UnregisterHandlers() {
    ResetPacketHandlers();
}
