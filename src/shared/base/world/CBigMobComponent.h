// CBigMobComponent: a piece of a large corpse or mobile, filed in a cell beside the body's own
// so that what stands between the body's cells is drawn in the right order. It draws one
// 44-pixel band of its owner's picture.
#pragma once

#include <cstdint>

#include "shared/base/world/CDrawItem.h"

class CContainerObj;

class CBigMobComponent : public CDrawItem {
public:
    // Linked at the front of the owner's pieces; the bounds take the band as top and bottom
    // and the owner's left and right.
    CBigMobComponent(std::int16_t x, std::int16_t y, std::int32_t bandTop, std::int32_t bandBottom,
                     CContainerObj* owner);
    ~CBigMobComponent() override;

    void Release() override;
    void DrawClip(const ClipRect& clip) override;
    void CalcBounds() override {}
    void AddToDrawList() override;
    bool IsDynamic() const override { return true; }
    bool IsBigMobComponent() const override { return true; }
    bool IsCulled() const override;

    CContainerObj* myOwner = nullptr;
    CBigMobComponent* prevMobComp = nullptr;
    CBigMobComponent* nextMobComp = nullptr;
    std::int32_t m_bandTop = 0, m_bandBottom = 0;
};
