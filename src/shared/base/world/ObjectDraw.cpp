// Drawing statics and items: their bounds, the hue and span operation a draw uses, picking by
// art pixel, and the translucent forms of culled foliage and preview pieces.
#include <algorithm>

#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/world/CircleTrans.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/ObjectDraw.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/objects.h"

namespace {

// Set while an object draws translucent whatever its tile data says.
bool g_forceTranslucent = false;

constexpr std::uint32_t kCensoredFleshArt = 0x6127;

// PlanObjectDraw and PickedAt share this test, so a graphic that is not drawn cannot be picked
// either. Both ends of the range count.
bool NeverDrawn(std::int32_t graphic) {
    return graphic == 1 || (graphic >= 8600 && graphic <= 8610);
}

// The art an object is drawn and picked with.
ArtItem DrawnArt(const CObj& object) {
    if (Config().censorFlesh && object.IsFlesh()) return GetArtItem(kCensoredFleshArt);
    return object.GetArt();
}

// Restores the earlier value rather than false, so scopes can nest, and the destructor does it on
// an early return too.
struct ForceTranslucent {
    ForceTranslucent() : was(g_forceTranslucent) { g_forceTranslucent = true; }
    ~ForceTranslucent() { g_forceTranslucent = was; }
    bool was;
};

}  // namespace

// Bit 2 asks for a hue and bit 8 for blending; 0x40000 makes a hue partial, and 0x20000 turns the
// unhued 75 blend into 25. Hue, blending and 0x20000 together give a plain copy.
SpanOp SpanOpForMode(std::uint32_t mode) {
    switch (mode) {
        case 0:
        case 0x20000:
        case 0x40000:
        case 0x60000:
            return SpanCopy;
        case 2:
        case 0x20002:
            return SpanHueAll;
        case 8:
        case 0x40008:
            return SpanBlend75;
        case 0xA:
            return SpanHueBlend75;
        case 0x20008:
        case 0x60008:
            return SpanBlend25;
        case 0x40002:
        case 0x60002:
            return SpanPartialHueAll;
        case 0x4000A:
            return SpanPartialHueBlend75;
        case 0x2000A:
        case 0x6000A:
            return SpanCopy;
        default:
            return SpanCopy;
    }
}

ObjectDrawPlan PlanObjectDraw(const CObj& object) {
    ObjectDrawPlan plan;
    std::uint16_t h = ValidateHue(object.m_drawHue);
    const std::uint32_t flags = object.GetTileFlags() | (g_forceTranslucent ? StaticFlag::Translucent : 0);
    if (NeverDrawn(object.m_graphic) || (flags & StaticFlag::GodOnly)) return plan;
    const auto* item = object.IsDynamic() ? static_cast<const CItem*>(&object) : nullptr;
    const CPlayerMobile* player = ThePlayer();
    // One cause lies in the item, the other in the viewer: while the player is a ghost, everything
    // planned here is grey.
    plan.grey = (item != nullptr && (item->m_statusFlags & StatusFlag::Hidden)) ||
                (player != nullptr && player->IsGhost());
    plan.art = DrawnArt(object);
    if (!plan.art) {
        plan.draw = true;
        plan.landInstead = true;
        return plan;
    }
    // Hue words above 60000 mark objects the server does not want drawn.
    if (object.m_drawHue > 60000) return plan;
    if (plan.grey) h = static_cast<std::uint16_t>(kGreyHue);
    const bool highlighted = WorldSide().HighlightedObject() == &object;
    // The low 14 bits hold the hue counted from 1: h = 0x8021 gives 0x21 - 1 = 32, and h = 0 gives
    // -1. A highlight replaces even the grey hue.
    plan.hueIndex = highlighted ? 53 : (h & 0x3FFF) - 1;
    // Grey drops the tile bits, so a grey object is not blended even under ForceTranslucent.
    std::uint32_t mode = plan.grey ? 0 : (flags & 0x60008);
    if (h != 0 || highlighted) mode += 2;
    plan.mode = mode;
    // Censoring touches only blood without a hue, and then overrides the mode's operation even on
    // a highlighted object.
    plan.op = (h == 0 && Config().censorBlood && object.IsBlood()) ? SpanCensorBlood : SpanOpForMode(mode);
    plan.draw = true;
    return plan;
}

// The art stands on the bottom edge of its cell and is centred on the column. Row 10, z 5 and a
// height of 60 give bottom 220 - 20 + 43 = 243 and top 183.
void CObj::CalcBounds() {
    const ArtItem art = DrawnArt(*this);
    if (art) {
        // Makes room for the second copy, which DrawClip puts 5 pixels right and down.
        const std::int32_t extra = IsDrawnDoubled() ? 5 : 0;
        const std::int32_t w = art.Width() + extra, h = art.Height() + extra;
        m_bottom = m_isoRow * 22 - 4 * m_z + 43;
        m_top = m_bottom - h;
        m_left = m_isoColumn * 22 - w / 2;
        m_right = m_left + w;
        return;
    }
    m_top = m_isoRow * 22 - 4 * m_z;
    m_bottom = m_top + 44;
    m_left = m_isoColumn * 22;
    m_right = m_left + 44;
}

void CObj::DrawClip(const ClipRect& clip) {
    const ObjectDrawPlan plan = PlanObjectDraw(*this);
    if (!plan.draw) return;
    const std::int32_t x = m_left - World().viewX, y = m_top - World().viewY;
    if (plan.landInstead) {
        if (TheObjectHooks().drawLandArt0) TheObjectHooks().drawLandArt0(x, y, plan.grey, clip);
        return;
    }
    SetHueIndex(plan.hueIndex);
    const bool doubled = IsDrawnDoubled();
    if (CircleTransOn() && IsInCircleTrans(*this)) {
        DrawArtInCircle(plan.op, plan.art, clip, x, y);
        if (doubled) DrawArtInCircle(plan.op, plan.art, clip, x + 5, y + 5);
        return;
    }
    // The unclipped draw is allowed only when the whole bounds lie within the clip, touching edges
    // included. This relies on bounds from CalcBounds that match the present art and position.
    const bool inside = m_left - World().viewX >= clip.left && m_right - World().viewX <= clip.right &&
                        m_top - World().viewY >= clip.top && m_bottom - World().viewY <= clip.bottom;
    if (inside && !doubled) {
        DrawArt(plan.op, plan.art, x, y);
        return;
    }
    DrawArtClipped(plan.op, plan.art, clip, x, y);
    if (doubled) DrawArtClipped(plan.op, plan.art, clip, x + 5, y + 5);
}

void CObj::DrawClipTranslucent(const ClipRect& clip) {
    const ForceTranslucent force;
    DrawClip(clip);
}

void CMultiPreviewObj::DrawClip(const ClipRect& clip) {
    const ForceTranslucent force;
    CObj::DrawClip(clip);
}

// Takes a point in the space of the bounds, before the view offset is subtracted. On a doubled
// object, offset (7, 9) tests pixel (7, 9) and then (2, 4) for the second copy.
bool CObj::PickedAt(std::int32_t vx, std::int32_t vy) const {
    if (NeverDrawn(m_graphic)) return false;
    const std::int32_t dx = vx - m_left, dy = vy - m_top;
    const ArtItem art = DrawnArt(*this);
    if (!art) return LandDiamondHit(dx, dy);
    if (GetArtPixel(art, dx, dy) != 0) return true;
    return IsDrawnDoubled() && GetArtPixel(art, dx - 5, dy - 5) != 0;
}
