// MapManagerService: the map service of the packet handlers answered by the map manager: the
// server's set-map command keeps its number and changes the map; the centre, the area, the
// block check, the season and the cleared world are the map manager's.
#pragma once

#include "shared/base/world/MapService.h"

class MapManagerService final : public MapService {
public:
    void SetMap(std::uint8_t map) override;
    std::uint8_t CurrentMap() const override;
    void SetAreaBounds(const AreaBounds& bounds) override { m_bounds = bounds; }
    void SetCenter(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t areaId) override;
    std::int32_t AreaId() const override;
    void ClearWorld() override;
    void ResetMapWindow() override;
    void TurnOnBlockCheck() override;
    std::int32_t Season() const override;
    void SetSeason(std::int32_t season) override;

    const AreaBounds& Bounds() const { return m_bounds; }

private:
    AreaBounds m_bounds;
};

// The one the hub holds from start-up.
MapManagerService& TheMapManagerService();
