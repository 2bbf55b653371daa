// CLandTile and CStretchedLandTile: the draw items of the ground, one per map cell. A flat cell
// shows its 44 x 44 land art; a sloped one its land texture stretched over the four corner
// altitudes as two shaded triangles.
#pragma once

#include <array>
#include <cstdint>

#include "shared/base/world/CDrawItem.h"
#include "shared/base/world/LandDraw.h"

// The land tile number that stands for no ground at all.
constexpr std::int32_t kInvisibleLandTile = 2;
constexpr std::int32_t kMaxTextureNumber = 4095;

// The land tile number drawn for `tile`: its "art.def" replacement when it has one.
std::int32_t RemapLandTile(std::int32_t tile);

class CLandTile : public CDrawItem {
public:
    void Setup(std::int32_t tile, std::int32_t x, std::int32_t y, std::int32_t z);

    void Release() override;
    void DrawClip(const ClipRect& clip) override;
    void CalcBounds() override;
    void AddToDrawList() override;
    bool IsLand() const override { return true; }
    bool IsCulled() const override;

    std::int32_t m_tile = 0;
    bool m_pooledFree = false;
};

// The map cell whose neighbours shade a stretched tile. A tile filed at an image cell across the
// wrap seam is shaded by the map cell it shows; with a wrap size its neighbours wrap too, so that
// both sides of the seam shade alike. A wrap size of 0 reads the neighbours as they are.
struct ShadingCell {
    std::int32_t x = 0, y = 0;
    std::int32_t wrapWidth = 0, wrapHeight = 0;
};

class CStretchedLandTile : public CDrawItem {
public:
    // Stores the tile and computes the shading from the corner altitudes of the cell and its
    // eight neighbours, as the map answers them now.
    void Setup(std::int32_t tile, std::int32_t x, std::int32_t y, std::int32_t z,
               const std::array<std::int8_t, 4>& corners, const ShadingCell& shading);

    void Release() override;
    void DrawClip(const ClipRect& clip) override;
    void CalcBounds() override;
    void AddToDrawList() override;
    bool IsLand() const override { return true; }
    bool IsStretchedLand() const override { return true; }
    bool IsCulled() const override;
    // The mean of the flatter diagonal's corners; the lowest corner; the height met by a step in
    // a direction (a corner for a diagonal, the mean of an edge's corners otherwise).
    std::int32_t GetSurfaceZ() const override;
    std::int32_t GetMinZ() const override;
    std::int32_t GetZByDirection(std::int32_t direction) const override;

    // The two triangles as drawn, in window coordinates for L = left - view x and
    // T = 22 x iso row - view y.
    std::array<std::array<TriangleVertex, 3>, 2> Triangles(std::int32_t L, std::int32_t T) const;
    // Which triangles are drawn: both, or in cave mode those whose highest corner is not
    // above the cave cut.
    std::array<bool, 2> ShownTriangles() const;

    std::int32_t m_tile = 0;
    std::array<std::int32_t, 4> m_darkness{};                  // 0..15 per corner
    std::array<std::array<std::int32_t, 3>, 2> m_triangles{};  // corner numbers 0..3
    std::array<std::int32_t, 2> m_highest{};                   // highest corner of each triangle
    std::array<std::int8_t, 4> m_corners{};                    // a0..a3: top, right, bottom, left
    std::int32_t m_facingAway = 0;                             // 1: never drawn
    bool m_pooledFree = false;
};

// Forgets which tiles and textures were reported as broken.
void ForgetLandTileReports();

// The shading of one corner from its normal: (100 nx - 30 ny + 23 nz) / 1000, in 0..15.
std::int32_t CornerDarkness(std::int32_t nx, std::int32_t ny, std::int32_t nz);
