// MapManager: the map around the player, its land tiles and statics, heights, distances, line
// of sight, the cave test and the block check.
#include "shared/base/world/EffectDraw.h"
#include "shared/base/world/MapManager.h"

#include <nettle/md5.h>

#include <algorithm>
#include <string>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/world/CLandTile.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/LandDraw.h"
#include "shared/base/world/MapBlocks.h"
#include "shared/base/world/Season.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/WorldServices.h"
#include "shared/base/world/obj_mem.h"
#include "shared/base/world/objects.h"

namespace {

MapState g_state;
// The default map size: the one SetMap chose last.
MapSize g_defaultSize;
std::vector<std::uint8_t> g_expectedDigests;
std::set<std::int32_t> g_reportedStatics;

// Reduces v into 0..size - 1.
std::int32_t Modulo(std::int32_t v, std::int32_t size) {
    // The remainder keeps the sign of v, so a negative one is lifted by size: -1 in a map 6144
    // wide gives 6143.
    const std::int32_t r = v % size;
    return r < 0 ? r + size : r;
}

bool InMap(std::int32_t x, std::int32_t y) {
    return x >= 0 && x < g_state.mapWidth && y >= 0 && y < g_state.mapHeight;
}

// The wrap area holds the cells left of the wrap width; image cells left of 0 (the view just
// across the seam) belong to it too.
bool InsideWrap(std::int32_t x) {
    return x < g_state.wrapWidth;
}

bool PlayerPlaced() {
    const CPlayerMobile* player = ThePlayer();
    return player != nullptr && player->IsPlaced();
}

// The draw world keeps its own copy of three of these sizes, so both sets must change together.
// The block counts follow from the cell counts, for example 6144 / 8 = 768 across and 4096 / 8 =
// 512 down.
void ApplySize(const MapSize& size) {
    g_state.mapWidth = size.width;
    g_state.mapHeight = size.height;
    g_state.wrapWidth = size.wrapWidth;
    g_state.wrapHeight = size.wrapHeight;
    g_state.blocksAcross = size.width / kBlockCells;
    g_state.blocksDown = size.height / kBlockCells;
    DrawWorld& world = World();
    world.mapWidth = size.width;
    world.wrapWidth = size.wrapWidth;
    world.wrapHeight = size.wrapHeight;
}

std::int32_t BlockNumber(std::int32_t blockX, std::int32_t blockY) {
    // Blocks are numbered down each column first: with 512 blocks down, block (2, 3) is 2 * 512 +
    // 3 = 1027.
    return blockX * g_state.blocksDown + blockY;
}

// The map cell of an in-map cell, or none when its block is missing.
bool ReadCell(std::int32_t x, std::int32_t y, MapCell& cell) {
    // The division rounds toward zero, so x and y must already be reduced into the map; a negative
    // cell would pick the wrong block.
    const std::span<const std::uint8_t> block =
        MapManager::GetMapBlock(BlockNumber(x / kBlockCells, y / kBlockCells));
    if (block.size() < kMapBlockSize) return false;
    cell = MapBlockCell(block, x, y);
    return true;
}

// The statics loaded from map blocks: placed, not dynamic, not part of a multi.
bool IsMapStatic(const CObj& object) {
    return !object.IsDynamic() && !object.IsMultiComp();
}

void ReleaseMapStatics(bool (*keep)(const CObj&, std::int32_t, std::int32_t), std::int32_t x0,
                       std::int32_t y0) {
    CObj* object = WorldLists().placed.Front();
    while (object != nullptr) {
        // The next link is read first, because the object may no longer be usable once it is
        // released.
        CObj* next = object->m_placedLinks.next;
        if (IsMapStatic(*object) && !keep(*object, x0, y0)) object->Release();
        object = next;
    }
}

bool InsideWindow(const CObj& object, std::int32_t x0, std::int32_t y0) {
    // The shift rounds down, so image cell -1 lies in block -1, where a division would give 0.
    // LoadStaticsWindow finds its origin the same way, and the two must agree.
    const std::int32_t bx = object.m_x >> 3, by = object.m_y >> 3;
    return bx >= x0 && bx < x0 + kStaticsWindowBlocks && by >= y0 && by < y0 + kStaticsWindowBlocks;
}

// Forgets the statics window. The statics it loaded go too: the next load makes them again,
// and a map change must not leave the old map's statics standing in the new one.
void ForgetStaticsWindow() {
    // This origin lies far off the map, so the next LoadStaticsWindow does not take its early
    // return, and the emptied slots make it load each block again.
    g_state.staticsWindowX = g_state.staticsWindowY = kNoStaticsWindow;
    g_state.loadedBlocks.fill(-1);
    g_state.boundsId = -1;
    ReleaseMapStatics([](const CObj&, std::int32_t, std::int32_t) { return false; }, 0, 0);
}

void PlaceStatics(std::int32_t block, std::int32_t originX, std::int32_t originY) {
    std::int32_t length = 0;
    const std::span<const std::uint8_t> bytes = MapManager::GetStaticsBlock(block, length);
    // The records are copied out at once, since the cache lends its bytes only until its next
    // request.
    const StaticsBlock statics = ReadStaticsBlock(bytes);
    // The insert comes last in the test, so only faulty blocks enter the set, and each is reported
    // once until shutdown clears it.
    if ((statics.trailingBytes != 0 || statics.outsideRecords != 0) && g_reportedStatics.insert(block).second)
        QZReport::warning(
            "MapManager::RefreshView: statics block %d of %zu bytes: %zu trailing bytes dropped, %zu "
            "records outside the block skipped.\n",
            block, bytes.size(), statics.trailingBytes, statics.outsideRecords);
    for (const StaticRecord& record : statics.records) {
        // Graphics from 0x4000 up are replaced by graphic 1.
        CObj* object = NewStaticObj(record.graphic >= 0x4000 ? 1 : record.graphic);
        object->m_hue = record.hue;
        object->UpdateDrawHue();
        // The origin is the window block's own corner, which may lie outside the map when the
        // block is an image across the seam.
        object->PlaceAt(originX + record.x, originY + record.y, record.z);
    }
}

// Loads the statics of the 6 x 6 blocks around the centre. While the centre is inside the
// wrap area, a window block across the seam loads the block it wraps to and places its
// statics at the window's own (image) cells, as the land there does; the slots hold the
// wrapped numbers.
void LoadStaticsWindow() {
    // Six blocks cover the 37 cells of the view wherever it starts within a block. With the centre
    // at 100, the view runs from 82 to 118 and the window from block 10 to 15, cells 80 to 127.
    const std::int32_t x0 = (g_state.centerX - kLandViewRange) >> 3;
    const std::int32_t y0 = (g_state.centerY - kLandViewRange) >> 3;
    // Steps that stay within the same window origin load and release nothing.
    if (x0 == g_state.staticsWindowX && y0 == g_state.staticsWindowY) return;
    // Statics that lie inside the new window stay, and so do the slots of its blocks below, which
    // keeps them from being placed twice.
    ReleaseMapStatics(InsideWindow, x0, y0);

    const bool wrap = InsideWrap(g_state.centerX);
    const std::int32_t wrapBlocksAcross = g_state.wrapWidth / kBlockCells;
    const std::int32_t wrapBlocksDown = g_state.wrapHeight / kBlockCells;
    struct WindowBlock {
        std::int32_t bx, by, number;  // number -1: outside the map
    };
    std::array<WindowBlock, kLoadedBlockSlots> window{};
    std::size_t k = 0;
    for (std::int32_t bx = x0; bx < x0 + kStaticsWindowBlocks; ++bx)
        for (std::int32_t by = y0; by < y0 + kStaticsWindowBlocks; ++by) {
            std::int32_t wx = bx, wy = by;
            if (wrap) {
                // With the centre at x 5 and a wrap width of 5120, the window starts at block -2,
                // which takes its data from block 638 of 640.
                wx = Modulo(bx, wrapBlocksAcross);
                wy = Modulo(by, wrapBlocksDown);
            }
            // Without wrapping, blocks beyond the edge reach this test unreduced and get -1, which
            // the loading loop skips.
            const bool inside = wx >= 0 && wx < g_state.blocksAcross && wy >= 0 && wy < g_state.blocksDown;
            window[k++] = {bx, by, inside ? BlockNumber(wx, wy) : -1};
        }
    for (std::int32_t& slot : g_state.loadedBlocks) {
        if (slot < 0) continue;
        const bool wanted =
            std::any_of(window.begin(), window.end(), [&](const WindowBlock& w) { return w.number == slot; });
        if (!wanted) slot = -1;
    }
    for (const WindowBlock& w : window) {
        if (w.number < 0) continue;
        auto& slots = g_state.loadedBlocks;
        if (std::find(slots.begin(), slots.end(), w.number) != slots.end()) continue;
        PlaceStatics(w.number, w.bx * kBlockCells, w.by * kBlockCells);
        *std::find(slots.begin(), slots.end(), -1) = w.number;
    }
    g_state.staticsWindowX = x0;
    g_state.staticsWindowY = y0;
}

bool HasLandAt(std::int32_t x, std::int32_t y) {
    // The coordinates are compared as well, so land in the same list that belongs to another cell
    // does not count.
    for (CDrawItem* item = DrawMapCell(x, y); item != nullptr; item = item->nextDraw)
        if (item->IsLand() && item->m_x == x && item->m_y == y) return true;
    return false;
}

// Flat or stretched, from the tile's texture and the corner altitudes around map cell (mx, my);
// filed at image cell (x, y).
void MakeLandTile(std::int32_t x, std::int32_t y, std::int32_t tile, std::int32_t mx, std::int32_t my,
                  const std::array<std::int8_t, 4>& corners, bool wrap) {
    bool stretched = false;
    // A tile without a texture is drawn flat whatever its corners are.
    if (LandTileAt(tile).texture != 0) {
        const bool level = corners[0] == corners[1] && corners[1] == corners[2] && corners[2] == corners[3];
        if (!level) {
            stretched = true;
        } else {
            // A level cell next to a slope is stretched too, so its shading joins the slope's.
            bool outside = false, differs = false;
            // The 4 x 4 cells from (-1, -1) to (2, 2) hold the corners of this cell and of its
            // eight neighbours. If one of them lies outside the map the tile stays flat, even when
            // a difference was already found.
            for (std::int32_t j = -1; j <= 2 && !outside; ++j)
                for (std::int32_t i = -1; i <= 2; ++i) {
                    if (!InMap(mx + i, my + j)) {
                        outside = true;
                        break;
                    }
                    if (MapManager::GetLandZ(mx + i, my + j) != corners[0]) differs = true;
                }
            stretched = !outside && differs;
        }
    }
    if (stretched) {
        const std::int32_t sum = corners[0] + corners[1] + corners[2] + corners[3];
        // Plain division rounds toward zero, so negative sums are handled apart: corners adding up
        // to -5 give -((5 + 3) / 4) = -2, not -1.
        const std::int32_t z = sum >= 0 ? sum / 4 : -((-sum + 3) / 4);  // rounded down
        // Shading looks up heights at the map cell, not the image cell; wrap sizes of 0 go with
        // tiles made beyond the wrap area.
        const ShadingCell shading{mx, my, wrap ? g_state.wrapWidth : 0, wrap ? g_state.wrapHeight : 0};
        NewStretchedLandTile(tile, x, y, z, corners, shading)->AddToDrawList();
    } else {
        NewLandTile(tile, x, y, corners[0])->AddToDrawList();
    }
}

void MakeWrappedLandTile(std::int32_t x, std::int32_t y) {
    // One correction per axis is enough while the centre lies in the wrap area, since the view
    // reaches only 18 cells past it: x = -3 becomes 5117. The tile is still filed at (x, y), next
    // to the cells on this side of the seam.
    std::int32_t wx = x, wy = y;
    if (wx >= g_state.wrapWidth) wx -= g_state.wrapWidth;
    if (wx < 0) wx += g_state.wrapWidth;
    if (wy >= g_state.wrapHeight) wy -= g_state.wrapHeight;
    if (wy < 0) wy += g_state.wrapHeight;
    std::int32_t tile = kOutsideMapTile & 0x7FFF;
    if (InMap(wx, wy)) tile = MapManager::GetLandTile(wx, wy) & 0x7FFF;
    MakeLandTile(x, y, tile, wx, wy, MapManager::GetCornerZ(wx, wy), true);
}

void MakeUnwrappedLandTile(std::int32_t x, std::int32_t y) {
    std::int32_t tile = kOutsideWrapFillTile;
    // Seen from beyond the wrap, only the strip right of the wrap width shows its own tiles; cells
    // of the wrap area itself get the fill tile.
    if (x >= g_state.wrapWidth && x < g_state.mapWidth && y >= 0 && y < g_state.wrapHeight)
        tile = MapManager::GetLandTile(x, y) & 0x7FFF;
    MakeLandTile(x, y, tile, x, y, MapManager::GetCornerZ(x, y), false);
}

void CaveTest() {
    DrawWorld& world = World();
    // The ground height comes from the land item filed at the centre, so RefreshView must have
    // made the land first. Without such an item it counts as 0.
    std::int32_t groundZ = 0;
    for (CDrawItem* item = DrawMapCell(g_state.centerX, g_state.centerY); item != nullptr;
         item = item->nextDraw)
        if (item->IsLand()) {
            groundZ = item->m_z;
            break;
        }
    // The player is underground when the land lies more than 16 above him. At z 0, ground at 20
    // turns cave mode on with the cut at 16, while ground at 16 leaves it off.
    const std::int32_t cut = g_state.centerZ + 16;
    if (cut < groundZ) {
        if (!world.caveMode) {
            GraphicManager::ClearGameViewArea();
            world.caveMode = true;
            world.caveCutZ = cut;
            DirtyFullScreen();
        } else if (world.caveCutZ != cut) {
            world.caveCutZ = cut;
            DirtyFullScreen();
        }
    } else if (world.caveMode) {
        world.caveMode = false;
        DirtyFullScreen();
    }
}

// The step start and the queued steps are absolute cells, so they must shift by the same amount as
// the mobile itself.
void MoveMobileSteps(CMobile& mobile, std::int32_t sx, std::int32_t sy) {
    mobile.m_stepStartX = static_cast<std::int16_t>(mobile.m_stepStartX + sx);
    mobile.m_stepStartY = static_cast<std::int16_t>(mobile.m_stepStartY + sy);
    for (QueuedStep& step : mobile.m_steps) {
        step.x = static_cast<std::int16_t>(step.x + sx);
        step.y = static_cast<std::int16_t>(step.y + sy);
    }
}

// Moves everything in the world by (sx, sy) cells, the view with it, so that the picture stays
// the same: every draw item is moved and filed again, and with each mobile its queued steps
// and step start (else its next step would jump back across the seam). Placed objects that
// are not filed move too, so the statics window's release test sees them where they are.
void ShiftWorld(std::int32_t sx, std::int32_t sy) {
    DirtyFullScreen();
    // The items are collected before any is moved. Filing them again during the walk would change
    // the lists being walked and could bring an item round to be shifted twice.
    std::vector<CDrawItem*> items;
    for (std::int32_t y = 0; y < kDrawMapSize; ++y)
        for (std::int32_t x = 0; x < kDrawMapSize; ++x)
            for (CDrawItem* item =
                     DrawMapThingie::table[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
                 item != nullptr; item = item->nextDraw)
                // A piece of a large body goes and comes back with its owner's filing.
                if (!item->IsBigMobComponent()) items.push_back(item);
    for (CObj* object = WorldLists().placed.Front(); object != nullptr; object = object->m_placedLinks.next)
        if (!object->m_linked) {
            object->m_x = static_cast<std::int16_t>(object->m_x + sx);
            object->m_y = static_cast<std::int16_t>(object->m_y + sy);
        }
    for (CDrawItem* item : items) {
        // The item leaves its list before its coordinates change and is filed again after;
        // otherwise it would stand in the list of its old cell.
        item->RemoveFromDrawList();
        item->m_x = static_cast<std::int16_t>(item->m_x + sx);
        item->m_y = static_cast<std::int16_t>(item->m_y + sy);
        if (CMobile* mobile = AsMobile(item)) MoveMobileSteps(*mobile, sx, sy);
        item->AddToDrawList();
    }
    DrawWorld& world = World();
    // A cell step in x moves the picture 22 pixels right and 22 down, a step in y 22 left and 22
    // down. A shift of -5120 in x therefore changes both view coordinates by -112640, which
    // cancels the move of the items.
    world.viewX += 22 * (sx - sy);
    world.viewY += 22 * (sx + sy);
    DirtyFullScreen();
}

// These hooks let the draw list and the objects ask the map without calling it directly. A hook
// added here must also be emptied in ForgetAnswers.
void InstallAnswers() {
    DrawListHooks& draw = DrawHooks();
    draw.landGraphicAt = [](std::int32_t x, std::int32_t y) { return MapManager::GetLandTile(x, y); };
    draw.tileDistance = [](const CDrawItem& a, const CDrawItem& b) {
        return GetTileDistance({a.m_x, a.m_y}, {b.m_x, b.m_y});
    };
    ObjectHooks& objects = TheObjectHooks();
    objects.seasonTile = SeasonStaticTile;
    objects.season = CurrentSeason;
    objects.landZ = [](std::int32_t x, std::int32_t y) -> std::int32_t { return MapManager::GetLandZ(x, y); };
    objects.isLineClear = IsLineClear;
    objects.drawLandArt0 = [](std::int32_t x, std::int32_t y, bool grey, const ClipRect& clip) {
        if (grey)
            DrawLandTileGrey(0, x, y, clip);
        else
            DrawLandTile(0, x, y, clip);
    };
}

void ForgetAnswers() {
    DrawListHooks& draw = DrawHooks();
    draw.landGraphicAt = nullptr;
    draw.tileDistance = nullptr;
    ObjectHooks& objects = TheObjectHooks();
    objects.seasonTile = nullptr;
    objects.season = nullptr;
    objects.landZ = nullptr;
    objects.isLineClear = nullptr;
    objects.drawLandArt0 = nullptr;
}

std::vector<std::uint8_t> GenerateDigestTable() {
    // Any fixed table serves, as long as the server holds the same one: a simple scrambled
    // sequence of nibbles.
    std::vector<std::uint8_t> table(kExpectedDigestBytes);
    // The start value must not be zero, or the shifts and xors would give zero for ever. Being
    // fixed, it yields the same table in each run.
    std::uint32_t state = 0x2545F491u;
    for (std::uint8_t& byte : table) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return table;
}

void CheckBlock(std::int32_t block) {
    // The block is marked before it is read, so one that turns out missing or short is not tried
    // again, and a mismatch is sent once.
    if (!g_state.checkedBlocks.insert(block).second) return;
    const std::span<const std::uint8_t> bytes = MapManager::GetMapBlock(block);
    if (bytes.size() < kMapBlockSize) return;
    if (DigestNibble(block, bytes) != ExpectedNibble(block))
        WorldSide().SendMapBlockReport(static_cast<std::uint32_t>(block), bytes.first(kMapBlockSize));
}

}  // namespace

MapSize MapSizeOf(std::int32_t mapNumber) {
    // Map 2 wraps over its whole size, 288 x 200 blocks; the default map wraps at 5120 and has a
    // strip of 1024 columns beyond.
    if (mapNumber == 2) return {2304, 1600, 2304, 1600};
    return {};
}

const MapState& MapManager::State() {
    return g_state;
}

void MapManager::startup() {
    QZReport::message("MapManager::startup: begin.\n");
    // The map number, the check switch and the checked blocks outlive a restart, so they are taken
    // out before the state is replaced.
    const std::int32_t mapNumber = g_state.mapNumber;
    const bool blockCheckOn = g_state.blockCheckOn;
    std::set<std::int32_t> checked = std::move(g_state.checkedBlocks);
    g_state = MapState{};
    g_state.mapNumber = mapNumber;
    g_state.blockCheckOn = blockCheckOn;
    g_state.checkedBlocks = std::move(checked);
    // This size was chosen by the last SetMap, so it fits the map number kept above.
    ApplySize(g_defaultSize);
    // A fresh MapState has zeros here, which would mean that block 0 is loaded and that no slot is
    // free.
    g_state.loadedBlocks.fill(-1);
    InstallAnswers();
}

// Unlike startup, this drops the map number, the check switch and the checked blocks too. The
// slots are set to -1 again because the fresh state holds zeros.
void MapManager::shutdown() {
    ForgetAnswers();
    g_state = MapState{};
    g_state.loadedBlocks.fill(-1);
    g_defaultSize = MapSize{};
    g_reportedStatics.clear();
    ForgetLandArtReports();
    ForgetLandTileReports();
    ResetExpectedDigestTable();
    SetSeason(kClearedWorldSeason);
}

void MapManager::SetMap(std::int32_t mapNumber) {
    const std::int32_t number = mapNumber == 2 ? 2 : 0;
    // Naming the current map again keeps everything loaded; any number other than 2 counts as 0
    // here.
    if (number == g_state.mapNumber) return;
    g_state.mapNumber = number;
    g_defaultSize = MapSizeOf(number);
    ApplySize(g_defaultSize);
    // The old map's statics and land go, but nothing is loaded here. The new map appears with the
    // next centre change that refreshes the view.
    ForgetStaticsWindow();
    PurgeDrawMap();
    WorldSide().ResetWalkState();
}

void MapManager::SetCenter(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t boundsId) {
    DirtyFullScreen();
    // An x of -1 means no new position: the centre stays, only the bounds id is taken over, and
    // the view is not rebuilt.
    if (x != -1) {
        g_state.centerX = x;
        g_state.centerY = y;
        g_state.centerZ = z;
    }
    if (boundsId != g_state.boundsId) g_state.boundsId = boundsId;
    if (PlayerPlaced() && x != -1) {
        RefreshView();
        WorldSide().DeleteAllEffects();
    }
}

void MapManager::MoveCenter(std::int32_t dx, std::int32_t dy, std::int32_t z) {
    // Only a centre inside the wrap area wraps. Stepping east from 5119 gives 5120, so sx is
    // -5120, the centre becomes 0, and an item at 5118 moves to image cell -2, still two cells to
    // the west.
    if (InsideWrap(g_state.centerX)) {
        g_state.centerX += dx;
        g_state.centerY += dy;
        std::int32_t sx = 0, sy = 0;
        if (g_state.centerX >= g_state.wrapWidth) sx = -g_state.wrapWidth;
        if (g_state.centerX < 0) sx = g_state.wrapWidth;
        if (g_state.centerY >= g_state.wrapHeight) sy = -g_state.wrapHeight;
        if (g_state.centerY < 0) sy = g_state.wrapHeight;
        g_state.centerX += sx;
        g_state.centerY += sy;
        // The shift must come before RefreshView, so that land and statics already filed are found
        // at their new coordinates and not made again.
        if (sx != 0) ShiftWorld(sx, 0);
        if (sy != 0) ShiftWorld(0, sy);
        // Effects keep exact map positions of their own, which the seam shift must move too.
        if ((sx != 0 || sy != 0) && TheEffectHooks().shiftEffectCells) TheEffectHooks().shiftEffectCells(sx, sy);
    } else {
        g_state.centerX += dx;
        g_state.centerY += dy;
    }
    g_state.centerZ = z;
    if (PlayerPlaced()) RefreshView();
}

// The order matters: the draw world gets the centre before it scrolls, and the cave test comes
// last because it reads the land made here.
void MapManager::RefreshView() {
    DrawWorld& world = World();
    world.centerX = g_state.centerX;
    world.centerY = g_state.centerY;
    ScrollDrawMap();
    LoadStaticsWindow();
    const bool wrap = InsideWrap(g_state.centerX);
    for (std::int32_t y = g_state.centerY - kLandViewRange; y <= g_state.centerY + kLandViewRange; ++y)
        for (std::int32_t x = g_state.centerX - kLandViewRange; x <= g_state.centerX + kLandViewRange; ++x) {
            // Land already filed is kept, so after a step only the cells without land need a new
            // tile.
            if (HasLandAt(x, y)) continue;
            if (wrap)
                MakeWrappedLandTile(x, y);
            else
                MakeUnwrappedLandTile(x, y);
        }
    WorldSide().RedrawRadar();
    CaveTest();
}

void MapManager::ResetBlocks() {
    ForgetStaticsWindow();
    PurgeDrawMap();
}

void MapManager::ForgetMapWindow() {
    ResetBlocks();
    g_state.boundsId = -1;
}

std::span<const std::uint8_t> MapManager::GetMapBlock(std::int32_t block) {
    // The check uses the current map's block counts, so a number valid on the default map can be
    // refused on the smaller one.
    if (block < 0 || block >= g_state.blocksAcross * g_state.blocksDown) return {};
    return CDHDCache::GetCacheRecord(kFileMap0, block);
}

std::span<const std::uint8_t> MapManager::GetStaticsBlock(std::int32_t block, std::int32_t& length) {
    length = 0;
    if (block < 0 || block >= g_state.blocksAcross * g_state.blocksDown) return {};
    const CDHDCache::CacheItem item = CDHDCache::GetCacheItem(kFileStaIdx0, kFileStatics0, block);
    length = static_cast<std::int32_t>(item.bytes.size());
    return item.bytes;
}

std::int8_t MapManager::GetLandZ(std::int32_t x, std::int32_t y) {
    x = Modulo(x, g_state.mapWidth);
    y = Modulo(y, g_state.mapHeight);
    const std::int32_t block = BlockNumber(x / kBlockCells, y / kBlockCells);
    // Height reads are what trigger the block check; GetLandTile reads its cell without one.
    if (g_state.blockCheckOn) CheckBlock(block);
    MapCell cell;
    return ReadCell(x, y, cell) ? cell.z : std::int8_t{0};
}

std::array<std::int8_t, 4> MapManager::GetCornerZ(std::int32_t x, std::int32_t y) {
    // Only (x, y) itself must lie in the map. A neighbour past the edge is reduced by GetLandZ, so
    // at x 6143 the right-hand corners come from column 0.
    if (!InMap(x, y)) return {0, 0, 0, 0};
    return {GetLandZ(x, y), GetLandZ(x + 1, y), GetLandZ(x + 1, y + 1), GetLandZ(x, y + 1)};
}

std::int32_t MapManager::GetLandTile(std::int32_t x, std::int32_t y) {
    if (!InMap(x, y)) return kOutsideMapTile;
    MapCell cell;
    if (!ReadCell(x, y, cell)) return kOutsideMapTile;
    // The season changes only the returned tile, not the block's bytes. Callers here mask the
    // result to 15 bits before making land.
    return SeasonLandTile(cell.tile);
}

void MapManager::EnableBlockCheck() {
    g_state.blockCheckOn = true;
}

void MapManager::SetServerMapNumber(std::uint8_t map) {
    g_state.serverMapNumber = map;
}

std::int32_t GetTileDistance(MapPoint a, MapPoint b) {
    const bool aInside = InsideWrap(a.x), bInside = InsideWrap(b.x);
    if (aInside != bInside) return kNoDistance;
    std::int32_t dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
    if (aInside) {
        // For x 5118 and 3 the direct way is 5115 and the way across the seam 5. An image cell and
        // the cell it stands for, such as -2 and 5118, are 0 apart.
        dx = std::min(dx, g_state.wrapWidth - dx);
        dy = std::min(dy, g_state.wrapHeight - dy);
    }
    return std::max(dx, dy);
}

std::int32_t GetTileDistanceTo(MapPoint a, std::int32_t x, std::int32_t y) {
    return GetTileDistance(a, {x, y});
}

bool IsLineClear(std::int32_t startX, std::int32_t startY, std::int32_t startZ, std::int32_t endX,
                 std::int32_t endY, std::int32_t endZ, std::uint32_t mask) {
    const std::int64_t dx = std::int64_t{endX} - startX, dy = std::int64_t{endY} - startY,
                       dz = std::int64_t{endZ} - startZ;
    if (dx == 0 && dy == 0 && dz == 0) return true;
    // The longer axis sets the number of steps, so each step moves at most one cell along x and y.
    // A line from (0, 0, 0) to (4, 2, 8) tests (1, 0, 2), (2, 1, 4) and (3, 1, 6), leaving out
    // both ends.
    const std::int64_t n = std::max(std::abs(dx), std::abs(dy));
    // Two points above one another have no cells between them, so the line is clear and the
    // division below never sees zero.
    if (n == 0) return true;
    const std::int64_t stepX = dx * 65536 / n, stepY = dy * 65536 / n, stepZ = dz * 65536 / n;
    for (std::int64_t i = 1; i < n; ++i) {
        const auto x = static_cast<std::int32_t>(((std::int64_t{startX} << 16) + i * stepX) >> 16);
        const auto y = static_cast<std::int32_t>(((std::int64_t{startY} << 16) + i * stepY) >> 16);
        const auto z = static_cast<std::int32_t>(((std::int64_t{startZ} << 16) + i * stepZ) >> 16);
        const CObj* object = FindObjectSpanningZ(x, y, z);
        if (object != nullptr && (object->GetTileFlags() & mask) != 0) return false;
    }
    return true;
}

void ClearWorld() {
    WorldSide().ClearLightLevels();
    g_state.serverMapNumber = 0;
    SetSeason(kClearedWorldSeason);
    ResetRenderState();
    // The objects go before the blocks are reset. Without that reset the slots would still name
    // their blocks as loaded, and the next refresh would not bring their statics back.
    CObjectManager::ReleaseAll();
    MapManager::ResetBlocks();
    WorldSide().ResetWalkState();
}

const std::vector<std::uint8_t>& ExpectedDigestTable() {
    // The table is made at first use, and again after a reset has emptied it.
    if (g_expectedDigests.size() != kExpectedDigestBytes) g_expectedDigests = GenerateDigestTable();
    return g_expectedDigests;
}

bool SetExpectedDigestTable(std::vector<std::uint8_t> table) {
    // A refused table leaves the one in place untouched, whether generated or set earlier.
    if (table.size() != kExpectedDigestBytes) {
        QZReport::warning(
            "SetExpectedDigestTable: a table of %zu bytes, %zu needed; the program's table stays.\n",
            table.size(), kExpectedDigestBytes);
        return false;
    }
    g_expectedDigests = std::move(table);
    return true;
}

void ResetExpectedDigestTable() {
    g_expectedDigests.clear();
}

std::uint8_t DigestNibble(std::int32_t block, std::span<const std::uint8_t> blockBytes) {
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, blockBytes.size(), blockBytes.data());
    std::array<std::uint8_t, MD5_DIGEST_SIZE> digest{};
    md5_digest(&context, digest.size(), digest.data());
    return static_cast<std::uint8_t>(digest[(block & 1) ? 4 : 2] & 0x0F);
}

std::uint8_t ExpectedNibble(std::int32_t block) {
    const std::vector<std::uint8_t>& table = ExpectedDigestTable();
    // Two blocks share a byte, the even one in the high half: block 4 reads the high nibble of
    // byte 2 and block 5 the low one. Negative blocks and those past the table give 0.
    const auto at = static_cast<std::size_t>(block) / 2;
    if (block < 0 || at >= table.size()) return 0;
    return static_cast<std::uint8_t>((block & 1) ? table[at] & 0x0F : table[at] >> 4);
}
