// The object pools: statics and items are taken from blocks that grow and never shrink, and
// released elements are reused by the next request.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "shared/base/world/CLandTile.h"
#include "shared/base/world/objects.h"

// A pool of T in blocks of `Block` elements; each block is one allocation whose elements are
// constructed at once and put on the free list.
template <class T, std::size_t Block>
class ObjectPool {
public:
    ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    // At exit the elements still handed out are dropped as they are: the lists they are in go
    // with the program.
    ~ObjectPool() {
        for (auto& block : m_blocks)
            for (std::size_t i = 0; i < Block; ++i) {
                block[i].m_pooledFree = true;
                block[i].m_linked = 0;
            }
        for (auto& single : m_singles) {
            single->m_pooledFree = true;
            single->m_linked = 0;
        }
    }
    T* Take() {
        if (m_free.empty()) Grow();
        T* element = m_free.back();
        m_free.pop_back();
        ++m_live;
        return element;
    }
    // An element allocated by itself, outside the blocks. The pool keeps it, frees it at exit
    // and, once it is released, hands it out again like any other.
    T* TakeSingle() {
        m_singles.push_back(std::make_unique<T>());
        ++m_live;
        return m_singles.back().get();
    }
    void Give(T* element) {
        m_free.push_back(element);
        --m_live;
    }
    std::int32_t Live() const { return m_live; }
    std::int32_t Allocated() const { return static_cast<std::int32_t>(m_blocks.size() * Block); }
    std::int32_t Singles() const { return static_cast<std::int32_t>(m_singles.size()); }
    std::int32_t FreeCount() const { return static_cast<std::int32_t>(m_free.size()); }
    static constexpr std::size_t kBlock = Block;

private:
    void Grow() {
        m_blocks.push_back(std::make_unique<T[]>(Block));
        T* block = m_blocks.back().get();
        // Handed out from the block's start.
        for (std::size_t i = Block; i-- > 0;) {
            block[i].m_pooledFree = true;
            m_free.push_back(&block[i]);
        }
    }
    std::vector<std::unique_ptr<T[]>> m_blocks;
    std::vector<std::unique_ptr<T>> m_singles;
    std::vector<T*> m_free;
    std::int32_t m_live = 0;
};

using StaticPool = ObjectPool<CObj, 512>;
using ItemPool = ObjectPool<CItem, 64>;
using LandTilePool = ObjectPool<CLandTile, 128>;
using StretchedLandTilePool = ObjectPool<CStretchedLandTile, 128>;
StaticPool& StaticObjectPool();
ItemPool& ItemObjectPool();
LandTilePool& LandTileObjectPool();
StretchedLandTilePool& StretchedLandTileObjectPool();

// A static of the map: the tile passes the season substitution first.
CObj* NewStaticObj(std::int32_t tile);
// A component of a multi: allocated by itself, not yet placed, marked as a component.
CObj* NewMultiComponentObj(std::uint16_t graphic);
// An item the server knows by serial, linked at the front of the object list.
CItem* NewItemObj(std::uint32_t serial, std::uint16_t graphic, std::int8_t increment);
// A flat land tile of cell (x, y) at z, set up and not yet filed.
CLandTile* NewLandTile(std::int32_t tile, std::int32_t x, std::int32_t y, std::int32_t z);
// A stretched land tile of cell (x, y) at z with its four corner altitudes (top, right, bottom,
// left), set up and not yet filed; shaded by the cell's own neighbours unless `shading` names
// the map cell it shows.
CStretchedLandTile* NewStretchedLandTile(std::int32_t tile, std::int32_t x, std::int32_t y, std::int32_t z,
                                         const std::array<std::int8_t, 4>& corners);
CStretchedLandTile* NewStretchedLandTile(std::int32_t tile, std::int32_t x, std::int32_t y, std::int32_t z,
                                         const std::array<std::int8_t, 4>& corners,
                                         const ShadingCell& shading);
// Back to their pools; the tile is already out of the draw list.
void ReleaseLandTile(CLandTile* tile);
void ReleaseStretchedLandTile(CStretchedLandTile* tile);
