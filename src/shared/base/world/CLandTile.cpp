// The ground's draw items: set-up, bounds, hiding and drawing of flat and stretched tiles.
#include "shared/base/world/CLandTile.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/LandDraw.h"
#include "shared/base/world/MapManager.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/obj_mem.h"
#include "shared/base/world/objects.h"

// Find is asked first, so a tile without an entry, or a missing table, gives back the number it
// came with.
std::int32_t RemapLandTile(std::int32_t tile) {
    const CDefTable* table = DefManager::GetTable(DefManager::kArtDef);
    if (table == nullptr || table->Find(static_cast<std::uint32_t>(tile)) == nullptr) return tile;
    return static_cast<std::int32_t>(table->Remap(static_cast<std::uint32_t>(tile), 0));
}

namespace {

// With no player the answer is false and the ground is drawn in its normal colours.
bool PlayerIsGhost() {
    const CPlayerMobile* player = ThePlayer();
    return player != nullptr && player->IsGhost();
}

// Drawing runs again and again over the same tiles; these sets hold what was already reported, so
// that each broken tile or texture gives one warning until ForgetLandTileReports.
std::set<std::int32_t> g_reportedTiles;
std::set<std::int32_t> g_reportedTextures;

// The texture of a land tile number, or an empty view (reported once per tile or texture).
TextureView LandTexture(std::int32_t tile) {
    const std::int32_t number = LandTileAt(tile).texture;
    if (number < 1 || number > kMaxTextureNumber) {
        // Texture 0 gives an empty view without a warning; other numbers outside the range are
        // reported.
        if (number != 0 && g_reportedTiles.insert(tile).second)
            QZReport::warning(
                "CStretchedLandTile::DrawClip: land tile %d names texture %d, outside 1..4095; not "
                "drawn.\n",
                tile, number);
        return {};
    }
    const CDHDCache::CacheItem item = CDHDCache::GetCacheItem(kFileTexIdx, kFileTexMaps, number);
    if (item.bytes.empty()) return {};
    TextureView texture{item.bytes, item.extra, number};
    // The byte count has to fit the size code before the view is handed on, as the triangle
    // drawing reads pixels by that size.
    if (!IsWholeTexture(texture)) {
        if (g_reportedTextures.insert(number).second)
            QZReport::warning(
                "CStretchedLandTile::DrawClip: texture %d holds %zu bytes for size code %d; not drawn.\n",
                number, item.bytes.size(), item.extra);
        return {};
    }
    return texture;
}

}  // namespace

void ForgetLandTileReports() {
    g_reportedTiles.clear();
    g_reportedTextures.clear();
}

// ---- CLandTile -------------------------------------------------------------------------------

void CLandTile::Setup(std::int32_t tile, std::int32_t x, std::int32_t y, std::int32_t z) {
    // Only the values are stored. Iso position and bounds are worked out when the tile is filed,
    // so a linked tile must be filed again after a change here.
    m_tile = tile;
    m_x = static_cast<std::int16_t>(x);
    m_y = static_cast<std::int16_t>(y);
    m_z = static_cast<std::int16_t>(z);
}

void CLandTile::Release() {
    // The tile leaves its cell list before it goes back to the pool; otherwise the list would
    // still lead to an item that can be handed out again.
    if (m_linked) RemoveFromDrawList();
    ReleaseLandTile(this);
}

void CLandTile::AddToDrawList() {
    // One below its altitude, ground sorts in front of objects at the same height in the list and
    // is drawn under them: at altitude 10 the key is 9.
    FileInCell(m_z - 1, m_x, m_y);
}

bool CLandTile::IsCulled() const {
    return LandCullRule(*this);
}

void CLandTile::CalcBounds() {
    // A cell is 44 pixels wide and its neighbours lie 22 apart; one altitude unit lifts the
    // picture 4 pixels. Column 100, row 50 and altitude 5 give left 2178, right 2222, top 1080 and
    // bottom 1124.
    m_left = 22 * m_isoColumn - 22;
    m_right = m_left + kLandTileSize;
    m_top = 22 * m_isoRow - 4 * m_z;
    m_bottom = m_top + kLandTileSize;
}

void CLandTile::DrawClip(const ClipRect& clip) {
    // The test for the invisible tile uses the replaced number, so a tile remapped to 2 is hidden
    // and tile 2 remapped to something else is drawn.
    const std::int32_t n = RemapLandTile(m_tile);
    if (n == kInvisibleLandTile) return;
    const std::int32_t x = m_left - World().viewX, y = m_top - World().viewY;
    if (PlayerIsGhost())
        DrawLandTileGrey(static_cast<std::uint32_t>(n), x, y, clip);
    else
        DrawLandTile(static_cast<std::uint32_t>(n), x, y, clip);
}

// ---- CStretchedLandTile ------------------------------------------------------------------------

std::int32_t CornerDarkness(std::int32_t nx, std::int32_t ny, std::int32_t nz) {
    // Level ground has a normal of about (0, 0, 256), which gives 23 * 256 / 1000 = 5, so flat
    // land sits inside the scale and slopes go lighter or darker from there. Steep slopes pass
    // either end and are clamped.
    return std::clamp((100 * nx - 30 * ny + 23 * nz) / 1000, 0, 15);
}

namespace {

struct Normal {
    std::int32_t x = 0, y = 0, z = 0;
};

std::int32_t Wrapped(std::int32_t v, std::int32_t size) {
    if (size <= 0) return v;
    // The remainder of a negative number is negative in C++: -1 % 100 is -1, which the next line
    // turns into 99. A size of 0 or less switches wrapping off and also avoids a division by zero.
    const std::int32_t r = v % size;
    return r < 0 ? r + size : r;
}

// Half the sum of the normals of a cell's two triangles: the same for either diagonal.
Normal CellNormal(const ShadingCell& shading, std::int32_t i, std::int32_t j) {
    const std::array<std::int8_t, 4> b = MapManager::GetCornerZ(Wrapped(shading.x + i, shading.wrapWidth),
                                                                Wrapped(shading.y + j, shading.wrapHeight));
    // These come from the cell's two diagonals, each 44 pixels long on screen, with 4 pixels per
    // altitude unit. Half their cross product gives 44 * 4 / 2 = 88 for the slopes and 44 * 44 / 2
    // = 968 for z.
    return {88 * (b[3] - b[1]), 88 * (b[0] - b[2]), 968};
}

}  // namespace

void CStretchedLandTile::Setup(std::int32_t tile, std::int32_t x, std::int32_t y, std::int32_t z,
                               const std::array<std::int8_t, 4>& a, const ShadingCell& shading) {
    m_tile = tile;
    m_x = static_cast<std::int16_t>(x);
    m_y = static_cast<std::int16_t>(y);
    m_z = static_cast<std::int16_t>(z);
    m_corners = a;
    // The near corner well above the far one: the surface faces away from the viewer.
    m_facingAway = a[2] >= a[0] + 11 ? 1 : 0;

    // The normals of the cell and its eight neighbours are computed once, because each is used by
    // up to four corners.
    std::array<std::array<Normal, 3>, 3> cells;  // [j + 1][i + 1]
    for (std::int32_t j = -1; j <= 1; ++j)
        for (std::int32_t i = -1; i <= 1; ++i)
            cells[static_cast<std::size_t>(j + 1)][static_cast<std::size_t>(i + 1)] =
                CellNormal(shading, i, j);
    // The four cells around each corner, as (i, j) offsets of their top-left one.
    static constexpr std::array<std::array<std::int32_t, 2>, 4> kCornerCell{
        {{-1, -1}, {0, -1}, {0, 0}, {-1, 0}}};
    // Each corner is shaded by the mean of the cells that meet there. Corner 2, the bottom one,
    // starts at offset (0, 0) and takes cells (0, 0), (1, 0), (0, 1) and (1, 1). Neighbouring
    // tiles average the same cells at a shared corner, so the shading runs on without an edge.
    for (std::size_t k = 0; k < 4; ++k) {
        Normal s;
        for (std::int32_t dj = 0; dj <= 1; ++dj)
            for (std::int32_t di = 0; di <= 1; ++di) {
                const Normal& n = cells[static_cast<std::size_t>(kCornerCell[k][1] + dj + 1)]
                                       [static_cast<std::size_t>(kCornerCell[k][0] + di + 1)];
                s.x += n.x;
                s.y += n.y;
                s.z += n.z;
            }
        s.x >>= 2;
        s.y >>= 2;
        s.z >>= 2;
        // The sum fits in 32 bits: corner altitudes differ by at most 255, so x and y stay within
        // 88 * 255 = 22440 and the total near 1.01 billion.
        const std::int32_t square = s.x * s.x + s.y * s.y + s.z * s.z;  // z is 968: never 0
        const double scale = 256.0 / std::sqrt(static_cast<double>(square));
        const auto nx = static_cast<std::int32_t>(s.x * scale);
        const auto ny = static_cast<std::int32_t>(s.y * scale);
        const auto nz = static_cast<std::int32_t>(s.z * scale);
        m_darkness[k] = CornerDarkness(nx, ny, nz);
    }

    // The shared edge of the two triangles runs from corner 0 to 2 or from 1 to 3. IsCulled and
    // GetSurfaceZ ask the same function, so altitude, hiding and drawing agree on the split.
    const bool topBottom = IsTopBottomDiagonalFlatter(a[0], a[1], a[2], a[3]);
    if (topBottom)
        m_triangles = {{{0, 1, 2}, {2, 3, 0}}};
    else
        m_triangles = {{{0, 1, 3}, {1, 2, 3}}};
    // Each search starts with the higher of two corners and then tries the third one of its
    // triangle, which depends on the split. With the top-bottom split and corners 5, 0, 5, 9 the
    // result is corner 0 for the first triangle and corner 3 for the second. ShownTriangles
    // compares these with the cave cut.
    std::int32_t h1 = a[1] > a[0] ? 1 : 0;
    std::int32_t h2 = a[3] > a[2] ? 3 : 2;
    if (topBottom) {
        if (a[2] > a[static_cast<std::size_t>(h1)]) h1 = 2;
        if (a[0] > a[static_cast<std::size_t>(h2)]) h2 = 0;
    } else {
        if (a[3] > a[static_cast<std::size_t>(h1)]) h1 = 3;
        if (a[1] > a[static_cast<std::size_t>(h2)]) h2 = 1;
    }
    m_highest = {h1, h2};
}

void CStretchedLandTile::Release() {
    if (m_linked) RemoveFromDrawList();
    ReleaseStretchedLandTile(this);
}

void CStretchedLandTile::AddToDrawList() {
    FileInCell(GetSurfaceZ() - 1, m_x, m_y);
}

bool CStretchedLandTile::IsCulled() const {
    if (!m_linked) return true;
    const DrawWorld& world = World();
    if (!world.caveMode) return false;
    // The diagonal the surface is split along.
    const bool topBottom = IsTopBottomDiagonalFlatter(m_corners[0], m_corners[1], m_corners[2], m_corners[3]);
    // Both triangles contain these two corners, so when both lie above the cut no part of the tile
    // can be shown. The test for each triangle is left to ShownTriangles.
    const std::int32_t p = topBottom ? m_corners[0] : m_corners[1];
    const std::int32_t q = topBottom ? m_corners[2] : m_corners[3];
    return p > world.caveCutZ && q > world.caveCutZ;
}

void CStretchedLandTile::CalcBounds() {
    m_left = 22 * m_isoColumn - 22;
    m_right = m_left + kLandTileSize;
    const std::int32_t r = 22 * m_isoRow;
    // A slope can make any corner the highest or lowest on screen, so all four are compared. In
    // row 50 with corners 0, 10, 0, 0 the right corner lies at 1100 - 40 + 22 = 1082, above the
    // top corner at 1100, and becomes the upper bound.
    const std::array<std::int32_t, 4> ys{r - 4 * m_corners[0], r - 4 * m_corners[1] + 22,
                                         r - 4 * m_corners[2] + 44, r - 4 * m_corners[3] + 22};
    m_top = *std::min_element(ys.begin(), ys.end());
    m_bottom = *std::max_element(ys.begin(), ys.end());
}

void CStretchedLandTile::DrawClip(const ClipRect& clip) {
    if (m_facingAway) return;
    const std::int32_t n = RemapLandTile(m_tile);
    if (n == kInvisibleLandTile) return;
    const TextureView texture = LandTexture(n);
    if (texture.bytes.empty()) return;

    const DrawWorld& world = World();
    // The vertical origin comes from the iso row and not from m_top, because Triangles subtracts
    // the corner altitudes itself and m_top already contains them.
    const auto triangles = Triangles(m_left - world.viewX, 22 * m_isoRow - world.viewY);
    DrawTexturedTile(GetSpanTarget(), texture, triangles, ShownTriangles(), PlayerIsGhost(), clip);
}

std::array<std::array<TriangleVertex, 3>, 2> CStretchedLandTile::Triangles(std::int32_t L,
                                                                           std::int32_t T) const {
    const std::array<std::int8_t, 4>& a = m_corners;
    std::array<TriangleVertex, 4> v{{
        {L + 22, T - 4 * a[0] - 1, 1, m_darkness[0]},
        {L + 46, T - 4 * a[1] + 22, 2, m_darkness[1]},
        {L + 23, T - 4 * a[2] + 45, 3, m_darkness[2]},
        {L, T - 4 * a[3] + 22, 4, m_darkness[3]},
    }};
    std::array<std::array<TriangleVertex, 3>, 2> triangles;
    // The first triangle is copied out before the vertex is moved, so the shift below reaches the
    // second triangle alone.
    for (std::size_t t = 0; t < 2; ++t) {
        // A cell raised well above its level at the left corner only: outside cave mode the
        // second triangle's top vertex lies one pixel further right.
        if (t == 1 && !World().caveMode && a[0] == a[1] && a[1] == a[2] && a[3] > a[0] + 20) v[0].x = L + 23;
        for (std::size_t k = 0; k < 3; ++k) triangles[t][k] = v[static_cast<std::size_t>(m_triangles[t][k])];
    }
    return triangles;
}

std::array<bool, 2> CStretchedLandTile::ShownTriangles() const {
    const DrawWorld& world = World();
    if (!world.caveMode) return {true, true};
    return {m_corners[static_cast<std::size_t>(m_highest[0])] <= world.caveCutZ,
            m_corners[static_cast<std::size_t>(m_highest[1])] <= world.caveCutZ};
}

std::int32_t CStretchedLandTile::GetSurfaceZ() const {
    const auto& c = m_corners;
    // The shift rounds down for negative heights too: corners -3 and 0 give -2, where a division
    // by 2 would give -1.
    return IsTopBottomDiagonalFlatter(c[0], c[1], c[2], c[3]) ? (c[0] + c[2]) >> 1 : (c[1] + c[3]) >> 1;
}

std::int32_t CStretchedLandTile::GetMinZ() const {
    return *std::min_element(m_corners.begin(), m_corners.end());
}

std::int32_t CStretchedLandTile::GetZByDirection(std::int32_t direction) const {
    const auto& c = m_corners;
    const std::size_t d = static_cast<std::size_t>(direction & 7);
    // Odd directions lead to a corner: 1 gives the right one, 7 gives (3 + 1) & 3 = 0, the top
    // one. Even directions cross an edge: 0 takes the mean of top and right, 6 that of left and
    // top.
    if (d & 1) return c[((d >> 1) + 1) & 3];
    return (c[((d >> 1) + 1) & 3] + c[d >> 1]) >> 1;
}
