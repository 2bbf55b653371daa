// Seasons: the current season and the tables that change how land and statics look in it.
#pragma once

#include <cstdint>

constexpr std::int32_t kSeasonCount = 5;
// The season a cleared world starts in.
constexpr std::int32_t kClearedWorldSeason = 1;

// The current season, 0..4.
std::int32_t CurrentSeason();
void SetSeason(std::int32_t season);

// The land tile to draw for `tile` in the current season: the season's table for seasons 0..3
// (built on the first call), the tile itself in season 4 and outside 0..0x3FFF.
std::int32_t SeasonLandTile(std::int32_t tile);
// The static tile to use for `tile` in the current season.
std::int32_t SeasonStaticTile(std::int32_t tile);
