// The gump service's accessor and its null implementation.
#include "shared/base/ui/GumpService.h"

#include "shared/base/foundation/Services.h"
#include "shared/base/render/GraphicManager.h"

// Callers get a working gump service at every moment: the hub's when one is set, else a shared
// null one that still makes the drawing surface.
void NullGumpService::CreateDrawDC(std::int32_t width, std::int32_t height) {
    GraphicManager::CreateDrawDC(width, height);
}

GumpService& Gumps() {
    static NullGumpService none;
    GumpService* service = ServiceHub().gumps;
    return service != nullptr ? *service : none;
}
