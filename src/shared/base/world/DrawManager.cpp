// The world draw list: cell table upkeep, hiding rules, the roof cut, painting and picking.
#include "shared/base/world/DrawManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "shared/base/foundation/GodClient.h"
#include "shared/base/foundation/MemoryManager.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/world/CircleTrans.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/WorldFrame.h"

// Files everything visible in a wrapping table of cells, each a list sorted by m_sortKey, and
// paints or picks from it. Scrolling the window purges only the cells whose map position changes.
// The painter walks the cells in a fixed back-to-front order of diagonals, and picking walks it
// backwards so that the topmost item wins. Bounds kept per cell and per diagonal let the painter
// skip what cannot meet a rectangle, so each change of an item's bounds has to reach them. The
// roof cut and cave cut in g_world feed the culling rules that decide what is shown.
std::array<std::array<CDrawItem*, kDrawMapSize>, kDrawMapSize> DrawMapThingie::table{};
std::int32_t DrawMapThingie::windowX = -128;
std::int32_t DrawMapThingie::windowY = -128;
std::int32_t DrawMapThingie::columnOffset = 0;
std::int32_t DrawMapThingie::rowOffset = 0;

namespace {

DrawWorld g_world;
DrawListHooks g_hooks;
// Marks the cells FloodRoofZ has been to, by masked table position; UpdateRoofZ clears it before
// each flood.
std::array<std::array<std::uint8_t, kDrawMapSize>, kDrawMapSize> g_visited{};

// The union of the bounds of every item of a table cell, in world-screen pixels; an empty
// cell's summary has left > right and top > bottom, so no rectangle meets it.
struct CellBounds {
    std::int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
};
constexpr std::int32_t kDrawCellCount = kDrawMapSize * kDrawMapSize;
std::array<CellBounds, kDrawCellCount> g_cellBounds{};

// The union of the cell summaries of each diagonal of the window (wx + wy), so that the painter
// passes over whole diagonals none of whose cells can meet a rectangle. They hold for the ring
// offsets they were made at; a summary that may have shrunk is made again when next read.
constexpr std::int32_t kDiagonalCount = 2 * kDrawMapSize - 1;
std::array<CellBounds, kDiagonalCount> g_diagonalBounds{};
std::array<bool, kDiagonalCount> g_diagonalStale{};
std::int32_t g_diagonalColumnOffset = -1, g_diagonalRowOffset = -1;

bool DiagonalsCurrent() {
    return g_diagonalColumnOffset == DrawMapThingie::columnOffset &&
           g_diagonalRowOffset == DrawMapThingie::rowOffset;
}
std::int32_t DiagonalOfCell(std::int32_t cell) {
    // Undoes the ring offset to get back to window coordinates: with column offset 40, table
    // column 5 is window column (5 - 40) & 63 = 29.
    return ((cell % kDrawMapSize - DrawMapThingie::columnOffset) & 63) +
           ((cell / kDrawMapSize - DrawMapThingie::rowOffset) & 63);
}

// A change made while the ring offsets differ from the summaries' would be lost if the offsets
// came back: all of them are made again at the next paint.
void ForgetDiagonals() {
    // Scrolling stores only masked offsets from 0 to 63, so -1 cannot match and the summaries
    // count as outdated.
    g_diagonalColumnOffset = g_diagonalRowOffset = -1;
}

void ClearCellBounds() {
    g_cellBounds.fill(CellBounds{});
    ForgetDiagonals();
}

void GrowCellBounds(CellBounds& b, const CDrawItem& item) {
    b.left = std::min(b.left, item.m_left);
    b.top = std::min(b.top, item.m_top);
    b.right = std::max(b.right, item.m_right);
    b.bottom = std::max(b.bottom, item.m_bottom);
}

// Whether some item inside `b` can meet the world-screen rectangle, by the painter's own test.
bool CellMayMeet(const CellBounds& b, std::int32_t left, std::int32_t top, std::int32_t right,
                 std::int32_t bottom) {
    // Touching edges count as meeting. A stricter test than the one in DrawRegion would leave
    // items unpainted, while a looser one only costs a needless walk.
    return !(b.left > right || b.right < left || b.top > bottom || b.bottom < top);
}

// Built during static initialisation, as the draw order never changes.
const std::array<DrawCell, kDrawOrderCount> g_drawOrder = BuildDrawOrder();

// Where each diagonal's cells start in the draw order, which runs diagonal by diagonal; the
// last entry is the order's end.
std::array<std::int32_t, kDiagonalCount + 1> BuildDiagonalStarts() {
    // Reads g_drawOrder, so it has to stay below that definition: objects in one source file are
    // initialised in order. A diagonal without cells gets the same start as the next one, as
    // diagonals 0 to 30 do, and the painter skips it.
    std::array<std::int32_t, kDiagonalCount + 1> starts{};
    std::int32_t at = 0;
    for (std::int32_t diagonal = 0; diagonal <= kDiagonalCount; ++diagonal) {
        while (at < kDrawOrderCount &&
               g_drawOrder[static_cast<std::size_t>(at)].wx + g_drawOrder[static_cast<std::size_t>(at)].wy <
                   diagonal)
            ++at;
        starts[static_cast<std::size_t>(diagonal)] = at;
    }
    return starts;
}
const std::array<std::int32_t, kDiagonalCount + 1> g_diagonalStarts = BuildDiagonalStarts();

// Callers leave the cell's list when this fails, since the links of a damaged item cannot be
// followed.
bool CellListValid(const CDrawItem* item, const char* function) {
    if (IsValidDrawItem(item, __FILE__, __LINE__)) return true;
    QZReport::warning(
        "%s: either pointer 'item' is not valid, or the data it points to is not valid. the rest of the "
        "cell is skipped.\n",
        function);
    return false;
}

// The table cell of window cell (wx, wy).
CDrawItem* WindowCellHead(const DrawCell& cell) {
    return DrawMapThingie::table[(DrawMapThingie::rowOffset + cell.wy) & 63]
                                [(DrawMapThingie::columnOffset + cell.wx) & 63];
}
std::int32_t WindowCellIndex(const DrawCell& cell) {
    return ((DrawMapThingie::rowOffset + cell.wy) & 63) * kDrawMapSize +
           ((DrawMapThingie::columnOffset + cell.wx) & 63);
}

// The summary of a diagonal, made again from its cells when it may have shrunk.
const CellBounds& DiagonalBounds(std::int32_t diagonal) {
    const auto d = static_cast<std::size_t>(diagonal);
    // A grown summary is widened in place, but a shrunken one can only be found by reading the
    // diagonal's cells again. The work waits until a paint asks for it, so many removals cost one
    // rebuild.
    if (g_diagonalStale[d]) {
        CellBounds b;
        for (std::int32_t at = g_diagonalStarts[d]; at < g_diagonalStarts[d + 1]; ++at) {
            const CellBounds& cell = g_cellBounds[static_cast<std::size_t>(
                WindowCellIndex(g_drawOrder[static_cast<std::size_t>(at)]))];
            b.left = std::min(b.left, cell.left);
            b.top = std::min(b.top, cell.top);
            b.right = std::max(b.right, cell.right);
            b.bottom = std::max(b.bottom, cell.bottom);
        }
        g_diagonalBounds[d] = b;
        g_diagonalStale[d] = false;
    }
    return g_diagonalBounds[d];
}

// Stops in front of a damaged item and returns the last good one. The head itself is not checked
// here, so callers that need that do it first.
CDrawItem* CellTail(CDrawItem* head) {
    CDrawItem* tail = head;
    while (tail != nullptr && tail->nextDraw != nullptr &&
           IsValidDrawItem(tail->nextDraw, __FILE__, __LINE__))
        tail = tail->nextDraw;
    return tail;
}

// Some land item before `item` in its cell list has z above (or at, with `atOrAbove`) the cave cut.
bool LandBeforeAboveCaveCut(const CDrawItem& item, bool atOrAbove) {
    for (const CDrawItem* q = item.prevDraw; q != nullptr; q = q->prevDraw) {
        if (!IsValidDrawItem(q, __FILE__, __LINE__)) return false;
        if (!q->IsLand()) continue;
        if (atOrAbove ? q->m_z >= g_world.caveCutZ : q->m_z > g_world.caveCutZ) return true;
    }
    return false;
}

// The range is in unwrapped columns and is masked one by one: from 62 to 66 purges table columns
// 62, 63, 0 and 1.
void PurgeColumns(std::int32_t from, std::int32_t to) {
    for (std::int32_t x = from; x < to; ++x)
        for (std::int32_t row = 0; row < kDrawMapSize; ++row) PurgeDrawMapCell(x & 63, row);
}
void PurgeRows(std::int32_t from, std::int32_t to) {
    for (std::int32_t y = from; y < to; ++y)
        for (std::int32_t column = 0; column < kDrawMapSize; ++column) PurgeDrawMapCell(column, y & 63);
}

}  // namespace

const std::array<DrawCell, kDrawOrderCount>& DrawOrder() {
    return g_drawOrder;
}

const std::array<DrawCell, kDrawOrderCount>& BuildDrawOrder() {
    static std::array<DrawCell, kDrawOrderCount> order{};
    std::size_t count = 0;
    // Ranks grow with the diagonal wx + wy and, on one diagonal, with wx.
    for (std::int32_t diagonal = 0; diagonal <= 2 * (kDrawMapSize - 1); ++diagonal)
        for (std::int32_t wx = 0; wx < kDrawMapSize; ++wx) {
            const std::int32_t wy = diagonal - wx;
            if (wy < 0 || wy >= kDrawMapSize) continue;
            // Keeps a band around the window's middle cell (32, 32), whose diagonal is 64: 33
            // diagonals to either side, and at most 29 cells between wx and wy. Cells outside it
            // stay in the table but are neither painted nor picked.
            if (std::abs(wx - wy) > 29 || diagonal < 31 || diagonal > 97) continue;
            if (count < order.size())
                order[count] = {static_cast<std::int8_t>(wx), static_cast<std::int8_t>(wy)};
            ++count;
        }
    return order;
}

DrawWorld& World() {
    return g_world;
}
DrawListHooks& DrawHooks() {
    return g_hooks;
}

// One tile step in x moves 22 pixels right and 22 down, one in y 22 left and 22 down. With
// mapWidth 100 and the view at 0, tile (10, 5) lands at (2310, 350).
void TileToScreen(std::int32_t x, std::int32_t y, std::int32_t& windowX, std::int32_t& windowY) {
    windowX = (g_world.mapWidth + x - y) * 22 - g_world.viewX;
    windowY = (x + y) * 22 - g_world.viewY + 20;
}

void DrawManager::startup() {
    QZReport::message("DrawManager::startup: begin.\n");
    g_world.caveMode = false;
    InstallWorldFrame();
}

void DrawManager::shutdown() {
    for (auto& row : DrawMapThingie::table) row.fill(nullptr);
    ClearDrawMap();
    g_world = DrawWorld{};
    g_hooks = DrawListHooks{};
    ResetRenderState();
}

// Only forgets the pointers: the items are neither released nor unlinked. The window position of
// -128 lies at least 64 tiles from the window of any centre at -32 or above, so the next
// ScrollDrawMap treats the move as a jump.
void ClearDrawMap() {
    for (auto& row : DrawMapThingie::table) row.fill(nullptr);
    ClearCellBounds();
    DrawMapThingie::columnOffset = DrawMapThingie::rowOffset = 0;
    DrawMapThingie::windowX = DrawMapThingie::windowY = -128;
}

CDrawItem*& DrawMapCell(std::int32_t x, std::int32_t y) {
    return DrawMapThingie::table[y & 63][x & 63];
}

void ScrollDrawMap() {
    const std::int32_t newX = g_world.centerX - 32, newY = g_world.centerY - 32;
    std::int32_t oldX = DrawMapThingie::windowX, oldY = DrawMapThingie::windowY;
    if (newX == oldX && newY == oldY) return;
    // Across the map's wrap the old window is compared in the new one's image.
    if (oldX + 32 < g_world.wrapWidth) {
        // With wrapWidth 1024, moving from 980 to -20 would look like a jump of 1000 tiles. The
        // old position becomes -44, a move of 24, and only columns -44 to -21 are purged.
        if (oldX >= g_world.wrapWidth - 64 && newX < 0) oldX -= g_world.wrapWidth;
        if (oldX < 0 && newX > g_world.wrapWidth - 64) oldX += g_world.wrapWidth;
    }
    if (oldY + 32 < g_world.wrapHeight) {
        if (oldY >= g_world.wrapHeight - 64 && newY < 0) oldY -= g_world.wrapHeight;
        if (oldY < 0 && newY > g_world.wrapHeight - 64) oldY += g_world.wrapHeight;
    }
    // The two windows share no tile, so no cell can be kept.
    if (std::abs(newX - oldX) >= kDrawMapSize || std::abs(newY - oldY) >= kDrawMapSize) {
        PurgeDrawMap();
    } else {
        // The table slots that drop off one side of the window are the ones that come in on the
        // other, so purging a single range serves both.
        if (newX > oldX) PurgeColumns(oldX, newX);
        if (newX < oldX) PurgeColumns(newX, oldX);
        if (newY > oldY) PurgeRows(oldY, newY);
        if (newY < oldY) PurgeRows(newY, oldY);
    }
    // The offsets change only after the purge. From here on the diagonal summaries no longer match
    // them and are rebuilt at the next paint.
    DrawMapThingie::windowX = newX;
    DrawMapThingie::windowY = newY;
    DrawMapThingie::columnOffset = newX & 63;
    DrawMapThingie::rowOffset = newY & 63;
}

void PurgeDrawMap() {
    for (std::int32_t row = 0; row < kDrawMapSize; ++row)
        for (std::int32_t column = 0; column < kDrawMapSize; ++column) PurgeDrawMapCell(column, row);
}

// Takes dynamic and land items out of the cell and leaves others linked. Removed items are
// released, except the player, who is filed again, and mobiles the party hook claims, which are
// only unlinked.
void PurgeDrawMapCell(std::int32_t column, std::int32_t row) {
    CDrawItem*& head = DrawMapThingie::table[row & 63][column & 63];
    CDrawItem* refile = nullptr;
    for (CDrawItem* item = head; item != nullptr;) {
        if (!CellListValid(item, "PurgeDrawMapCell")) break;
        // Read before the links are cleared and the item possibly released.
        CDrawItem* next = item->nextDraw;
        if (item->IsDynamic() || item->IsLand()) {
            if (item->prevDraw != nullptr) item->prevDraw->nextDraw = next;
            if (next != nullptr) next->prevDraw = item->prevDraw;
            if (head == item) head = next;
            item->nextDraw = item->prevDraw = nullptr;
            item->m_linked = 0;
            item->m_drawCell = -1;
            if (item->IsPlayer()) {
                DirtyFullScreen();
                refile = item;
            } else if (!(item->IsMobile() && g_hooks.isPartyMember && g_hooks.isPartyMember(*item))) {
                item->Release();
            }
        }
        item = next;
    }
    // Done after the loop and before the player is filed again: the bounds must describe the
    // shortened list, and filing the player during the walk could put it back into this same list.
    RecomputeDrawCellBounds((row & 63) * kDrawMapSize + (column & 63));
    if (refile != nullptr) refile->AddToDrawList();
}

// Files the item behind the last one whose key is not greater, so equal keys keep the order in
// which they were filed: a new 5 among 3, 5, 5, 8 goes after the second 5. The caller gets the
// masked cell back through cellX and cellY.
void AddToDrawListAt(CDrawItem* item, std::int32_t& cellX, std::int32_t& cellY, std::int32_t cellOffset) {
    if (!IsLiveDrawItem(item)) return;
    // Set before the end of the method, because the culling rules hide unlinked items and
    // DirtyDrawItem ignores them. The bounds must also be current before they are noted and
    // dirtied.
    item->m_linked = 1;
    item->CalcBounds();
    cellX = (cellX + cellOffset) & 63;
    cellY = (cellY - cellOffset) & 63;
    CDrawItem*& head = DrawMapThingie::table[cellY][cellX];
    CDrawItem* after = nullptr;
    for (CDrawItem* q = head; q != nullptr && q->m_sortKey <= item->m_sortKey; q = q->nextDraw) {
        if (!CellListValid(q, "AddToDrawListAt")) break;
        after = q;
    }
    LinkDrawItemAfter(head, after, item);
    NoteDrawItemBounds(*item);
    if (!item->IsCulled()) DirtyDrawItem(item);
}

// Adds a step of 0 or 1 on each axis, chosen by the low three bits of direction. For direction 3
// the player's table gives (1, 1) and the other gives (0, 0).
void MidStepCell(std::int32_t direction, bool player, std::int32_t& x, std::int32_t& y) {
    // (dx, dy) of the neighbouring cell for directions 0..7.
    static constexpr std::int8_t kOther[8][2] = {{0, 1}, {0, 1}, {0, 0}, {0, 0},
                                                 {0, 0}, {1, 0}, {1, 0}, {1, 1}};
    static constexpr std::int8_t kPlayer[8][2] = {{0, 0}, {1, 0}, {1, 0}, {1, 1},
                                                  {0, 1}, {0, 1}, {0, 0}, {0, 0}};
    const auto& step = player ? kPlayer[direction & 7] : kOther[direction & 7];
    x += step[0];
    y += step[1];
}

void DirtyDrawItem(const CDrawItem* item) {
    if (item == nullptr || reinterpret_cast<std::uintptr_t>(item) == kFreedHeapPattern || !item->m_linked)
        return;
    // An item whose bounds have changed must widen its cell's summary before the repaint, or the
    // painter could pass over the cell and leave the item out.
    NoteDrawItemBounds(*item);
    const ClipRect r{item->m_left - g_world.viewX, item->m_top - g_world.viewY, item->m_right - g_world.viewX,
                     item->m_bottom - g_world.viewY};
    DirtyRect(&r);
}

// Only ever widens, so a summary may be too large but still contains the item. The cell is widened
// before the diagonal, so a diagonal rebuilt later from its cells includes the change too. An item
// without a cell is ignored.
void NoteDrawItemBounds(const CDrawItem& item) {
    if (item.m_drawCell < 0 || item.m_drawCell >= kDrawCellCount) return;
    GrowCellBounds(g_cellBounds[static_cast<std::size_t>(item.m_drawCell)], item);
    if (DiagonalsCurrent())
        GrowCellBounds(g_diagonalBounds[static_cast<std::size_t>(DiagonalOfCell(item.m_drawCell))], item);
    else
        ForgetDiagonals();
}

void RecomputeDrawCellBounds(std::int32_t cell) {
    if (cell < 0 || cell >= kDrawCellCount) return;
    CellBounds b;
    for (const CDrawItem* q = DrawMapThingie::table[static_cast<std::size_t>(cell / kDrawMapSize)]
                                                   [static_cast<std::size_t>(cell % kDrawMapSize)];
         q != nullptr; q = q->nextDraw) {
        // The pointer's value is compared before it is followed, as the freed patterns do not
        // point to an item.
        const auto raw = reinterpret_cast<std::uintptr_t>(q);
        if (raw == kFreedHeapPattern || raw == MemoryManager::kFreedPointer ||
            q->m_validationCode != MemoryManager::VALID_OBJECT_BIT_PATTERN) {
            // A damaged list is left to the painter, which reports it: the cell is never passed over.
            b = CellBounds{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
            break;
        }
        GrowCellBounds(b, *q);
    }
    // The cell's bounds may now be smaller, which cannot be subtracted from a union, so the
    // diagonal is marked for a rebuild instead.
    g_cellBounds[static_cast<std::size_t>(cell)] = b;
    if (DiagonalsCurrent())
        g_diagonalStale[static_cast<std::size_t>(DiagonalOfCell(cell))] = true;
    else
        ForgetDiagonals();
}

ClipRect DrawCellBounds(std::int32_t column, std::int32_t row) {
    const CellBounds& b = g_cellBounds[static_cast<std::size_t>((row & 63) * kDrawMapSize + (column & 63))];
    return {b.left, b.top, b.right, b.bottom};
}

// Works out the cell from the address of its list head and gives -1 for a head outside the table
// or between two entries. Integers are compared because the pointer may belong to an unrelated
// object.
std::int32_t DrawCellIndexOf(const CDrawItem* const* head) {
    const auto slot = reinterpret_cast<std::uintptr_t>(head);
    const auto first = reinterpret_cast<std::uintptr_t>(&DrawMapThingie::table[0][0]);
    const std::uintptr_t size = sizeof(CDrawItem*);
    if (slot < first || slot >= first + kDrawCellCount * size || (slot - first) % size != 0) return -1;
    return static_cast<std::int32_t>((slot - first) / size);
}

bool LandCullRule(const CDrawItem& item) {
    return !item.m_linked || (g_world.caveMode && item.m_z > g_world.caveCutZ);
}

CullAnswer ObjectCullRule(const CDrawItem& item) {
    if (!item.m_linked || g_world.player == nullptr) return CullAnswer::Culled;
    const std::uint32_t flags = item.GetTileFlags();
    // An object at exactly the cave cut is hidden, while LandCullRule still shows land at that
    // height.
    if (g_world.caveMode && (LandBeforeAboveCaveCut(item, true) || item.m_z >= g_world.caveCutZ))
        return CullAnswer::Culled;
    // Once any roof cut is in force, roof tiles are hidden at every height; other objects only
    // from the cut upward.
    if ((flags & TileFlag::Roof) && g_world.roofCutZ != kNoRoofZ) return CullAnswer::Culled;
    if (item.m_z >= g_world.roofCutZ) return CullAnswer::Culled;
    if ((flags & TileFlag::GodOnly) && !IsGodClient()) return CullAnswer::Culled;
    // Foliage is answered last, after every rule that hides outright, and left for the caller to
    // settle.
    if (!(flags & TileFlag::Foliage)) return CullAnswer::Shown;
    return CullAnswer::Foliage;
}

// Besides the height cuts, a mobile is hidden only when all five cells tested have a shown roof or
// door tile at least 20 above it; one open cell is enough to show it. A damaged item counts as
// open, so in doubt the mobile stays visible.
bool MobileCullRule(const CDrawItem& item) {
    if (!item.m_linked || item.m_z >= g_world.roofCutZ) return true;
    if (g_world.caveMode && LandBeforeAboveCaveCut(item, false)) return true;
    const std::int32_t t = item.m_z + 20;
    auto covered = [&](std::int32_t x, std::int32_t y) {
        for (const CDrawItem* q = DrawMapCell(x, y); q != nullptr; q = q->nextDraw) {
            if (!IsValidDrawItem(q, __FILE__, __LINE__)) return false;
            if (q->IsMobile() || q->IsLand() || q->IsEffect() || q->IsCulled()) continue;
            if (q->m_z >= t && (q->GetTileFlags() & (TileFlag::Roof | TileFlag::Door))) return true;
        }
        return false;
    };
    const std::int32_t x = item.m_x, y = item.m_y;
    return covered(x, y) && covered(x + 1, y + 1) && covered(x + 1, y) && covered(x, y + 1) &&
           covered(x + 2, y + 2);
}

namespace {
// Trees and plants drawn from several tiles: inclusive graphic ranges.
constexpr std::array<std::array<std::int32_t, 2>, 9> kMultiTileFoliage{{{3397, 3404},
                                                                        {3405, 3411},
                                                                        {3420, 3426},
                                                                        {3427, 3433},
                                                                        {3443, 3449},
                                                                        {3450, 3455},
                                                                        {3463, 3467},
                                                                        {3468, 3472},
                                                                        {4798, 4807}}};

int FoliageRange(std::int32_t graphic) {
    for (std::size_t i = 0; i < kMultiTileFoliage.size(); ++i)
        if (graphic >= kMultiTileFoliage[i][0] && graphic <= kMultiTileFoliage[i][1])
            return static_cast<int>(i);
    return -1;
}
}  // namespace

// Foliage hides when it overlaps the player and stands on a later diagonal, that is, in front. For
// a plant made of several tiles, one piece covering the player hides them all, so the plant does
// not vanish in parts.
bool FoliageHiddenRule(const CDrawItem& object) {
    const CDrawItem* player = g_world.player;
    if (player == nullptr) return false;
    const std::int32_t graphic = object.DrawnGraphic();
    const int range = FoliageRange(graphic);
    const std::int32_t playerDiagonal = player->m_x + player->m_y, diagonal = object.m_x + object.m_y;
    if (range < 0) return RectsOverlap(player->Bounds(), object.Bounds()) && playerDiagonal < diagonal;
    if (!g_hooks.forEachFoliage) return false;
    bool hidden = false;
    g_hooks.forEachFoliage([&](CDrawItem& other) {
        if (hidden || !other.m_linked || FoliageRange(other.DrawnGraphic()) != range) return;
        const std::int32_t distance = g_hooks.tileDistance ? g_hooks.tileDistance(object, other)
                                                           : std::max(std::abs(object.m_x - other.m_x),
                                                                      std::abs(object.m_y - other.m_y));
        const std::int32_t otherDiagonal = other.m_x + other.m_y;
        // Pieces belong together when they share a diagonal and lie as many tiles apart as their
        // graphics differ: 3397 and 3400 must be three tiles apart. This keeps a neighbouring
        // plant of the same kind out of it.
        hidden = RectsOverlap(other.Bounds(), player->Bounds()) &&
                 distance == std::abs(graphic - other.DrawnGraphic()) && otherDiagonal == diagonal &&
                 otherDiagonal > playerDiagonal;
    });
    return hidden;
}

// Returns the lowest z of the connected roof, or best if that is lower. A neighbour joins when its
// z is within 6 of the piece it was reached from, so a slope of 20, 26, 32 is followed while a
// step from 20 to 27 ends it. The caller must clear g_visited first.
std::int32_t FloodRoofZ(std::int32_t best, std::int32_t x, std::int32_t y, std::int32_t fromZ) {
    // The roof is followed depth first, neighbours in the order west, east, north, south; an
    // explicit stack keeps deep roofs off the call stack.
    struct Visit {
        std::int32_t x, y, fromZ;
    };
    std::vector<Visit> stack{{x, y, fromZ}};
    while (!stack.empty()) {
        const Visit v = stack.back();
        stack.pop_back();
        // Marked even when the cell turns out to have no fitting roof, so no cell is searched
        // twice and the flood ends.
        std::uint8_t& seen = g_visited[v.y & 63][v.x & 63];
        if (seen) continue;
        seen = 1;
        const CDrawItem* roof = nullptr;
        for (const CDrawItem* q = DrawMapCell(v.x, v.y); q != nullptr; q = q->nextDraw) {
            if (!IsValidDrawItem(q, __FILE__, __LINE__)) break;
            if (q->IsObject() && !q->IsMobile() && (q->GetTileFlags() & TileFlag::Roof) &&
                std::abs(q->m_z - v.fromZ) <= 6) {
                roof = q;
                break;
            }
        }
        if (roof == nullptr) continue;
        const std::int32_t z = roof->m_z;
        best = std::min(best, z);
        // Pushed in reverse, because the stack hands back the last entry first.
        stack.push_back({v.x, v.y + 1, z});
        stack.push_back({v.x, v.y - 1, z});
        stack.push_back({v.x + 1, v.y, z});
        stack.push_back({v.x - 1, v.y, z});
    }
    return best;
}

void UpdateRoofZ() {
    // Kept to tell at the end whether the cut has changed, as the fields are reset before the
    // search.
    const std::int32_t oldRoof = g_world.roofCutZ, oldRaw = g_world.rawRoofZ;
    g_world.roofCutZ = g_world.rawRoofZ = kNoRoofZ;
    const CDrawItem* player = g_world.player;
    if (player == nullptr || !player->m_linked) return;
    const std::int32_t px = player->m_x, py = player->m_y, pz = player->m_z;

    // The player's own cell gives the lowest thing overhead that is not plain roof, such as an
    // upper floor. Only z above pz + 14 counts: with the player at 0, an item at 14 is ignored and
    // one at 15 sets the cut.
    for (const CDrawItem* q = DrawMapCell(px, py); q != nullptr; q = q->nextDraw) {
        if (!CellListValid(q, "UpdateRoofZ")) break;
        if (q->IsLand() || q->IsMobile()) continue;
        const std::uint32_t flags = q->GetTileFlags();
        if (q->m_z < g_world.roofCutZ && q->m_z > pz + 14 &&
            !(flags & (TileFlag::Foliage | TileFlag::Impassable)) &&
            (!(flags & TileFlag::Roof) || (flags & TileFlag::Door)))
            g_world.roofCutZ = q->m_z;
    }
    g_world.rawRoofZ = g_world.roofCutZ;

    // Roof tiles are looked for one cell further along both axes. Each must lie below the cut
    // found so far, so every new flood starts from a lower piece, and the last result stands.
    for (const CDrawItem* q = DrawMapCell(px + 1, py + 1); q != nullptr; q = q->nextDraw) {
        if (!CellListValid(q, "UpdateRoofZ")) break;
        if (q->IsLand() || q->IsMobile()) continue;
        const std::uint32_t flags = q->GetTileFlags();
        if (q->m_z < g_world.roofCutZ && q->m_z > pz + 14 && (flags & TileFlag::Roof) &&
            !(flags & (TileFlag::Door | TileFlag::Impassable))) {
            g_world.roofCutZ = q->m_z;
            for (auto& row : g_visited) row.fill(0);
            g_world.rawRoofZ = FloodRoofZ(q->m_z, q->m_x, q->m_y, q->m_z);
        }
    }

    if (g_hooks.forEachFoliage) {
        g_world.foliageRecompute = true;
        // Repaints only plants whose hidden state differs from the fresh answer. foliageRecompute
        // is set just for the duration of this pass.
        g_hooks.forEachFoliage([](CDrawItem& object) {
            const bool was = g_hooks.hiddenFoliage ? g_hooks.hiddenFoliage(object) : false;
            if (object.IsCulled() != was) DirtyDrawItem(&object);
        });
        g_world.foliageRecompute = false;
    }

    // The flood may have found a lower edge than the tile it started from, and that height becomes
    // the cut. With the player at z 0, a roof reaching down to 5 is raised to a cut of 16.
    g_world.roofCutZ = g_world.rawRoofZ;
    // Only a roof that was found is kept above the player's head: raising the "no roof" value
    // would make it a roof cut and hide every roof in view.
    if (g_world.rawRoofZ < kNoRoofZ && g_world.roofCutZ < pz + 16) g_world.roofCutZ = pz + 16;
    if (g_world.roofCutZ != oldRoof || g_world.rawRoofZ != oldRaw) DirtyFullScreen();
}

void DrawRegion(const ClipRect& r) {
    // In cave mode land above the cut is not painted, so without this the old picture would show
    // through the gaps.
    if (g_world.caveMode) ZeroWindowRect(GetSpanTarget(), r);
    const std::int32_t left = r.left + g_world.viewX, right = r.right + g_world.viewX;
    const std::int32_t top = r.top + g_world.viewY, bottom = r.bottom + g_world.viewY;
    // After a scroll the same table cell lies on another diagonal, so every summary is marked for
    // rebuilding before any is read.
    if (!DiagonalsCurrent()) {
        g_diagonalStale.fill(true);
        g_diagonalColumnOffset = DrawMapThingie::columnOffset;
        g_diagonalRowOffset = DrawMapThingie::rowOffset;
    }
    // Later diagonals are painted over earlier ones, and within a cell the list order decides;
    // that gives the overlap of the world view.
    for (std::int32_t diagonal = 0; diagonal < kDiagonalCount; ++diagonal) {
        const auto d = static_cast<std::size_t>(diagonal);
        if (g_diagonalStarts[d] == g_diagonalStarts[d + 1]) continue;
        // Diagonals and cells none of whose items can meet the rectangle are passed over unread.
        if (!CellMayMeet(DiagonalBounds(diagonal), left, top, right, bottom)) continue;
        for (std::int32_t at = g_diagonalStarts[d]; at < g_diagonalStarts[d + 1]; ++at) {
            const std::int32_t index = WindowCellIndex(g_drawOrder[static_cast<std::size_t>(at)]);
            if (!CellMayMeet(g_cellBounds[static_cast<std::size_t>(index)], left, top, right, bottom))
                continue;
            for (CDrawItem* item = DrawMapThingie::table[static_cast<std::size_t>(index / kDrawMapSize)]
                                                        [static_cast<std::size_t>(index % kDrawMapSize)];
                 item != nullptr; item = item->nextDraw) {
                if (!CellListValid(item, "DrawRegion")) break;
                if (item->m_left > right || item->m_right < left || item->m_top > bottom ||
                    item->m_bottom < top)
                    continue;
                // Culled foliage is still drawn, but translucent; everything else that is culled
                // is left out.
                if (!item->IsCulled())
                    item->DrawClip(r);
                else if (item->IsObject() && (item->GetTileFlags() & TileFlag::Foliage))
                    item->DrawClipTranslucent(r);
            }
        }
    }
}

// Tests the diamond of a flat land tile, with offsets from the tile's top left. The middle (22,
// 22) has sum 44 and difference 0 and hits; the corner (0, 0) has sum 0 and misses. A negative
// offset turns into a large unsigned value and fails the sum test.
bool LandDiamondHit(std::int32_t dx, std::int32_t dy) {
    const auto ux = static_cast<std::uint16_t>(dx), uy = static_cast<std::uint16_t>(dy);
    const std::int32_t sum = ux + uy, difference = std::int32_t{uy} - std::int32_t{ux};
    return sum > 20 && sum < 66 && difference >= -22 && difference <= 22;
}

CDrawItem* GetDrawItemAtScreenLoc(std::int32_t px, std::int32_t py, bool skipLand) {
    const std::int32_t vx = px + g_world.viewX, vy = py + g_world.viewY;
    // Cells and their lists are both walked backwards, against the painting order, so the first
    // hit is the item drawn on top.
    for (auto cell = g_drawOrder.rbegin(); cell != g_drawOrder.rend(); ++cell) {
        CDrawItem* head = WindowCellHead(*cell);
        if (head != nullptr && !CellListValid(head, "GetDrawItemAtScreenLoc")) continue;
        for (CDrawItem* item = CellTail(head); item != nullptr; item = item->prevDraw) {
            if (!CellListValid(item, "GetDrawItemAtScreenLoc")) break;
            // The right and bottom edges are excluded here, unlike in the painter's test.
            if (vx < item->m_left || vx >= item->m_right || vy < item->m_top || vy >= item->m_bottom)
                continue;
            if (item->IsCulled() || item->IsBigMobComponent() || item->IsEffect()) continue;
            // An item the circle fades is skipped whole, so a click goes through to what is seen
            // behind it.
            if (CircleTransOn() && IsInCircleTrans(*item)) continue;
            if (item->IsLand()) {
                if (skipLand || (g_world.caveMode && item->m_z > g_world.caveCutZ)) continue;
                if (LandDiamondHit(vx - item->m_left, vy - item->m_top)) return item;
                continue;
            }
            if (item->PickedAt(vx, vy)) return item;
        }
    }
    return nullptr;
}

// Picks the land tile whose bounds contain the point and whose middle is nearest, measured as |dx|
// + |dy|. Culling is not asked, so hidden land can be returned too. On a tie the tile met first
// stays, which is the one painted later.
CDrawItem* GetLandTileAtScreenLoc(std::int32_t px, std::int32_t py) {
    const std::int32_t vx = px + g_world.viewX, vy = py + g_world.viewY;
    CDrawItem* best = nullptr;
    std::int32_t bestDistance = 9999;
    for (auto cell = g_drawOrder.rbegin(); cell != g_drawOrder.rend(); ++cell) {
        for (CDrawItem* item = WindowCellHead(*cell); item != nullptr; item = item->nextDraw) {
            if (!CellListValid(item, "GetLandTileAtScreenLoc")) break;
            if (!item->IsLand()) continue;
            if (vx < item->m_left || vx >= item->m_right || vy < item->m_top || vy >= item->m_bottom)
                continue;
            const std::int32_t cx = (item->m_left + item->m_right) >> 1;
            const std::int32_t cy = (item->m_top + item->m_bottom) >> 1;
            const std::int32_t distance = std::abs(vx - cx) + std::abs(vy - cy);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = item;
            }
        }
    }
    return best;
}

// The lists are sorted, so the tail is the item drawn last in its cell. An empty cell gives null.
CDrawItem* GetTopDrawItemAt(std::int32_t x, std::int32_t y) {
    CDrawItem* head = DrawMapCell(x, y);
    if (head != nullptr && !CellListValid(head, "GetTopDrawItemAt")) return nullptr;
    return CellTail(head);
}

void DirtyLandTilesWithGraphic(std::int32_t graphic) {
    if (!g_hooks.landGraphicAt) return;
    for (auto& row : DrawMapThingie::table)
        for (CDrawItem* head : row)
            for (CDrawItem* item = head; item != nullptr; item = item->nextDraw) {
                if (!CellListValid(item, "DirtyLandTilesWithGraphic")) break;
                if (!item->IsLand() || !item->m_linked) continue;
                // Only the low 15 bits are compared, so 0x8003 matches 3. The graphic is asked of
                // the hook by tile position, not read from the item.
                if ((g_hooks.landGraphicAt(item->m_x, item->m_y) & 0x7FFF) == (graphic & 0x7FFF))
                    DirtyDrawItem(item);
            }
}

void RefileObjectsWithGraphic(std::int32_t graphic) {
    // Refiling moves items between cells, so the matches are gathered first.
    std::vector<CDrawItem*> matches;
    for (auto& row : DrawMapThingie::table)
        for (CDrawItem* head : row)
            for (CDrawItem* item = head; item != nullptr; item = item->nextDraw) {
                // Damage ends the search of this cell only; matches found earlier in it are still
                // refiled.
                if (!CellListValid(item, "RefileObjectsWithGraphic")) break;
                if (item->IsObject() && !item->IsMobile() && item->m_linked &&
                    item->DrawnGraphic() == graphic)
                    matches.push_back(item);
            }
    for (CDrawItem* item : matches) {
        item->RemoveFromDrawList();
        item->AddToDrawList();
    }
}
