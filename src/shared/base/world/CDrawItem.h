// CDrawItem: the base of everything filed in the world draw list (land, objects, effects,
// pieces of large bodies), with its cell-list links, bounds, sort key and kind tests.
#pragma once

#include <cstdint>

#include "shared/base/render/SpanTarget.h"

// Tile-data flags that the draw list reads.
namespace TileFlag {
constexpr std::uint32_t Background = 0x1;
constexpr std::uint32_t Impassable = 0x4;  // also never a ceiling of the roof cut
constexpr std::uint32_t Translucent = 0x8;
constexpr std::uint32_t Door = 0x200;
constexpr std::uint32_t GodOnly = 0x10000;
constexpr std::uint32_t Foliage = 0x20000;
constexpr std::uint32_t Roof = 0x10000000;
}  // namespace TileFlag

// A freed heap block as the debug heap fills it: such a pointer counts as no object.
constexpr std::uintptr_t kFreedHeapPattern = 0xfeeefeee;

class CDrawItem {
public:
    CDrawItem();
    // Takes a linked item out of its cell (dirtying its rectangle) with the base removal.
    virtual ~CDrawItem();
    CDrawItem(const CDrawItem&) = delete;
    CDrawItem& operator=(const CDrawItem&) = delete;

    // Gives the item up. The base deletes it, so a base item must come from new; pooled
    // classes return it to their pool instead.
    virtual void Release();
    // Draws the item into the span target, cut to the window rectangle `clip`.
    virtual void DrawClip(const ClipRect& clip) = 0;
    virtual void CalcBounds() = 0;
    virtual void AddToDrawList();
    virtual void RemoveFromDrawList();
    virtual bool IsObject() const { return false; }
    virtual bool IsLand() const { return false; }
    virtual bool IsStretchedLand() const { return false; }
    virtual bool IsMobile() const { return false; }
    virtual bool IsPlayer() const { return false; }
    virtual bool IsDynamic() const { return true; }
    virtual bool IsContainer() const { return false; }
    virtual bool IsEffect() const { return false; }
    virtual bool IsBigMobComponent() const { return false; }
    virtual bool IsCulled() const { return !m_linked; }
    virtual std::uint32_t GetTileFlags() const { return 0; }
    virtual std::int32_t GetSurfaceZ() const { return m_z; }
    virtual std::int32_t GetMinZ() const { return m_z; }
    virtual std::int32_t GetZByDirection(std::int32_t /*direction*/) const { return m_z; }
    virtual void RemoveFromWorld() {}
    virtual bool InRange(std::int32_t range, std::int32_t x, std::int32_t y) const;
    virtual bool InRangeOfCenter(std::int32_t range) const;
    virtual bool InUpdateRange() const;

    // What the draw list asks of the object classes, answered by them:
    // the shown art (graphic + increment) of an object, -1 for everything else;
    virtual std::int32_t DrawnGraphic() const { return -1; }
    // whether world-screen point (vx, vy), inside the bounds, hits a drawn pixel (picking;
    // land items are tested by the draw list itself);
    virtual bool PickedAt(std::int32_t /*vx*/, std::int32_t /*vy*/) const { return false; }
    // drawing of a culled foliage object: translucent, its tile flag 0x8 set for the draw.
    virtual void DrawClipTranslucent(const ClipRect& clip) { DrawClip(clip); }

    // The validity marker: VALID_OBJECT_BIT_PATTERN while the item lives, 0 after.
    std::uint32_t m_validationCode;
    // Bounds in world-screen pixels, right and bottom exclusive.
    std::int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    CDrawItem* nextDraw = nullptr;  // drawn later, in front
    CDrawItem* prevDraw = nullptr;  // null at the head of the cell list
    std::int32_t m_linked = 0;
    std::int16_t m_x = 0, m_y = 0, m_z = 0;
    std::int32_t m_isoColumn = 0, m_isoRow = 0;
    std::int32_t m_sortKey = 0;
    // The table cell (row * 64 + column) the item was linked into, -1 while it is in none: the
    // cell's summary of bounds follows the item through it.
    std::int16_t m_drawCell = -1;

    ClipRect Bounds() const { return {m_left, m_top, m_right, m_bottom}; }

protected:
    // The filing of the base form and of most replacements: unlinks a linked item, sets the key
    // and iso position, inserts the item into the list of cell (cellX & 63, cellY & 63) (at equal
    // keys land before everything else, newcomers behind), links it, computes the bounds and
    // dirties them unless culled.
    void FileInCell(std::int32_t sortKey, std::int32_t cellX, std::int32_t cellY);
    // The removal of the base form, with the head cell and the warning the class reports when
    // the item is neither linked to a neighbour nor the cell's head.
    void RemoveFromCell(std::int32_t locX, std::int32_t locY, const char* mismatchWarning);
};

// The registry of live draw items: created before the managers start, emptied on exit. Its
// hooks do nothing, so it stays empty; it is kept because start-up and exit name it.
class CDrawItemRegistry {
public:
    static void Create();
    static void Clear();
    static bool Exists();
    static void Register(CDrawItem* item);
    static void Unregister(CDrawItem* item);
};

// Links `item` into the cell list `head` behind `after`, or as the new head when that is null.
// The caller notes the item's bounds (NoteDrawItemBounds) once it has computed them.
void LinkDrawItemAfter(CDrawItem*& head, CDrawItem* after, CDrawItem* item);
// Not null and not the freed-memory pattern 0xdddddddd.
bool IsLiveDrawItem(const CDrawItem* item);
// True when an item of the draw list passes the validity test (and reports it otherwise).
bool IsValidDrawItem(const CDrawItem* item, const char* file, int line);

// Right and bottom exclusive.
constexpr bool RectsOverlap(const ClipRect& a, const ClipRect& b) {
    return a.right > b.left && a.left < b.right && a.bottom > b.top && a.top < b.bottom;
}
