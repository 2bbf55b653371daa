// The map service answered by the map manager.
#include "shared/base/world/MapManagerService.h"

#include "shared/base/world/MapManager.h"

void MapManagerService::SetMap(std::uint8_t map) {
    MapManager::SetServerMapNumber(map);
    MapManager::SetMap(map);
}

std::uint8_t MapManagerService::CurrentMap() const {
    return MapManager::State().serverMapNumber;
}

MapManagerService& TheMapManagerService() {
    static MapManagerService service;
    return service;
}
