// The object service's accessor.
#include "shared/base/world/ObjectService.h"

#include "shared/base/foundation/Services.h"

// Reads the hub on each call, so a kept reference misses later changes.
ObjectService& Objects() {
    static NullObjectService none;
    ObjectService* service = ServiceHub().objects;
    return service != nullptr ? *service : none;
}
