// The walk service's accessor.
#include "shared/base/world/WalkService.h"

#include "shared/base/foundation/Services.h"

// Reads the hub on each call, so a service installed later is picked up.
WalkService& Walking() {
    static NullWalkService none;
    WalkService* service = ServiceHub().walking;
    return service != nullptr ? *service : none;
}
