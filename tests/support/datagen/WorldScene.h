// The generated world of the tests and the sample install: a 40 x 40 area of flat ground,
// hills, a ridge steep enough to face away, a raised rock mesa to stand under (a cave), trees,
// walls, a lantern, a hued static and statics that change with the season; the same scene
// again across the wrap seam (x 5100..5119 and 0..20). Its land tiles have textures of both
// sizes and land art; its statics have art and tile data.
#pragma once

#include <cstdint>
#include <vector>

#include "Art.h"
#include "Install.h"
#include "Map.h"
#include "TileData.h"

namespace datagen {

namespace world {
// The scene's corner cells.
constexpr std::int32_t kSceneX = 100, kSceneY = 100;
constexpr std::int32_t kSceneSize = 40;
constexpr std::int32_t kSeamSceneX = 5100;  // continues at x 0 after 5119
constexpr std::int32_t kSeamSceneY = 100;
constexpr std::int32_t kSeamSceneWidth = 41;

// Land tiles.
constexpr std::uint16_t kGrass = 3;          // texture 1 (64)
constexpr std::uint16_t kDirt = 4;           // texture 2 (128)
constexpr std::uint16_t kRock = 5;           // texture 3 (64)
constexpr std::uint16_t kSeasonGrass = 196;  // season 3 shows 282
constexpr std::uint16_t kSnow = 282;         // texture 4 (64)
// Statics.
constexpr std::uint16_t kWallAlongX = 600;
constexpr std::uint16_t kWallAlongY = 601;
constexpr std::uint16_t kBush = 3248;      // 3149 in season 0, 6946 in season 2, 7086 in season 4
constexpr std::uint16_t kHuedGraphic = 4;  // the sample's grey column
constexpr std::uint16_t kStaticHue = 33;
// Where the scene's local cell (u, v) lies: the main scene and the seam scene.
constexpr std::int32_t SceneX(std::int32_t u) {
    return kSceneX + u;
}
constexpr std::int32_t SeamX(std::int32_t u) {
    return u < 20 ? kSeamSceneX + u : u - 20;
}
// The mesa's cells, where a mobile at z 0 stands underground.
constexpr std::int32_t kMesaFirst = 28, kMesaLast = 35;
constexpr std::int8_t kMesaZ = 40;
}  // namespace world

// The scene's cell at local (u, v).
MapCellSpec SceneCell(std::int32_t u, std::int32_t v);
// The scene's statics at local cells (x, y are local u, v).
std::vector<StaticSpec> SceneStatics();

// The whole map with both scenes.
MapDescription SceneMap();
std::vector<Texture> SceneTextures();
std::vector<Item> SceneArtItems();  // land and item art of the scene (not the sample's)
std::vector<LandTileRecord> SceneLandTiles();
std::vector<StaticTileRecord> SceneStaticTiles();

// Everything the scene needs: map, statics, textures, and the sample's art and tile data with
// the scene's added.
void WriteSampleWorld(const Install& install);

}  // namespace datagen
