// WorldMediaService: the world's answers to the sound and music players: the player object,
// its place and war mode, and the map's tile distance.
#pragma once

#include "shared/base/media/MediaWorldService.h"

class WorldMediaService final : public MediaWorldService {
public:
    bool PlayerExists() override;
    TilePoint PlayerPosition() override;
    bool PlayerInWarMode() override;
    std::int32_t GetTileDistance(TilePoint a, TilePoint b) override;
};

// The one the hub holds from start-up.
WorldMediaService& TheWorldMediaService();
