// MediaWorldService: what the sound and music players ask of the world (the player's
// existence, place and war mode, the tile distance of the map), filled in by the world at
// start-up; until then the null form answers.
#pragma once

#include <cstdint>

struct TilePoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

class MediaWorldService {
public:
    virtual ~MediaWorldService() = default;
    virtual bool PlayerExists() = 0;
    virtual TilePoint PlayerPosition() = 0;
    virtual bool PlayerInWarMode() = 0;
    // `GetTileDistance` of the map: tiles between `a` and `b` (9999 across the wrap line).
    virtual std::int32_t GetTileDistance(TilePoint a, TilePoint b) = 0;
};

// Without a world: no player object, its place (0, 0), peace, and the plain distance.
class NullMediaWorldService final : public MediaWorldService {
public:
    bool PlayerExists() override { return false; }
    TilePoint PlayerPosition() override { return {}; }
    bool PlayerInWarMode() override { return false; }
    std::int32_t GetTileDistance(TilePoint a, TilePoint b) override;
};

// The service in the hub, else the null one.
MediaWorldService& MediaWorld();
