// The media's view of the world: the accessor and the null form's distance.
#include "shared/base/media/MediaWorldService.h"

#include <algorithm>
#include <cstdlib>

#include "shared/base/foundation/Services.h"

std::int32_t NullMediaWorldService::GetTileDistance(TilePoint a, TilePoint b) {
    return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
}

MediaWorldService& MediaWorld() {
    static NullMediaWorldService none;
    MediaWorldService* service = ServiceHub().mediaWorld;
    return service != nullptr ? *service : none;
}
