// The object pools and the two pooled constructors.
#include "shared/base/world/obj_mem.h"

#include "shared/base/foundation/MemoryManager.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/world/TileData.h"

// Each pool is a function-local static, built at its first use, so no request can come before its
// construction.
StaticPool& StaticObjectPool() {
    static StaticPool pool;
    return pool;
}

ItemPool& ItemObjectPool() {
    static ItemPool pool;
    return pool;
}

LandTilePool& LandTileObjectPool() {
    static LandTilePool pool;
    return pool;
}

StretchedLandTilePool& StretchedLandTileObjectPool() {
    static StretchedLandTilePool pool;
    return pool;
}

namespace {
// An element off the free list takes up its marker again.
template <class T>
void Revive(T* element) {
    // Both fields must be restored before the object is used: the CObj and CItem destructors skip
    // their teardown while m_pooledFree is set.
    element->m_pooledFree = false;
    element->m_validationCode = MemoryManager::VALID_OBJECT_BIT_PATTERN;
}
}  // namespace

CObj* NewStaticObj(std::int32_t tile) {
    // The substitution comes first, so graphic, amount, hue and light type below all belong to the
    // substituted tile.
    if (TheObjectHooks().seasonTile) tile = TheObjectHooks().seasonTile(tile);
    CObj* object = StaticObjectPool().Take();
    Revive(object);
    if (!IsValidDrawItem(object, __FILE__, __LINE__))
        QZReport::error(
            "NewStaticObj: either pointer '&(p[i])' is not valid, or the data it points to is not valid. the "
            "program may crash!\n");
    object->m_notPlaced = 1;
    object->m_inWorld = 1;
    object->m_x = object->m_y = -1;
    object->m_z = 0;
    // Only the low 14 bits name the graphic: tile 0x4005 becomes graphic 5.
    object->SetGraphic(static_cast<std::uint16_t>(tile & 0x3FFF));
    const StaticTileData& data = StaticTileAt(object->m_graphic);
    object->m_amount = static_cast<std::uint16_t>(data.value & 0xFFFF);
    object->m_hue = data.hue;
    // This needs the graphic and hue set above, since a zero hue falls back to the art table's hue
    // for the graphic.
    object->UpdateDrawHue();
    // A static light source shines with its quality byte as light type.
    if ((data.flags & StaticFlag::LightSource) || IsLightSourceGraphic(object->m_graphic))
        object->m_direction = data.quality;
    return object;
}

CItem* NewItemObj(std::uint32_t serial, std::uint16_t graphic, std::int8_t increment) {
    CItem* item = ItemObjectPool().Take();
    Revive(item);
    // InitItem sets the item's own fields but not the list link. Position, hue and draw state were
    // already cleared by ResetObjectFields when a reused item was released.
    item->InitItem(serial, graphic, increment);
    item->m_notPlaced = 1;
    item->m_inWorld = 1;
    WorldLists().objects.PushFront(item);
    return item;
}

CLandTile* NewLandTile(std::int32_t tile, std::int32_t x, std::int32_t y, std::int32_t z) {
    CLandTile* land = LandTileObjectPool().Take();
    Revive(land);
    land->Setup(tile, x, y, z);
    return land;
}

CStretchedLandTile* NewStretchedLandTile(std::int32_t tile, std::int32_t x, std::int32_t y, std::int32_t z,
                                         const std::array<std::int8_t, 4>& corners) {
    // Shading comes from the tile's own cell, with the last two fields of the shading cell at
    // zero.
    return NewStretchedLandTile(tile, x, y, z, corners, {x, y, 0, 0});
}

CStretchedLandTile* NewStretchedLandTile(std::int32_t tile, std::int32_t x, std::int32_t y, std::int32_t z,
                                         const std::array<std::int8_t, 4>& corners,
                                         const ShadingCell& shading) {
    CStretchedLandTile* land = StretchedLandTileObjectPool().Take();
    Revive(land);
    land->Setup(tile, x, y, z, corners, shading);
    return land;
}

namespace {
// A land tile given back starts its next use as a fresh one: unlinked, no bounds, no marker.
template <class T>
void Retire(T* tile) {
    tile->nextDraw = tile->prevDraw = nullptr;
    tile->m_linked = 0;
    tile->m_left = tile->m_top = tile->m_right = tile->m_bottom = 0;
    // This flag makes a second release of the same tile return early.
    tile->m_pooledFree = true;
    tile->m_validationCode = 0;
}
}  // namespace

void ReleaseLandTile(CLandTile* tile) {
    // Without the flag test a tile released twice would stand on the free list twice and be handed
    // to two owners.
    if (tile == nullptr || tile->m_pooledFree) return;
    Retire(tile);
    LandTileObjectPool().Give(tile);
}

void ReleaseStretchedLandTile(CStretchedLandTile* tile) {
    if (tile == nullptr || tile->m_pooledFree) return;
    Retire(tile);
    StretchedLandTileObjectPool().Give(tile);
}

CObj* NewMultiComponentObj(std::uint16_t graphic) {
    // TakeSingle constructs a new object and never draws on the free list, so Revive is not needed
    // here.
    CObj* object = StaticObjectPool().TakeSingle();
    object->m_notPlaced = 1;
    object->m_inWorld = 1;
    object->m_x = object->m_y = -1;
    object->m_z = 0;
    // The graphic is used as given, without the season substitution that NewStaticObj applies.
    object->SetGraphic(graphic);
    // The draw hue is set directly to 0 instead of through UpdateDrawHue, so a hue from the art
    // table does not apply to components.
    object->m_drawHue = 0;
    object->SetMultiComp(true);
    return object;
}
