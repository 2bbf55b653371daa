// The world draw list: the 64 x 64 ring of cell lists around the player, the fixed draw order
// of its cells, following the map centre, the roof and cave rules, painting one rectangle and
// picking the item under a window point.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "shared/base/world/CDrawItem.h"

constexpr std::int32_t kDrawMapSize = 64;
constexpr std::int32_t kDrawOrderCount = 1977;
// The roof cut and raw roof z when no roof is over the player.
constexpr std::int32_t kNoRoofZ = 127;

struct DrawCell {
    std::int8_t wx = 0, wy = 0;  // window cell, relative to the window's corner
};

struct DrawMapThingie {
    // Heads of the cell lists, [y & 63][x & 63] of the map cell.
    static std::array<std::array<CDrawItem*, kDrawMapSize>, kDrawMapSize> table;
    // Map cell of the window's top-left corner; (centre x - 32, centre y - 32).
    static std::int32_t windowX, windowY;
    // windowX & 63 and windowY & 63.
    static std::int32_t columnOffset, rowOffset;
};

// The cells of the window in draw order, back to front: |wx - wy| <= 29 and
// 31 <= wx + wy <= 97, by diagonal and then by wx.
const std::array<DrawCell, kDrawOrderCount>& BuildDrawOrder();
const std::array<DrawCell, kDrawOrderCount>& DrawOrder();

// The world facts the draw list follows; the map manager, the walk step and the object
// manager keep them up to date.
struct DrawWorld {
    std::int32_t mapWidth = 6144;  // K, in tiles
    std::int32_t wrapWidth = 5120, wrapHeight = 4096;
    std::int32_t viewX = 0, viewY = 0;      // the view offset (X0, Y0) in world-screen pixels
    std::int32_t centerX = 0, centerY = 0;  // the map centre: the player's cell
    CDrawItem* player = nullptr;
    std::int32_t playerViewRange = 18;
    bool caveMode = false;
    std::int32_t caveCutZ = 0;
    std::int32_t roofCutZ = 0, rawRoofZ = 0;
    bool foliageRecompute = false;
};
DrawWorld& World();

// The isometric transform: the window position of tile (x, y), from the map width and the
// view offset.
void TileToScreen(std::int32_t x, std::int32_t y, std::int32_t& windowX, std::int32_t& windowY);

// What the draw list asks of other subsystems; empty hooks answer the neutral value.
struct DrawListHooks {
    std::function<bool(const CDrawItem&)> isPartyMember;  // CParty::IsMember of a mobile
    std::function<std::int32_t(std::int32_t x, std::int32_t y)> landGraphicAt;  // map land graphic
    // The foliage refresh of UpdateRoofZ: every linked object of the foliage list.
    std::function<void(const std::function<void(CDrawItem&)>&)> forEachFoliage;
    // The cached hidden-foliage flag of an object.
    std::function<bool(const CDrawItem&)> hiddenFoliage;
    // GetTileDistance of the map manager; without it the plain distance max(|dx|, |dy|).
    std::function<std::int32_t(const CDrawItem&, const CDrawItem&)> tileDistance;
};
DrawListHooks& DrawHooks();

class DrawManager {
public:
    // Also gives the drawn frame its world parts (InstallWorldFrame).
    static void startup();
    // Clears the world facts, hooks and dirty rectangles and empties the table (tests start
    // afresh).
    static void shutdown();
};

void ClearDrawMap();
void ScrollDrawMap();
void PurgeDrawMap();
void PurgeDrawMapCell(std::int32_t column, std::int32_t row);
// The head of the list of map cell (x, y).
CDrawItem*& DrawMapCell(std::int32_t x, std::int32_t y);

// The filing step of corpses and mobiles; leaves the cell it used in cellX and cellY.
void AddToDrawListAt(CDrawItem* item, std::int32_t& cellX, std::int32_t& cellY, std::int32_t cellOffset = 0);
// The cell a mobile stands in while its step is under way, by its direction.
void MidStepCell(std::int32_t direction, bool player, std::int32_t& x, std::int32_t& y);

void DirtyDrawItem(const CDrawItem* item);

// Every table cell keeps a conservative summary (a union) of its items' bounds, so painting a
// rectangle passes over the cells none of whose items can meet it. Linking and filing grow the
// summary, taking an item out recomputes it from the cell's list. Code that moves a linked
// item's bounds in another way calls NoteDrawItemBounds (DirtyDrawItem does).
void NoteDrawItemBounds(const CDrawItem& item);
void RecomputeDrawCellBounds(std::int32_t cell);
// The summary of table cell (column, row); left > right when the cell holds nothing.
ClipRect DrawCellBounds(std::int32_t column, std::int32_t row);
// The index (row * 64 + column) of a head slot of the table, -1 for any other slot.
std::int32_t DrawCellIndexOf(const CDrawItem* const* head);

// The hiding rules the object classes answer IsCulled with.
enum class CullAnswer { Culled, Shown, Foliage };
// An object's rules up to the foliage test, which the caller answers.
CullAnswer ObjectCullRule(const CDrawItem& item);
bool MobileCullRule(const CDrawItem& item);
// The foliage test an object recomputes during the refresh of UpdateRoofZ: whether it hides
// the player (trees of several tiles only in the parts on the player's front diagonal).
bool FoliageHiddenRule(const CDrawItem& object);
bool LandCullRule(const CDrawItem& item);

void UpdateRoofZ();
std::int32_t FloodRoofZ(std::int32_t best, std::int32_t x, std::int32_t y, std::int32_t fromZ);

// Paints one window rectangle from the draw list into the span target.
void DrawRegion(const ClipRect& r);
CDrawItem* GetDrawItemAtScreenLoc(std::int32_t px, std::int32_t py, bool skipLand);
CDrawItem* GetLandTileAtScreenLoc(std::int32_t px, std::int32_t py);
CDrawItem* GetTopDrawItemAt(std::int32_t x, std::int32_t y);
void DirtyLandTilesWithGraphic(std::int32_t graphic);
void RefileObjectsWithGraphic(std::int32_t graphic);

// The 44 x 44 land diamond at (dx, dy) from the bounds' corner.
bool LandDiamondHit(std::int32_t dx, std::int32_t dy);
