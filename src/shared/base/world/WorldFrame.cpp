// The world's side of the drawn frame.
#include "shared/base/world/WorldFrame.h"

#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/world/DirtyRect.h"

namespace {

// Ties the display code's callbacks to the connection and the dirty-rectangle code. The death
// report is dropped when there is no connection.
void SendDeathStatus() {
    const auto& connection = Connections::CurrentConnection();
    if (!connection) return;
    connection->Send(BuildDeathStatusPacket(2));  // 2: the death fade has ended
}

}  // namespace

void InstallWorldFrame() {
    GraphicHooks& hooks = GraphicManagerHooks();
    hooks.connectionExists = [] { return Connections::CurrentConnection() != nullptr; };
    hooks.renderWorld = RenderDirtyRects;
    // The redraw is marked first and happens even when no report can be sent.
    hooks.deathFadeEnded = [] {
        DirtyFullScreen();
        SendDeathStatus();
    };
    // Clearing the flag first lets the full invalidation start from an unset state, whatever the
    // previous buffer left behind.
    hooks.backBufferMade = [] {
        Render().whollyDirty = false;
        DirtyFullScreen();
    };
    // Looked up at call time, so the answer follows the current login state.
    hooks.inWorld = [] { return GetLoginLink().inGame; };
    GetLoginLink().drawFrame = [] { GraphicManager::DrawFrame(); };
}
