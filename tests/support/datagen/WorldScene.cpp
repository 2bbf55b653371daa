// The generated world of the tests and the sample install.
#include "support/datagen/WorldScene.h"

#include <algorithm>
#include <cstdlib>

#include "support/datagen/Multi.h"

namespace datagen {

using namespace world;

// Builds the test world's terrain, statics, textures, art and tile records in memory, then writes
// them out as one install. One cell function and one list of statics, both in local (u, v)
// coordinates, feed the main scene and the seam scene, so the two match wherever they overlap.
// Land tiles, textures, art and tile data are tied together by number, so a new tile needs a
// matching entry in each table. WriteSampleWorld runs the builders and joins their tables to the
// sample's and the multis' before writing.
MapCellSpec SceneCell(std::int32_t u, std::int32_t v) {
    MapCellSpec cell{kGrass, 0};
    if (u == 20 || v == 20) cell.tile = kDirt;
    if (u >= 2 && u <= 8 && v >= 34) cell.tile = kSeasonGrass;
    // A hill: 4 up a cell, peak 20.
    const std::int32_t r = std::abs(u - 10) + std::abs(v - 10);
    // The distance is counted in cell steps from (10, 10): cell (12, 11) has r = 3 and height 8,
    // and from r = 5 on the ground is flat. The clamp must come before the narrowing, since a far
    // cell such as (39, 39) gives -212, which an int8_t cannot hold.
    cell.z = static_cast<std::int8_t>(std::max(0, 20 - 4 * r));
    // A ridge along u: 12 up a row, steep enough that its north face turns away.
    if (u >= 2 && u <= 16) {
        static constexpr std::int8_t kRidge[] = {0, 12, 24, 12, 0};
        // The row test and the five heights belong together: a wider range of rows would index
        // past the table.
        if (v >= 26 && v <= 30) cell.z = kRidge[v - 26];
    }
    // The edge has no slope: neighbouring cells go straight from height 0 to kMesaZ.
    if (u >= kMesaFirst && u <= kMesaLast && v >= kMesaFirst && v <= kMesaLast) {
        cell.tile = kRock;
        cell.z = kMesaZ;
    }
    return cell;
}

// Positions are local cells, which SceneMap shifts to map coordinates. Every z is 0 and is not
// taken from SceneCell, so a static moved onto the hill, ridge or mesa would end up inside the
// ground.
std::vector<StaticSpec> SceneStatics() {
    std::vector<StaticSpec> s;
    for (auto [u, v] : {std::pair{5, 32}, {8, 35}, {12, 37}, {24, 6}, {27, 9}, {19, 2}})
        s.push_back({u, v, 0, sample::kTree, 0});
    for (std::int32_t u = 24; u <= 30; ++u) s.push_back({u, 14, 0, kWallAlongX, 0});
    // Starts at row 15 because the corner cell (24, 14) already holds a piece of the other wall.
    for (std::int32_t v = 15; v <= 18; ++v) s.push_back({24, v, 0, kWallAlongY, 0});
    s.push_back({28, 16, 0, sample::kLantern, 0});
    // The same graphic stands here with a hue and on the next cell without one, so the two can be
    // compared.
    s.push_back({22, 24, 0, kHuedGraphic, kStaticHue});
    s.push_back({23, 25, 0, kHuedGraphic, 0});
    for (auto [u, v] : {std::pair{15, 22}, {16, 23}, {18, 21}, {19, 19}, {20, 18}, {21, 21}})
        s.push_back({u, v, 0, kBush, 0});
    return s;
}

MapDescription SceneMap() {
    MapDescription map;
    for (std::int32_t v = 0; v < kSceneSize; ++v)
        for (std::int32_t u = 0; u < kSceneSize; ++u) {
            const MapCellSpec cell = SceneCell(u, v);
            map.SetCell(SceneX(u), kSceneY + v, cell.tile, cell.z);
        }
    for (std::int32_t v = 0; v < kSceneSize; ++v)
        for (std::int32_t u = 0; u < kSeamSceneWidth; ++u) {
            // The seam scene is one column wider than the main one. SeamX turns u = 19 into x
            // 5119, u = 20 into x 0 and u = 40 into x 20; for that extra column SceneCell gives
            // flat grass crossed by the dirt row.
            const MapCellSpec cell = SceneCell(u, v);
            map.SetCell(SeamX(u), kSeamSceneY + v, cell.tile, cell.z);
        }
    for (StaticSpec s : SceneStatics()) {
        const std::int32_t u = s.x, v = s.y;
        map.AddStatic({SceneX(u), kSceneY + v, s.z, s.graphic, s.hue});
        if (u < kSeamSceneWidth) map.AddStatic({SeamX(u), kSeamSceneY + v, s.z, s.graphic, s.hue});
    }
    return map;
}

// The leading numbers are the texture numbers that SceneLandTiles refers to, and each colour pair
// repeats that of the tile's land art.
std::vector<Texture> SceneTextures() {
    return {
        CheckTexture(1, 64, Rgb555(7, 22, 5), Rgb555(5, 17, 4)),
        StripeTexture(2, 128, Rgb555(22, 15, 8), Rgb555(17, 11, 6)),
        CheckTexture(3, 64, Rgb555(18, 18, 19), Rgb555(13, 13, 14)),
        CheckTexture(4, 64, Rgb555(30, 30, 31), Rgb555(25, 26, 29)),
        StripeTexture(5, 64, Rgb555(16, 24, 6), Rgb555(12, 19, 4)),
    };
}

namespace {

Picture Blank(std::int32_t w, std::int32_t h) {
    return {w, h, std::vector<std::uint16_t>(static_cast<std::size_t>(w * h), 0)};
}
// Clips to the picture; without the x test an overlong row would spill into its neighbour.
void Put(Picture& p, std::int32_t x, std::int32_t y, std::uint16_t c) {
    if (x >= 0 && y >= 0 && x < p.width && y < p.height)
        p.pixels[static_cast<std::size_t>(y * p.width + x)] = c;
}

Picture Tree() {
    Picture p = Blank(44, 72);
    for (std::int32_t y = 44; y < 72; ++y)
        for (std::int32_t x = 19; x < 25; ++x) Put(p, x, y, Rgb555(12, 7, 3));
    // The crown is a disc around (22, 26) drawn after the trunk, so it covers the trunk's top rows
    // 44 to 46.
    for (std::int32_t y = 0; y < 56; ++y)
        for (std::int32_t x = 0; x < 44; ++x) {
            const std::int32_t dx = x - 22, dy = y - 26;
            if (dx * dx + dy * dy < 21 * 21)
                Put(p, x, y, (x / 5 + y / 5) % 2 ? Rgb555(3, 18, 4) : Rgb555(2, 13, 3));
        }
    return p;
}

// A wall one cell long slanting down to the right (along x) or to the left (along y), in
// courses of bricks.
Picture Wall(bool alongX) {
    Picture p = Blank(44, 66);
    for (std::int32_t x = 0; x < 44; ++x) {
        // The top edge moves one pixel for every two columns, from 0 to 21, so the lowest pixel is
        // at row 64 and fits the height of 66.
        const std::int32_t slant = (alongX ? x : 43 - x) / 2;
        for (std::int32_t y = slant; y < slant + 44; ++y) {
            // Rows are counted from the slanted edge so that the courses follow it. Upright joints
            // lie at x 0, 10, 20 in even courses and at x 5, 15, 25 in odd ones.
            const bool mortar = (y - slant) % 8 == 0 || (x + ((y - slant) / 8) % 2 * 5) % 10 == 0;
            Put(p, x, y, mortar ? Grey555(20) : (alongX ? Rgb555(20, 7, 5) : Rgb555(16, 5, 4)));
        }
    }
    return p;
}

Picture Lantern() {
    Picture p = Blank(12, 34);
    for (std::int32_t y = 8; y < 34; ++y)
        for (std::int32_t x = 5; x < 7; ++x) Put(p, x, y, Grey555(6));
    for (std::int32_t y = 0; y < 9; ++y)
        for (std::int32_t x = 1; x < 11; ++x) Put(p, x, y, Rgb555(31, 28, 8));
    return p;
}

Picture Bush(std::uint16_t colour) {
    Picture p = Blank(30, 22);
    for (std::int32_t y = 0; y < 22; ++y)
        for (std::int32_t x = 0; x < 30; ++x) {
            const std::int32_t dx = x - 15, dy = y - 12;
            // An ellipse in whole numbers, 4dx² + 9dy² < 900, reaching 14 pixels sideways and 9 up
            // and down from (15, 12).
            if (dx * dx * 4 + dy * dy * 9 < 15 * 15 * 4) Put(p, x, y, colour);
        }
    return p;
}

}  // namespace

std::vector<Item> SceneArtItems() {
    // Item art follows the land art in the same numbering, so item 3248 becomes entry 19632.
    constexpr std::int32_t kItem = 0x4000;
    return {
        {kGrass, EncodeLandArt(LandPattern(Rgb555(7, 22, 5), Rgb555(5, 17, 4))), 0},
        {kDirt, EncodeLandArt(LandPattern(Rgb555(22, 15, 8), Rgb555(17, 11, 6))), 0},
        {kRock, EncodeLandArt(LandPattern(Rgb555(18, 18, 19), Rgb555(13, 13, 14))), 0},
        {kSeasonGrass, EncodeLandArt(LandPattern(Rgb555(16, 24, 6), Rgb555(12, 19, 4))), 0},
        {kSnow, EncodeLandArt(LandPattern(Rgb555(30, 30, 31), Rgb555(25, 26, 29))), 0},
        {kItem + sample::kTree, EncodeRleArt(Tree()), 0},
        {kItem + kWallAlongX, EncodeRleArt(Wall(true)), 0},
        {kItem + kWallAlongY, EncodeRleArt(Wall(false)), 0},
        {kItem + sample::kLantern, EncodeRleArt(Lantern()), 0},
        {kItem + kBush, EncodeRleArt(Bush(Rgb555(4, 20, 6))), 0},
        {kItem + 3149, EncodeRleArt(Bush(Rgb555(14, 28, 10))), 0},
        {kItem + 6946, EncodeRleArt(Bush(Rgb555(28, 14, 2))), 0},
        {kItem + 7086, EncodeRleArt(Bush(Rgb555(12, 10, 8))), 0},
    };
}

std::vector<LandTileRecord> SceneLandTiles() {
    return {{kGrass, 0, 1, "grass"},
            {kDirt, 0, 2, "dirt"},
            {kRock, 0, 3, "rock"},
            {kSeasonGrass, 0, 5, "grass"},
            {kSnow, 0, 4, "snow"}};
}

// The three bare numbers are the seasonal forms of kBush and must match the art entries above.
std::vector<StaticTileRecord> SceneStaticTiles() {
    return {{kWallAlongX, 0x40, 255, 0, 0, 0, 0, 0, 20, "wall"},
            {kWallAlongY, 0x40, 255, 0, 0, 0, 0, 0, 20, "wall"},
            {kBush, 0, 255, 0, 0, 0, 0, 0, 5, "bush"},
            {3149, 0, 255, 0, 0, 0, 0, 0, 5, "bush"},
            {6946, 0, 255, 0, 0, 0, 0, 0, 5, "bush"},
            {7086, 0, 255, 0, 0, 0, 0, 0, 5, "bush"}};
}

void WriteSampleWorld(const Install& install) {
    WriteMap(install, SceneMap());
    WriteTextures(install, SceneTextures());
    std::vector<Item> art = SampleArtItems();
    // The loop keeps the temporary vector alive until it ends, so its items can be moved out
    // instead of copied.
    for (Item& item : SceneArtItems()) art.push_back(std::move(item));
    for (Item& item : MultiArtItems()) art.push_back(std::move(item));
    WriteArt(install, art);
    std::vector<LandTileRecord> land = SampleLandTiles();
    for (const LandTileRecord& r : SceneLandTiles()) land.push_back(r);
    std::vector<StaticTileRecord> statics = SampleStaticTiles();
    for (const StaticTileRecord& r : SceneStaticTiles()) statics.push_back(r);
    for (const StaticTileRecord& r : MultiStaticTiles()) statics.push_back(r);
    WriteTileData(install, land, statics);
}

}  // namespace datagen
