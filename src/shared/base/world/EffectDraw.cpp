// Drawing graphical effects, their draw item, and the angle tables.
#include "shared/base/world/EffectDraw.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/hue.h"
#include "shared/base/world/DrawManager.h"

namespace {

// A full turn is 256 steps, so an angle fits a byte and wraps by itself. Values are 16.16 fixed
// point cut toward zero: sine[64] is 65536 (1.0) and sine[32] is 46340 (about 0.7071).
struct AngleTables {
    std::array<std::int32_t, 256> sine{}, cosine{};
    AngleTables() {
        for (std::size_t i = 0; i < 256; ++i) {
            const double a = static_cast<double>(i) * 2.0 * std::numbers::pi / 256.0;
            sine[i] = static_cast<std::int32_t>(std::trunc(std::sin(a) * 65536.0));
            cosine[i] = static_cast<std::int32_t>(std::trunc(std::cos(a) * 65536.0));
        }
    }
};
// The tables are built on the first call and stay constant after that.
const AngleTables& Tables() {
    static const AngleTables tables;
    return tables;
}

// Arithmetic shift of a 16.16 product: rounds toward minus infinity.
std::int32_t Fixed(std::int64_t v) {
    return static_cast<std::int32_t>(v >> 16);
}

}  // namespace

const std::array<std::int32_t, 256>& SineTable() {
    return Tables().sine;
}
const std::array<std::int32_t, 256>& CosineTable() {
    return Tables().cosine;
}

// Turns radians into 256ths of a turn, dropping the fraction. The factor is slightly above 1/pi,
// so a half turn scales to about 128.003 and gives 128, not 127. Negative angles wrap through the
// mask: -pi/2 becomes -64, then 192.
std::uint8_t RadiansToAngle(float radians) {
    const double scaled = static_cast<double>(radians) * 128.0 * 0.31831724770174946;
    if (!std::isfinite(scaled)) return 0;
    // fmod keeps the value within the integer's range; as 65536 is a multiple of 256, the low byte
    // is unaffected.
    return static_cast<std::uint8_t>(static_cast<std::int64_t>(std::trunc(std::fmod(scaled, 65536.0))) &
                                     0xFF);
}

// Returns the upright box around r turned about its centre, by turning the four corners and
// keeping the extremes. With angle 64, a 44 x 20 box at (0, 0) turns about (22, 10) and becomes
// left 12, top -12, right 32, bottom 32.
ClipRect RotateBounds(std::uint8_t angle, const ClipRect& r) {
    const std::int64_t S = SineTable()[angle], C = CosineTable()[angle];
    const std::int32_t cx = r.left + (r.right - r.left) / 2, cy = r.top + (r.bottom - r.top) / 2;
    ClipRect out{9999, 9999, -9999, -9999};
    for (const auto& [px, py] : {std::pair{r.left, r.top}, std::pair{r.right, r.top},
                                 std::pair{r.left, r.bottom}, std::pair{r.right, r.bottom}}) {
        // 64-bit, because an offset times a 16.16 factor can exceed 32 bits.
        const std::int64_t dx = px - cx, dy = py - cy;
        const std::int32_t x = cx + Fixed(dx * C - dy * S), y = cy - Fixed(dy * C + dx * S);
        out.left = std::min(out.left, x);
        out.top = std::min(out.top, y);
        out.right = std::max(out.right, x);
        out.bottom = std::max(out.bottom, y);
    }
    return out;
}

// Callers test the raw hue for 0, so a hue of 3000 or more still takes their hued path, with index
// 0.
std::int32_t EffectHueIndex(std::uint32_t hue) {
    return hue < 3000 ? static_cast<std::int32_t>(hue) : 0;
}

// Walks the window pixels of the turned box and looks up the art pixel each one shows, so the
// turned picture has no holes. box is the upright art placement, and its centre is the pivot. At
// angle 64 the art's left edge appears at the top.
void DrawRotatedArt(const ArtItem& art, std::uint8_t angle, const ClipRect& box, const ClipRect& clip,
                    std::uint32_t hue, std::uint32_t renderMode) {
    const SpanTarget& target = GetSpanTarget();
    if (art.IsNull() || !target.IsValid()) return;
    const bool blended = !IsPlainRenderMode(renderMode);
    // BlendThroughTable takes no mode, so the mode has to be set before the loop.
    if (blended) SetBlendMode(renderMode);
    const std::int32_t hueIndex = EffectHueIndex(hue);
    const std::int64_t S = SineTable()[angle], C = CosineTable()[angle];
    const std::int32_t hw = art.Width() / 2, hh = art.Height() / 2;
    // Cutting to the target's bounds as well as the clip keeps the PixelAt and Apply calls below
    // inside the target.
    const ClipRect visit = IntersectRect(IntersectRect(RotateBounds(angle, box), clip), target.Bounds());
    for (std::int32_t wy = visit.top; wy < visit.bottom; ++wy) {
        for (std::int32_t wx = visit.left; wx < visit.right; ++wx) {
            const std::int64_t u = wx - box.left, v = wy - box.top;
            // u and v are measured from the upright box, so they may be negative. Corners of the
            // turned box can map outside the art; sx and sy go to GetArtPixel unchecked.
            const std::int32_t sx = hw + Fixed((u - hw) * C - (hh - v) * S);
            const std::int32_t sy = hh - Fixed((u - hw) * S + (hh - v) * C);
            const std::uint16_t source = GetArtPixel(art, sx, sy);
            if (source == 0) continue;
            std::uint16_t out = source;
            // The hue goes on before the blend, so the background pixel keeps its own colour.
            // Blended art takes its shade from the middle five bits of the pixel, plain art from
            // the grey table.
            if (hue != 0)
                out = blended ? HueColor(hueIndex, (source >> 5) & 31)
                              : HueColor(hueIndex, g_greyLevels[source]);
            if (blended) out = BlendThroughTable(out, target.PixelAt(wx, wy));
            target.Apply(SpanCopy, wx, wy, std::span<const std::uint16_t>(&out, 1));
        }
    }
}

// Only the left and top of r are used; the size comes from the art, so callers pass 0 for right
// and bottom.
void DrawEffectArt(std::int32_t graphic, std::uint8_t angle, const ClipRect& r, const ClipRect& clip,
                   std::uint32_t hue, std::uint32_t renderMode) {
    const ArtItem art = GetArtItem(static_cast<std::uint32_t>(graphic + kItemArtBase));
    if (art.IsNull()) return;
    if (angle != 0) {
        DrawRotatedArt(art, angle, {r.left, r.top, r.left + art.Width(), r.top + art.Height()}, clip, hue,
                       renderMode);
        return;
    }
    const bool plain = IsPlainRenderMode(renderMode);
    if (!plain) SetBlendMode(renderMode);
    // The span op carries neither hue nor blend mode; both are shared state that must be set
    // before DrawArtClipped runs.
    SetHueIndex(EffectHueIndex(hue));
    const SpanOp op =
        plain ? (hue == 0 ? SpanCopy : SpanHueGreen) : (hue == 0 ? SpanBlendTable : SpanHueGreenBlendTable);
    DrawArtClipped(op, art, clip, r.left, r.top);
}

CEffectDrawItem::CEffectDrawItem(EffectOwner* owner) : m_owner(owner) {}

// Unlinks first, so the draw list keeps no pointer to a dead item, then tells the owner. The owner
// is not deleted here.
CEffectDrawItem::~CEffectDrawItem() {
    if (m_linked) RemoveFromDrawList();
    if (m_owner != nullptr) m_owner->DrawItemGone();
}

// look.x and look.y name the bottom centre of the picture, in window pixels. Art of 45 x 60 at
// (100, 200) gives left 78, top 140, right 123, bottom 200. Without an owner the old bounds stay.
void CEffectDrawItem::CalcBounds() {
    if (m_owner == nullptr) return;
    const EffectLook look = m_owner->Look();
    std::int32_t w = 0, h = 0;
    if (look.gumpArt) {
        m_owner->GumpArtSize(w, h);
    } else {
        const ArtItem art = GetArtItem(static_cast<std::uint32_t>(look.graphic + kItemArtBase));
        w = art.Width();
        h = art.Height();
    }
    ClipRect box{look.x - w / 2, look.y - h, look.x - w / 2 + w, look.y};
    if (look.angle != 0 && w > 0) box = RotateBounds(look.angle, box);
    // Bounds are kept in world-screen pixels, hence the view offset; DrawClip works in window
    // pixels and leaves it out.
    m_left = box.left + World().viewX;
    m_top = box.top + World().viewY;
    m_right = box.right + World().viewX;
    m_bottom = box.bottom + World().viewY;
}

// Grows a copy of the box evenly on both sides until it holds each attached art. A box 44 wide
// with art 64 wide gains 10 left and 10 right. Each effect is measured against the box already
// widened by those before it.
ClipRect WidenForAttachedEffects(const EffectOwner* first, ClipRect box) {
    for (const EffectOwner* e = first; e != nullptr; e = e->m_nextOnObject) {
        const EffectLook look = e->Look();
        if (look.gumpArt) continue;
        const ArtItem art = GetArtItem(static_cast<std::uint32_t>(look.graphic + kItemArtBase));
        if (art.IsNull()) continue;
        const std::int32_t extraX = art.Width() - (box.right - box.left);
        if (extraX > 0) {
            box.left -= extraX / 2;
            box.right += extraX / 2;
        }
        const std::int32_t extraY = art.Height() - (box.bottom - box.top);
        if (extraY > 0) {
            box.top -= extraY / 2;
            box.bottom += extraY / 2;
        }
    }
    return box;
}

// Centres each art on the bounds, matching the even growth in WidenForAttachedEffects. Later
// effects in the chain paint over earlier ones.
void DrawAttachedEffects(const EffectOwner* first, const ClipRect& bounds, const ClipRect& clip) {
    const std::int32_t cx = bounds.left + (bounds.right - bounds.left) / 2;
    const std::int32_t cy = bounds.top + (bounds.bottom - bounds.top) / 2;
    for (const EffectOwner* e = first; e != nullptr; e = e->m_nextOnObject) {
        const EffectLook look = e->Look();
        if (look.gumpArt) continue;
        const ArtItem art = GetArtItem(static_cast<std::uint32_t>(look.graphic + kItemArtBase));
        if (art.IsNull()) continue;
        const ClipRect box{cx - art.Width() / 2, cy - art.Height() / 2, 0, 0};
        DrawEffectArt(look.graphic, look.angle, box, clip, look.hue, look.renderMode);
    }
}

// Places the picture by the same bottom-centre rule as CalcBounds; the two must change together,
// or the painted pixels leave the item's bounds.
void CEffectDrawItem::DrawClip(const ClipRect& clip) {
    if (m_owner == nullptr) return;
    const EffectLook look = m_owner->Look();
    if (look.gumpArt) {
        std::int32_t w = 0, h = 0;
        if (m_owner->GumpArtSize(w, h)) m_owner->DrawGumpArt(clip, look.x - w / 2, look.y - h);
        return;
    }
    const ArtItem art = GetArtItem(static_cast<std::uint32_t>(look.graphic + kItemArtBase));
    if (art.IsNull()) return;
    const ClipRect box{look.x - art.Width() / 2, look.y - art.Height(), 0, 0};
    DrawEffectArt(look.graphic, look.angle, box, clip, look.hue, look.renderMode);
}

namespace {
// The cell an exact map position files in: its whole part, kept as the objects keep a cell
// number from a packet (16 bits, wrapping). A position can lie far off the map, or be no
// number at all, when the server names a far cell: the conversion is bounded first.
std::int16_t CellOfPosition(double position) {
    // NaN needs its own test, because clamp would hand it through and converting it to an integer
    // is undefined.
    if (std::isnan(position)) return 0;
    const double bounded = std::clamp(position, -1.0e9, 1.0e9);
    // The whole part is cut toward zero and then wraps to 16 bits: 70000.7 becomes 4464.
    return static_cast<std::int16_t>(static_cast<std::int64_t>(bounded));
}
}  // namespace

// Call after the exact position changes. An item that was not linked gets linked too.
void CEffectDrawItem::Refile() {
    if (m_linked) RemoveFromDrawList();  // from the cell it was filed in
    m_x = CellOfPosition(m_mapX);
    m_y = CellOfPosition(m_mapY);
    m_z = CellOfPosition(m_mapZ);
    AddToDrawList();
}

// One shared instance, returned by reference so that hooks can be installed through it.
EffectHooks& TheEffectHooks() {
    static EffectHooks hooks;
    return hooks;
}

// Does nothing while no hook is installed.
void ShiftEffects(std::int32_t dx, std::int32_t dy) {
    if (TheEffectHooks().shiftEffects) TheEffectHooks().shiftEffects(dx, dy);
}
