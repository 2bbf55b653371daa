// CBigMobComponent: the pieces of large bodies.
#include "shared/base/world/CBigMobComponent.h"

#include <algorithm>

#include "shared/base/foundation/MemoryManager.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/objects.h"

namespace {
// Lets a large body be drawn in horizontal bands, each filed in the draw list at its own cell. A
// piece links itself at the head of its owner's list when constructed and unlinks itself when
// destroyed. Drawing goes back to the owner with the clip narrowed to the band. Pointers are
// compared with the memory manager's freed pattern before they are followed.
bool IsFreedPattern(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer) == MemoryManager::kFreedPointer;
}
}  // namespace

CBigMobComponent::CBigMobComponent(std::int16_t x, std::int16_t y, std::int32_t bandTop,
                                   std::int32_t bandBottom, CContainerObj* owner)
    : myOwner(owner), m_bandTop(bandTop), m_bandBottom(bandBottom) {
    if (owner == nullptr) QZReport::fatal("CBigMobComponent::CBigMobComponent: myOwner == NULL\n");
    m_x = x;
    m_y = y;
    // Height, bounds and sort key are copied from the owner here, so the owner must have its own
    // values set before it creates pieces.
    m_z = owner->m_z;
    nextMobComp = owner->m_bigMobComponents;
    if (IsLiveDrawItem(nextMobComp)) nextMobComp->prevMobComp = this;
    owner->m_bigMobComponents = this;
    m_left = owner->m_left;
    m_right = owner->m_right;
    m_top = bandTop;
    m_bottom = bandBottom;
    m_isoColumn = owner->m_isoColumn;
    m_isoRow = x + y;
    m_sortKey = owner->m_sortKey;
}

CBigMobComponent::~CBigMobComponent() {
    if (m_linked) CDrawItem::RemoveFromDrawList();
    // Both neighbours are checked before either is written through; a freed one is treated as the
    // end of the list.
    if (IsFreedPattern(nextMobComp)) {
        QZReport::warning(
            "CBigMobComponent::~CBigMobComponent: nextMobComp == "
            "reinterpret_cast<CBigMobComponent*>(0xdddddddd) "
            "... code would have crashed. continuing...\n");
        nextMobComp = nullptr;
    }
    if (IsFreedPattern(prevMobComp)) {
        QZReport::warning(
            "CBigMobComponent::~CBigMobComponent: prevMobComp == "
            "reinterpret_cast<CBigMobComponent*>(0xdddddddd) "
            "... code would have crashed. continuing...\n");
        prevMobComp = nullptr;
    }
    if (nextMobComp != nullptr) nextMobComp->prevMobComp = prevMobComp;
    // A piece without a predecessor should be the head, so only then is the owner's list pointer
    // moved on, and only if it still points here.
    if (prevMobComp != nullptr) {
        prevMobComp->nextMobComp = nextMobComp;
    } else if (IsFreedPattern(myOwner)) {
        QZReport::warning(
            "CBigMobComponent::~CBigMobComponent: owner == reinterpret_cast<CContainerObj*>(0xdddddddd) ... "
            "code "
            "would have crashed. continuing...\n");
    } else if (myOwner != nullptr && myOwner->m_bigMobComponents == this) {
        myOwner->m_bigMobComponents = nextMobComp;
    }
}

// Deletes the piece, so the caller must not use the pointer afterwards.
void CBigMobComponent::Release() {
    if (IsFreedPattern(myOwner)) {
        QZReport::warning(
            "CBigMobComponent::Release: owner == reinterpret_cast<CContainerObj*>(0xdddddddd) ... code would "
            "have "
            "crashed. continuing...\n");
        return;
    }
    delete this;
}

void CBigMobComponent::AddToDrawList() {
    // The piece keeps the owner's key and bounds (its CalcBounds does nothing); the iso column
    // of its cell (x - y) is the owner's.
    FileInCell(m_sortKey, m_x, m_y);
}

bool CBigMobComponent::IsCulled() const {
    return myOwner == nullptr || IsFreedPattern(myOwner) || myOwner->IsCulled();
}

void CBigMobComponent::DrawClip(const ClipRect& r) {
    if (myOwner == nullptr || IsFreedPattern(myOwner)) return;
    // The band is in world-screen pixels and the clip in window pixels, hence viewY. A band
    // 500..544 with viewY 400 and a clip of 0..120 leaves 100..120.
    ClipRect band = r;
    band.top = std::max(band.top, m_bandTop - World().viewY);
    band.bottom = std::min(band.bottom, m_bandBottom - World().viewY);
    if (band.top >= band.bottom) return;
    // The flag is shared state and must be cleared after the owner has drawn, so the early returns
    // stand before it is set.
    SetDrawingBigMobPiece(true);
    myOwner->DrawClip(band);
    SetDrawingBigMobPiece(false);
}
