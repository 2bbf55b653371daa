// The map service's accessor.
#include "shared/base/world/MapService.h"

#include "shared/base/foundation/Services.h"

MapService& Maps() {
    static NullMapService none;
    MapService* service = ServiceHub().maps;
    return service != nullptr ? *service : none;
}
