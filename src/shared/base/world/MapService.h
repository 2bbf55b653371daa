// MapService: what the packet handlers ask of the map manager (`MapManager`), with a null
// implementation that only keeps the number until the map manager exists.
#pragma once

#include <cstdint>

class MapService {
public:
    virtual ~MapService() = default;

    // `MapManager::SetMap`: the map the main connection's server put the player on.
    virtual void SetMap(std::uint8_t map) = 0;
    // The number last set.
    virtual std::uint8_t CurrentMap() const = 0;
};

// Without a map manager the number is kept and nothing is loaded.
class NullMapService final : public MapService {
public:
    void SetMap(std::uint8_t map) override { m_map = map; }
    std::uint8_t CurrentMap() const override { return m_map; }

private:
    std::uint8_t m_map = 0;
};

// The map service in the hub, else the null one.
MapService& Maps();
