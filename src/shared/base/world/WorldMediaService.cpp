// The world's answers to the sound and music players.
#include "shared/base/world/WorldMediaService.h"

#include "shared/base/world/MapManager.h"
#include "shared/base/world/objects.h"

// Answers the media players from the live player object, fetched anew on each call, so no pointer
// outlives the player.
bool WorldMediaService::PlayerExists() {
    return ThePlayer() != nullptr;
}

// Without a player this gives a default point, which only PlayerExists can tell from a real place.
TilePoint WorldMediaService::PlayerPosition() {
    const CPlayerMobile* player = ThePlayer();
    if (player == nullptr) return {};
    return {player->m_x, player->m_y};
}

bool WorldMediaService::PlayerInWarMode() {
    const CPlayerMobile* player = ThePlayer();
    return player != nullptr && player->m_warMode != 0;
}

// The leading :: reaches the map's function; without it the call would find this member and
// recurse.
std::int32_t WorldMediaService::GetTileDistance(TilePoint a, TilePoint b) {
    return ::GetTileDistance({a.x, a.y}, {b.x, b.y});
}

WorldMediaService& TheWorldMediaService() {
    static WorldMediaService service;
    return service;
}
