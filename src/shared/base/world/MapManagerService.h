// MapManagerService: the map service of the packet handlers answered by the map manager: the
// server's set-map command keeps its number and changes the map.
#pragma once

#include "shared/base/world/MapService.h"

class MapManagerService final : public MapService {
public:
    void SetMap(std::uint8_t map) override;
    std::uint8_t CurrentMap() const override;
};

// The one the hub holds from start-up.
MapManagerService& TheMapManagerService();
