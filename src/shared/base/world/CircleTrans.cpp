// The circle of transparency.
#include "shared/base/world/CircleTrans.h"

#include <algorithm>
#include <array>
#include <bit>

#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/SettingWatchers.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/objects.h"

namespace {

// Draws art so that it fades toward the centre of a disc. DrawArtInCircle cuts an item into
// clipped runs and hands each to DrawSpan, which draws rows and pixels outside the disc plainly
// and mixes those inside with what the target already holds. The mixing works per 5-bit channel
// and is weighted by squared distance, so no square root is needed. The single circle's radius and
// centre come from the settings, and both setters end in Recompute, which keeps the squared
// radius, the shift and the bounds in step with them.
template <typename Divide>
std::uint16_t BlendChannels(std::uint16_t a, std::uint16_t b, std::uint32_t d2, std::uint32_t r2,
                            Divide divide) {
    // Clamping d2 keeps the subtraction from wrapping below zero. The two weights add up to r2, so
    // a quotient cannot exceed 31. With r2 = 4096 and d2 = 1024, channels 31 and 0 give 31 * 1024
    // / 4096 = 7.
    const std::uint32_t rest = r2 - std::min(d2, r2);
    const std::uint32_t weight = r2 - rest;
    std::uint32_t out = 0;
    for (const std::uint32_t shift : {10u, 5u, 0u}) {
        const std::uint32_t ca = (a >> shift) & 31, cb = (b >> shift) & 31;
        out |= (divide(ca * weight + cb * rest) & 31) << shift;
    }
    return static_cast<std::uint16_t>(out);
}

}  // namespace

CCircleTrans& CCircleTrans::Instance() {
    static CCircleTrans circle;
    return circle;
}

CCircleTrans::CCircleTrans() {
    m_centerX = GraphicManager::GetGamePlayWidth() / 2;
    m_centerY = GraphicManager::GetGamePlayHeight() / 2;
    Recompute();
}

void CCircleTrans::SetRadius(std::int32_t radius) {
    m_radius = std::clamp(radius, kMinRadius, kMaxRadius);
    Recompute();
}

void CCircleTrans::SetPosition(std::int32_t x, std::int32_t y) {
    m_centerX = std::clamp(x, 0, std::max(GraphicManager::GetGamePlayWidth() - 1, 0));
    m_centerY = std::clamp(y, 0, std::max(GraphicManager::GetGamePlayHeight() - 1, 0));
    Recompute();
}

// Must run after each change of radius or centre. Radius 64 gives 4096, a single bit, and shift
// 12; radius 100 gives 10000 and shift 0, which selects the division. The smallest radius, 2,
// still gives shift 2, so 0 can stand for "no shift".
void CCircleTrans::Recompute() {
    m_radiusSquared = m_radius * m_radius;
    const auto r2 = static_cast<std::uint32_t>(m_radiusSquared);
    m_shift = std::has_single_bit(r2) ? std::countr_zero(r2) : 0;
    m_left = m_centerX - m_radius - 1;
    m_top = m_centerY - m_radius - 1;
    m_right = m_centerX + m_radius + 1;
    m_bottom = m_centerY + m_radius + 1;
}

std::uint16_t CCircleTrans::BlendDivide(std::uint16_t a, std::uint16_t b, std::uint32_t d2) const {
    const auto r2 = static_cast<std::uint32_t>(m_radiusSquared);
    return BlendChannels(a, b, d2, r2, [r2](std::uint32_t v) { return v / r2; });
}

std::uint16_t CCircleTrans::BlendShift(std::uint16_t a, std::uint16_t b, std::uint32_t d2) const {
    const auto shift = static_cast<std::uint32_t>(m_shift);
    return BlendChannels(a, b, d2, static_cast<std::uint32_t>(m_radiusSquared),
                         [shift](std::uint32_t v) { return v >> shift; });
}

std::uint16_t CCircleTrans::Blend(std::uint16_t a, std::uint16_t b, std::uint32_t d2) const {
    return UsesShift() ? BlendShift(a, b, d2) : BlendDivide(a, b, d2);
}

void CCircleTrans::DrawSpan(SpanOp op, const SpanTarget& target, std::int32_t x, std::int32_t y,
                            std::span<const std::uint16_t> source) const {
    // Widened to 64 bits before squaring, as a far-off row could overflow 32 bits.
    const std::int64_t dy = std::int64_t{y} - m_centerY;
    if (dy * dy > m_radiusSquared) {
        target.Apply(op, x, y, source);
        return;
    }
    for (std::size_t i = 0; i < source.size(); ++i) {
        const std::int32_t column = x + static_cast<std::int32_t>(i);
        // The pixel is read back from the target below, so columns and rows off the target have to
        // be dropped before that.
        if (column < 0 || column >= target.Width() || y < 0 || y >= target.Height()) continue;
        const std::int64_t dx = std::int64_t{column} - m_centerX;
        const std::int64_t d2 = dx * dx + dy * dy;
        const auto one = source.subspan(i, 1);
        if (d2 > m_radiusSquared) {
            target.Apply(op, column, y, one);
            continue;
        }
        const std::uint16_t destination = target.PixelAt(column, y);
        // The operation runs on a copy of the destination pixel, because its result must be mixed
        // with the old pixel before anything is stored.
        std::uint16_t drawn = destination;
        if (op == SpanCopy) {
            drawn = source[i];
        } else {
            op(std::span<std::uint16_t>(&drawn, 1), one);
        }
        const std::uint16_t blended = Blend(drawn, destination, static_cast<std::uint32_t>(d2));
        target.Apply(SpanCopy, column, y, std::span<const std::uint16_t>(&blended, 1));
    }
}

void WatchCircleTransSettings() {
    CCircleTrans::Instance().SetRadius(Config().circleTransRadius);
    // A place from "CircleTransPos"; without one the circle stays at the play area's centre.
    if (Config().circleTransX != 0 || Config().circleTransY != 0)
        CCircleTrans::Instance().SetPosition(Config().circleTransX, Config().circleTransY);
    for (const SettingSource source : {SettingSource::File, SettingSource::Options})
        WatchSetting("CircleTransRadius", source, "CCircleTrans",
                     [](const SettingValue& value) { CCircleTrans::Instance().SetRadius(value.number); });
}

void ForgetCircleTransSettings() {
    ForgetSettingWatchers("CCircleTrans");
}

bool CircleTransOn() {
    return Config().useCircleTrans;
}

bool IsInCircleTrans(const CDrawItem& item) {
    // The cast below relies on IsObject() having been checked here.
    if (item.IsDynamic() || !item.IsObject()) return false;
    const auto& object = static_cast<const CObj&>(item);
    const std::int32_t graphic = object.m_graphic;
    if (graphic >= 6038 && graphic <= 6066) return false;
    const CPlayerMobile* player = ThePlayer();
    if (player == nullptr) return false;
    // With the player at z 0, an item at z 0 and height 5 tops out at 5 and stays opaque; one
    // reaching 6 can fade.
    if (object.m_z + object.GetHeight() <= player->m_z + 5) return false;
    const ClipRect bounds{item.m_left - World().viewX, item.m_top - World().viewY,
                          item.m_right - World().viewX, item.m_bottom - World().viewY};
    // This compares rectangles, not the disc: an item touching only a corner of the bounds counts
    // as inside, though DrawSpan then draws its pixels unblended.
    return RectsOverlap(bounds, CCircleTrans::Instance().Bounds());
}

void DrawArtInCircle(SpanOp op, const ArtItem& item, const ClipRect& clip, std::int32_t x, std::int32_t y) {
    const SpanTarget& target = GetSpanTarget();
    const CCircleTrans& circle = CCircleTrans::Instance();
    ForEachClippedArtSpan(item, target, clip, x, y,
                          [&](std::int32_t at, std::int32_t windowY, std::span<const std::uint16_t> pixels) {
                              circle.DrawSpan(op, target, at, windowY, pixels);
                          });
}
