// MapManager: the part of the world map around the player. It knows the size of the current
// map and of its wrapping area, holds the map centre, reads land heights and tiles from the
// map blocks, makes the land tiles around the centre, loads the statics of the blocks around
// it, answers height and line-of-sight questions, notices when the player is underground, and
// checks map blocks against expected digests when the server asks for it.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

constexpr std::int32_t kStaticsWindowBlocks = 6;
constexpr std::int32_t kLoadedBlockSlots = kStaticsWindowBlocks * kStaticsWindowBlocks;
constexpr std::int32_t kNoStaticsWindow = -9999;
constexpr std::int32_t kLandViewRange = 18;
// The tile of cells outside the map; 1 once masked to 15 bits.
constexpr std::int32_t kOutsideMapTile = 0x8001;
// The tile of cells outside the map seen from the area beyond the wrap.
constexpr std::int32_t kOutsideWrapFillTile = 580;
constexpr std::int32_t kNoDistance = 9999;
// One nibble per block of the default 768 x 512 block map, two blocks a byte.
constexpr std::size_t kExpectedDigestBytes = 196'608;

// The map sizes of a map number (anything but 2 is map 0).
struct MapSize {
    std::int32_t width = 6144, height = 4096;
    std::int32_t wrapWidth = 5120, wrapHeight = 4096;
};
MapSize MapSizeOf(std::int32_t mapNumber);

// The map manager's state table.
struct MapState {
    std::int32_t mapWidth = 6144, mapHeight = 4096;
    std::int32_t blocksAcross = 768, blocksDown = 512;
    std::int32_t wrapWidth = 5120, wrapHeight = 4096;
    std::int32_t mapNumber = 0;
    std::int32_t centerX = 0, centerY = 0, centerZ = 0;
    std::int32_t staticsWindowX = kNoStaticsWindow, staticsWindowY = kNoStaticsWindow;
    std::array<std::int32_t, kLoadedBlockSlots> loadedBlocks{};  // block numbers; -1 a free slot
    std::int32_t boundsId = -1;
    bool blockCheckOn = false;
    std::set<std::int32_t> checkedBlocks;  // for the whole run
    // The map number byte of the server's set-map command (walking reads it); ClearWorld sets
    // it to 0 and keeps mapNumber.
    std::uint8_t serverMapNumber = 0;
};

struct MapPoint {
    std::int32_t x = 0, y = 0;
};

class MapManager {
public:
    // The default map, the centre at (0, 0, 0), no statics window, every slot free; the land,
    // distance, season and line-of-sight answers go to the draw list and the objects.
    static void startup();
    // Forgets every answer it gave the draw list and the objects and the state; safe twice.
    static void shutdown();

    static const MapState& State();

    static void SetMap(std::int32_t mapNumber);
    static void SetCenter(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t boundsId);
    // A confirmed step: across the wrap seam the centre wraps and every draw item with it.
    static void MoveCenter(std::int32_t dx, std::int32_t dy, std::int32_t z);
    static void RefreshView();
    // Forgets the statics window and the loaded blocks and purges the land and dynamic items,
    // so the next refresh loads everything again.
    static void ResetBlocks();

    // The 196 bytes of a map block, or empty; borrowed from the data-file cache until its next
    // request.
    static std::span<const std::uint8_t> GetMapBlock(std::int32_t block);
    // The bytes of a statics block (length: their count), borrowed the same way.
    static std::span<const std::uint8_t> GetStaticsBlock(std::int32_t block, std::int32_t& length);

    // The z of cell (x, y), x and y reduced modulo the map size; 0 for a block the map file
    // does not hold. Checks the block first while the block check is on.
    static std::int8_t GetLandZ(std::int32_t x, std::int32_t y);
    // The altitudes of (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1); all 0 outside the map.
    static std::array<std::int8_t, 4> GetCornerZ(std::int32_t x, std::int32_t y);
    // The tile of a cell after the season's substitution; 0x8001 outside the map.
    static std::int32_t GetLandTile(std::int32_t x, std::int32_t y);

    // The map-check packet: from now on every block read is checked, once each.
    static void EnableBlockCheck();
    // The server's set-map command keeps its byte here.
    static void SetServerMapNumber(std::uint8_t map);
    // The map window forgotten: the blocks as ResetBlocks leaves them, and no area id, so the
    // next centre recomputes its bounds.
    static void ForgetMapWindow();
};

// Tiles between two points: 9999 when one x lies inside the wrap area and the other outside;
// inside it the shorter way round.
std::int32_t GetTileDistance(MapPoint a, MapPoint b);
std::int32_t GetTileDistanceTo(MapPoint a, std::int32_t x, std::int32_t y);
// Whether nothing whose tile flags have a bit of `mask` stands on the cells strictly between
// the two points (16.16 steps); land never blocks.
bool IsLineClear(std::int32_t startX, std::int32_t startY, std::int32_t startZ, std::int32_t endX,
                 std::int32_t endY, std::int32_t endZ, std::uint32_t mask);
// Resets the whole world model: lights, the server's map number, the season, the scroll state,
// every object, the blocks and the walk state.
void ClearWorld();

// The expected digest nibbles of the block check. The program's own table is generated; a test
// may put its own in place (a table of another size is refused and the generated one kept).
const std::vector<std::uint8_t>& ExpectedDigestTable();
bool SetExpectedDigestTable(std::vector<std::uint8_t> table);
void ResetExpectedDigestTable();
// The nibble the block check compares for block `block`: from MD5 byte 2 (even) or 4 (odd).
std::uint8_t DigestNibble(std::int32_t block, std::span<const std::uint8_t> blockBytes);
std::uint8_t ExpectedNibble(std::int32_t block);
