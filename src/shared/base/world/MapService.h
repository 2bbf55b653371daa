// MapService: what the packet handlers ask of the map manager (`MapManager`), with a null
// implementation that keeps the numbers and the centre until the map manager exists.
#pragma once

#include <cstdint>

// The server area: four bounds in tiles that the map manager turns into block bounds.
struct AreaBounds {
    std::uint16_t xStart = 0, yStart = 0, width = 0, height = 0;
    bool operator==(const AreaBounds&) const = default;
};

// The centre a call keeps: `MapService::SetCenter` with x of kKeepCenter moves nothing.
constexpr std::int32_t kKeepCenter = -1;

class MapService {
public:
    virtual ~MapService() = default;

    // `MapManager::SetMap`: the map the main connection's server put the player on.
    virtual void SetMap(std::uint8_t map) = 0;
    // The number last set.
    virtual std::uint8_t CurrentMap() const = 0;

    // The four bounds of the server area, stored for the next area id that differs.
    virtual void SetAreaBounds(const AreaBounds& bounds) = 0;
    // `MapManager::SetCenter`: the whole view is redrawn; unless x is kKeepCenter the centre
    // becomes (x, y, z); the area id is stored (and the block bounds recomputed) when it differs.
    virtual void SetCenter(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t areaId) = 0;
    // The area id stored last; -1 before the first and after a reset.
    virtual std::int32_t AreaId() const = 0;
    // `ClearWorld`: lights, the server's map byte and the season back to their start, every
    // object released, the map blocks and the walk state reset.
    virtual void ClearWorld() = 0;
    // The map window forgotten: its positions -9999, the block cache empty, the area id -1.
    virtual void ResetMapWindow() = 0;
    // The map-block check is on: differing blocks are reported to the server from now on.
    virtual void TurnOnBlockCheck() = 0;
    // The season of the main connection, 0..4 (`Seasons`).
    virtual std::int32_t Season() const = 0;
    virtual void SetSeason(std::int32_t season) = 0;
};

// Without a map manager the numbers are kept, the draw list follows the centre, clearing the
// world releases the objects, and nothing is loaded.
class NullMapService final : public MapService {
public:
    void SetMap(std::uint8_t map) override { m_map = map; }
    std::uint8_t CurrentMap() const override { return m_map; }
    void SetAreaBounds(const AreaBounds& bounds) override { m_bounds = bounds; }
    void SetCenter(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t areaId) override;
    std::int32_t AreaId() const override { return m_areaId; }
    void ClearWorld() override;
    void ResetMapWindow() override { m_areaId = -1; }
    void TurnOnBlockCheck() override { m_blockCheck = true; }
    std::int32_t Season() const override { return m_season; }
    void SetSeason(std::int32_t season) override { m_season = season; }

    const AreaBounds& Bounds() const { return m_bounds; }
    bool BlockCheck() const { return m_blockCheck; }

private:
    std::uint8_t m_map = 0;
    AreaBounds m_bounds;
    std::int32_t m_areaId = -1;
    bool m_blockCheck = false;
    std::int32_t m_season = 0;
};

// The map service in the hub, else the null one.
MapService& Maps();
