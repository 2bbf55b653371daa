// A generated world scene for the display tests and benchmarks: land tiles and static items
// of the sample art, filed in the draw list around a centre cell.
#pragma once

#include <memory>
#include <vector>

#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/world/CDrawItem.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/LandDraw.h"

namespace scene {

// A flat land tile drawing its land art in the 44 x 44 box of its cell with the land drawer.
class Land : public CDrawItem {
public:
    Land(std::int16_t x, std::int16_t y, std::int16_t z, std::uint32_t art) : m_art(art) {
        m_x = x;
        m_y = y;
        m_z = z;
    }
    bool IsLand() const override { return true; }
    void AddToDrawList() override { FileInCell(m_z - 1, m_x, m_y); }
    void Release() override {}
    void CalcBounds() override {
        m_left = m_isoColumn * 22 - 22;
        m_top = m_isoRow * 22 - m_z * 4;
        m_right = m_left + 44;
        m_bottom = m_top + 44;
    }
    void DrawClip(const ClipRect& clip) override {
        DrawLandTile(m_art, m_left - World().viewX, m_top - World().viewY, clip);
    }

private:
    std::uint32_t m_art;
};

// A static item standing on its cell: the art's bottom centre on the cell's bottom corner.
class Static : public CDrawItem {
public:
    Static(std::int16_t x, std::int16_t y, std::int16_t z, std::int32_t graphic) : m_graphic(graphic) {
        m_x = x;
        m_y = y;
        m_z = z;
    }
    bool IsObject() const override { return true; }
    bool IsDynamic() const override { return false; }
    std::int32_t DrawnGraphic() const override { return m_graphic; }
    void Release() override {}
    void AddToDrawList() override { FileInCell(m_z + 1, m_x, m_y); }
    void CalcBounds() override {
        const ArtItem art = GetArtItem(static_cast<std::uint32_t>(m_graphic) + kItemArtBase);
        const std::int32_t centre = m_isoColumn * 22, bottom = m_isoRow * 22 + 44 - m_z * 4;
        m_left = centre - art.Width() / 2;
        m_right = m_left + art.Width();
        m_top = bottom - art.Height();
        m_bottom = bottom;
    }
    void DrawClip(const ClipRect& clip) override {
        const ArtItem art = GetArtItem(static_cast<std::uint32_t>(m_graphic) + kItemArtBase);
        DrawArtClipped(SpanCopyNonZero, art, clip, m_left - World().viewX, m_top - World().viewY);
    }
    bool PickedAt(std::int32_t vx, std::int32_t vy) const override {
        const ArtItem art = GetArtItem(static_cast<std::uint32_t>(m_graphic) + kItemArtBase);
        return GetArtPixel(art, vx - m_left, vy - m_top) != 0;
    }

private:
    std::int32_t m_graphic;
};

struct Scene {
    std::vector<std::unique_ptr<CDrawItem>> items;
};

// Land of art 0..2 on every cell within `radius` of (cx, cy), and `statics` items of graphics
// 1..4 scattered by a fixed rule; the view is centred on (cx, cy). Coordinates stay positive.
inline Scene Build(std::int16_t cx, std::int16_t cy, std::int16_t radius, int staticsPerCell) {
    DrawWorld& world = World();
    world.centerX = cx;
    world.centerY = cy;
    ScrollDrawMap();
    world.viewX = (cx - cy + world.mapWidth) * 22 - GraphicManager::GetGamePlayWidth() / 2;
    world.viewY = (cx + cy) * 22 - GraphicManager::GetGamePlayHeight() / 2;
    Scene scene;
    for (std::int16_t y = cy - radius; y <= cy + radius; ++y)
        for (std::int16_t x = cx - radius; x <= cx + radius; ++x) {
            const auto art = static_cast<std::uint32_t>(((x * 3 + y) % 3 + 3) % 3);
            scene.items.push_back(std::make_unique<Land>(x, y, 0, art));
            for (int k = 0; k < staticsPerCell; ++k)
                if ((x * 7 + y * 13 + k * 5) % 9 == 0)
                    scene.items.push_back(std::make_unique<Static>(x, y, static_cast<std::int16_t>(k * 4),
                                                                   1 + (x + y + k) % 4));
        }
    for (auto& item : scene.items) item->AddToDrawList();
    return scene;
}

}  // namespace scene
