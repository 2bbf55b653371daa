// The map service answered by the map manager.
#include "shared/base/world/MapManagerService.h"

#include "shared/base/world/MapManager.h"
#include "shared/base/world/Season.h"

// Passes the map service's calls straight on to the map manager and the world's free functions,
// keeping no copy of the map, centre, area or season. A new map is recorded as the server's number
// first, and CurrentMap reads that record back.
void MapManagerService::SetMap(std::uint8_t map) {
    MapManager::SetServerMapNumber(map);
    MapManager::SetMap(map);
}

std::uint8_t MapManagerService::CurrentMap() const {
    return MapManager::State().serverMapNumber;
}

void MapManagerService::SetCenter(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t areaId) {
    const MapState& state = MapManager::State();
    // Only x is compared, so y and z are ignored when x is -1; the stored centre goes back in with
    // the new area id.
    if (x == kKeepCenter)
        MapManager::SetCenter(state.centerX, state.centerY, state.centerZ, areaId);
    else
        MapManager::SetCenter(x, y, z, areaId);
}

std::int32_t MapManagerService::AreaId() const {
    return MapManager::State().boundsId;
}

void MapManagerService::ClearWorld() {
    ::ClearWorld();
}

void MapManagerService::ResetMapWindow() {
    MapManager::ForgetMapWindow();
}

void MapManagerService::TurnOnBlockCheck() {
    MapManager::EnableBlockCheck();
}

std::int32_t MapManagerService::Season() const {
    return CurrentSeason();
}

void MapManagerService::SetSeason(std::int32_t season) {
    ::SetSeason(season);
}

MapManagerService& TheMapManagerService() {
    static MapManagerService service;
    return service;
}
