// The world's side of the drawn frame.
#include "shared/base/world/WorldFrame.h"

#include <array>

#include "shared/base/net/LoginLink.h"
#include "shared/base/net/PacketFields.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/world/DirtyRect.h"

namespace {

void SendDeathStatus() {
    const auto& connection = Connections::CurrentConnection();
    if (!connection) return;
    // Death status (0x2C, 2 bytes): 0: id; 1: status, 2 once the fade has ended.
    std::array<std::uint8_t, 2> packet{};
    PacketBegin(packet, 0x2C);
    PacketWriteByte(packet, 2);
    connection->Send(packet);
}

}  // namespace

void InstallWorldFrame() {
    GraphicHooks& hooks = GraphicManagerHooks();
    hooks.connectionExists = [] { return Connections::CurrentConnection() != nullptr; };
    hooks.renderWorld = RenderDirtyRects;
    hooks.deathFadeEnded = [] {
        DirtyFullScreen();
        SendDeathStatus();
    };
    hooks.backBufferMade = [] {
        Render().whollyDirty = false;
        DirtyFullScreen();
    };
    hooks.inWorld = [] { return GetLoginLink().inGame; };
    GetLoginLink().drawFrame = [] { GraphicManager::DrawFrame(); };
}
