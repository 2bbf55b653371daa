// The world services' accessor.
#include "shared/base/world/WorldServices.h"

#include "shared/base/foundation/Services.h"

WorldServices& WorldSide() {
    static NullWorldServices none;
    WorldServices* service = ServiceHub().world;
    return service != nullptr ? *service : none;
}
