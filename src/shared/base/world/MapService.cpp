// The map service's accessor and the null map's centre and world reset.
#include "shared/base/world/MapService.h"

#include "shared/base/foundation/Services.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/DrawManager.h"

void NullMapService::SetCenter(std::int32_t x, std::int32_t y, std::int32_t, std::int32_t areaId) {
    DirtyFullScreen();
    if (x != kKeepCenter) {
        // Objects are kept or released by their distance to the centre.
        World().centerX = x;
        World().centerY = y;
    }
    m_areaId = areaId;
}

void NullMapService::ClearWorld() {
    m_season = 1;
    CObjectManager::ReleaseAll();
}

MapService& Maps() {
    static NullMapService none;
    MapService* service = ServiceHub().maps;
    return service != nullptr ? *service : none;
}
