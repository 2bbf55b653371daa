// The circle of transparency: a disc of the world view in which statics above the player's
// head are drawn fading, transparent at the centre and opaque at the rim, so that the player
// stays visible under roofs and trees.
#pragma once

#include <cstdint>
#include <span>

#include "shared/base/render/ArtItem.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/SpanTarget.h"

class CDrawItem;

class CCircleTrans {
public:
    static constexpr std::int32_t kMinRadius = 2;
    static constexpr std::int32_t kMaxRadius = 256;
    static constexpr std::int32_t kStartRadius = 64;

    // The one circle: radius 64 at the centre of the game play window.
    static CCircleTrans& Instance();
    CCircleTrans();

    void SetRadius(std::int32_t radius);
    void SetPosition(std::int32_t x, std::int32_t y);
    void Recompute();

    // Per 5-bit channel (a * d2 + b * (radius2 - d2)) / radius2: b at the centre, a at the rim.
    std::uint16_t Blend(std::uint16_t a, std::uint16_t b, std::uint32_t d2) const;
    // The two forms Blend chooses between; the shift form only when radius2 is a power of two.
    std::uint16_t BlendDivide(std::uint16_t a, std::uint16_t b, std::uint32_t d2) const;
    std::uint16_t BlendShift(std::uint16_t a, std::uint16_t b, std::uint32_t d2) const;
    bool UsesShift() const { return m_shift != 0; }

    // Hands `source` to `op` at window pixel (x, y) of `target`, blending by the distance from
    // the centre on rows that cross the disc; other rows go to `op` in one call.
    void DrawSpan(SpanOp op, const SpanTarget& target, std::int32_t x, std::int32_t y,
                  std::span<const std::uint16_t> source) const;

    ClipRect Bounds() const { return {m_left, m_top, m_right, m_bottom}; }
    std::int32_t Radius() const { return m_radius; }
    std::int32_t RadiusSquared() const { return m_radiusSquared; }
    std::int32_t Shift() const { return m_shift; }
    std::int32_t CenterX() const { return m_centerX; }
    std::int32_t CenterY() const { return m_centerY; }

private:
    std::int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    std::int32_t m_radius = kStartRadius;
    std::int32_t m_radiusSquared = 0;
    std::int32_t m_shift = 0;
    std::int32_t m_centerX = 0, m_centerY = 0;
};

// The circle follows "CircleTransRadius" from the settings file and the options; the exit step
// forgets the watchers.
void WatchCircleTransSettings();
void ForgetCircleTransSettings();

// The "UseCircleTrans" setting.
bool CircleTransOn();
// Whether the circle makes the item transparent: a static above the player's head whose
// bounds meet the circle.
bool IsInCircleTrans(const CDrawItem& item);
// DrawArtClipped with every visible run handed to the circle's DrawSpan, into the span target.
void DrawArtInCircle(SpanOp op, const ArtItem& item, const ClipRect& clip, std::int32_t x, std::int32_t y);
